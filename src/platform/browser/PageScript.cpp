/*
 * Holds the JavaScript the program places in each page and the names the program and that script
 * share. Source defines a non-writable __k once per global. Its invoke performs one member access
 * under legacy rules (case-insensitive names, document.all, item(), whitespace-free table
 * children), and its run performs a whole chain of accesses, keeping non-plain results in a map by
 * handle. RunCall is the function that hands run its root and a JSON request. withoutWrittenValues
 * rewrites the parameters of such a call so the values of put steps are replaced.
 */
#include "platform/browser/PageScript.h"

namespace PageScript {

const char* const WorldName = "kiotu";
// The script calls the global of this name with '' when a navigation to another document starts,
// and with 'loading' when the readyState leaves 'complete'. Both calls are wrapped in try, so a
// missing binding is ignored.
const char* const NavigateBinding = "__kiotuNavigate";

// root is 'document', 'all' or a handle number. The request carries r, the handles to drop before
// running, and s, the steps. Each step has k (get, call, put or any), n (the name), a (the
// arguments), v (the value) and z (end on null). An object argument {h} means a held object and
// {u} means undefined. A chain of get all, call tags('FORM'), call item(0), call item('user') goes
// straight to the form and its controls.namedItem('user'). Failures throw KiotuUnknownName:,
// KiotuGone: or KiotuNoObject: with the name or handle.
const char* const RunCall = "function(root, request) { return __k.run(root, JSON.parse(request)); }";

// Kinds: "get" (a property, or a method called with the arguments), "call",
// "put" (v is the value). Unknown members throw "KiotuUnknownName:".
const char* const Source = R"JS(
(() => {
  if (globalThis.__k) return;
  const K = { navigating: false };
  const lower = (s) => String(s).toLowerCase();
  const proto = {
    getAttribute: Element.prototype.getAttribute,
    hasAttribute: Element.prototype.hasAttribute,
    elements: Object.getOwnPropertyDescriptor(HTMLFormElement.prototype, 'elements').get,
    submit: HTMLFormElement.prototype.submit,
    click: HTMLElement.prototype.click,
    focus: HTMLElement.prototype.focus,
    getByTag: Document.prototype.getElementsByTagName,
  };
  const unknown = (name) => { throw new Error('KiotuUnknownName:' + name); };

  // The legacy document.all: tags(), item(), length.
  class AllCollection {
    constructor(doc) { this.doc = doc; }
    get length() { return this.doc.getElementsByTagName('*').length; }
    tags(tag) { return proto.getByTag.call(this.doc, String(tag)); }
    item(a, b) { return legacyItem(this.doc.getElementsByTagName('*'), a, b); }
  }

  const isList = (o) => o instanceof HTMLCollection || o instanceof NodeList || Array.isArray(o);

  // item(index), item(name) (a collection when the name repeats),
  // item(name, index); null when nothing is there.
  function legacyItem(list, a, b) {
    if (typeof a === 'number') return list[a] ?? null;
    const name = String(a);
    const matches = Array.prototype.filter.call(list, (e) => e && (e.name === name || e.id === name));
    if (b !== undefined && b !== null) return matches[Number(b)] ?? null;
    if (matches.length === 0) return null;
    return matches.length === 1 ? matches[0] : matches;
  }

  // The legacy browser had no whitespace-only text between table cells
  // and rows.
  const tableParts = new Set(['TABLE', 'TBODY', 'THEAD', 'TFOOT', 'TR']);
  const ignorable = (n) => n && n.nodeType === 3 && /^\s*$/.test(n.nodeValue) && n.parentNode
    && tableParts.has(n.parentNode.nodeName);
  const skip = (n, step) => { while (ignorable(n)) n = n[step]; return n ?? null; };
  const children = (n) => {
    const all = Array.from(n.childNodes);
    return tableParts.has(n.nodeName) ? all.filter((c) => !ignorable(c)) : n.childNodes;
  };

  // style.cssText keeps the text as assigned, as the legacy browser did
  // for declarations it did not know (ime-mode).
  const assignedCss = new WeakMap();

  function legacyGetAttribute(el, name) {
    const l = lower(name);
    if (l === 'style') return el.style ?? null;
    if (l === 'nodename') return el.nodeName;
    if (l === 'href' && typeof el.href === 'string' && proto.hasAttribute.call(el, 'href')) return el.href;
    return proto.getAttribute.call(el, String(name));
  }

  // A name whose case differs from the page's is looked up once per kind
  // of object (its prototype) and kept.
  const resolved = new WeakMap();
  function resolve(obj, name) {
    if (name in obj) return name;
    const l = lower(name);
    const kind = Object.getPrototypeOf(obj);
    const known = kind && resolved.get(kind);
    const kept = known && known.get(l);
    if (kept !== undefined && kept in obj) return kept;
    for (let o = obj; o; o = Object.getPrototypeOf(o)) {
      for (const p of Object.getOwnPropertyNames(o)) {
        if (p.toLowerCase() !== l) continue;
        if (kind && o !== obj) {
          if (!known) resolved.set(kind, new Map([[l, p]])); else known.set(l, p);
        }
        return p;
      }
    }
    return null;
  }

  // A form's control by index or name through the form's own index of its
  // controls; several of one name are a list, as legacyItem gives.
  function formItem(form, a, b) {
    const controls = proto.elements.call(form);
    if (typeof a === 'number') return controls[a] ?? null;
    const found = controls.namedItem(String(a));
    if (found === null) return null;
    const many = found instanceof RadioNodeList ? Array.from(found) : [found];
    if (b !== undefined && b !== null) return many[Number(b)] ?? null;
    return many.length === 1 ? many[0] : many;
  }

  function special(obj, l, args) {
    if (obj instanceof AllCollection) {
      if (l === 'tags') return { v: obj.tags(args[0]) };
      if (l === 'item') return { v: obj.item(args[0], args[1]) };
      if (l === 'length') return { v: obj.length };
      return null;
    }
    if (obj instanceof Document) {
      if (l === 'all') return { v: new AllCollection(obj) };
      if (l === 'url') return { v: obj.URL };
      return null;
    }
    if (l === 'item') {
      if (obj instanceof HTMLFormElement) return { v: formItem(obj, args[0], args[1]) };
      if (isList(obj)) return { v: legacyItem(obj, args[0], args[1]) };
      if (obj instanceof HTMLSelectElement) return { v: legacyItem(obj.options, args[0], args[1]) };
    }
    if (l === 'tags' && isList(obj)) {
      const t = lower(args[0]);
      return { v: Array.prototype.filter.call(obj, (e) => e.nodeName && lower(e.nodeName) === t) };
    }
    if (obj instanceof Node) {
      if (l === 'getattribute' && obj instanceof Element) return { v: legacyGetAttribute(obj, args[0]) };
      if (l === 'firstchild') return { v: skip(obj.firstChild, 'nextSibling') };
      if (l === 'lastchild') return { v: skip(obj.lastChild, 'previousSibling') };
      if (l === 'nextsibling') return { v: skip(obj.nextSibling, 'nextSibling') };
      if (l === 'previoussibling') return { v: skip(obj.previousSibling, 'previousSibling') };
      if (l === 'childnodes') return { v: children(obj) };
      if (l === 'submit' && obj instanceof HTMLFormElement) {
        proto.submit.call(obj);
        return { v: true };  // always sends the form
      }
      if (l === 'click' && obj instanceof HTMLElement) return { v: clickNavigates(obj) };
      if (l === 'focus' && obj instanceof HTMLElement) { proto.focus.call(obj); return { v: undefined }; }
    }
    if (obj instanceof CSSStyleDeclaration && l === 'csstext') {
      const kept = assignedCss.get(obj);
      return { v: kept && kept.now === obj.cssText ? kept.text : obj.cssText };
    }
    return null;
  }

  // Whether a click starts a navigation. A form submitted by the click is
  // only scheduled (the navigation begins a few milliseconds later), so
  // the submit and click events it raised tell it, once every listener
  // of the page has had its say.
  let lastSubmit = null;
  let lastClick = null;
  addEventListener('submit', (e) => { lastSubmit = e; }, true);
  addEventListener('click', (e) => { lastClick = e; }, true);
  function clickNavigates(el) {
    K.navigating = false; lastSubmit = null; lastClick = null;
    proto.click.call(el);
    if (K.navigating) return true;
    if (lastSubmit && !lastSubmit.defaultPrevented) return true;
    if (lastClick && !lastClick.defaultPrevented) {
      const a = el.closest('a[href]');
      if (a && a.protocol !== 'javascript:') {
        const here = new URL(location.href); const there = new URL(a.href);
        here.hash = ''; there.hash = '';
        if (here.href !== there.href || !a.hash) return true;
      }
    }
    return false;
  }

  K.all = (doc) => new AllCollection(doc);

  K.invoke = function (obj, name, kind, value, args) {
    if (obj === null || obj === undefined) throw new Error('no object');
    const l = lower(name);
    if (kind === 'put') {
      if (obj instanceof CSSStyleDeclaration && l === 'csstext') {
        obj.cssText = String(value);
        assignedCss.set(obj, { text: String(value), now: obj.cssText });
        return undefined;
      }
      const key = resolve(obj, name) ?? unknown(name);
      obj[key] = value;
      return undefined;
    }
    const s = special(obj, l, args);
    if (s) return s.v;
    const key = resolve(obj, name);
    if (key === null) unknown(name);
    const v = obj[key];
    if (typeof v === 'function') return v.apply(obj, args);
    if (kind === 'call' && args.length === 0) return v;
    if (args.length > 0 && v !== null && typeof v === 'object') return legacyItem(v, args[0], args[1]);
    return v;
  };

  // Objects handed to the program stay here, by handle, until the program
  // drops them: it sends the dropped handles with its next call.
  const held = new Map();
  let nextHandle = 1;
  const heldObject = (h) => {
    const o = held.get(h);
    if (o === undefined) throw new Error('KiotuGone:' + h);
    return o;
  };
  const fromProgram = (x) => (x !== null && typeof x === 'object') ? (x.u ? undefined : heldObject(x.h)) : x;

  // An answer by value: v (a plain value), h (a handle), u (undefined),
  // n (null), d (not a finite number); r is the document's readyState,
  // f whether the document has the input focus (when asked).
  function answer(v, request) {
    const out = { r: document.readyState };
    if (request.f) out.f = document.hasFocus();
    if (v === undefined) out.u = 1;
    else if (v === null) out.n = 1;
    else if (typeof v === 'number') { if (Number.isFinite(v)) out.v = v; else out.d = 1; }
    else if (typeof v === 'bigint') out.v = Number(v);
    else if (typeof v === 'string' || typeof v === 'boolean') out.v = v;
    else { const h = nextHandle++; held.set(h, v); out.h = h; }
    return out;
  }

  // Whether any item of a list, asked for the member, gives the value.
  function anyItemIs(list, name, args, value) {
    const count = Number(K.invoke(list, 'length', 'get', undefined, []));
    for (let i = 0; i < count; ++i) {
      const item = K.invoke(list, 'item', 'call', undefined, [i]);
      if (item === null || item === undefined || typeof item !== 'object') throw new Error('KiotuNoObject:' + name);
      const v = K.invoke(item, name, 'call', undefined, args);
      if (v !== null && v !== undefined && String(v) === String(value)) return true;
    }
    return false;
  }

  // The chain that every form operation starts with: document → all →
  // tags(tag) → item(index) → item(name[, index]), then the control's
  // member. Its first steps are taken straight to the form and to the
  // form's own index of its controls; they give what the steps one by one
  // give, and the rest of the chain runs as any other.
  const isStep = (step, kind, name, types) => step.k === kind && lower(step.n) === name
    && (step.a || []).length === types.length && types.every((t, i) => typeof step.a[i] === t);
  const isFormChain = (steps) => steps.length >= 4 && isStep(steps[0], 'get', 'all', [])
    && isStep(steps[1], 'call', 'tags', ['string']) && isStep(steps[2], 'call', 'item', ['number'])
    && (isStep(steps[3], 'call', 'item', ['string']) || isStep(steps[3], 'call', 'item', ['string', 'number']));

  // A chain of member accesses from the document, its "all" collection or
  // a held object, each on the result of the one before, in one call. A
  // step marked z whose result is null ends the chain (answer z).
  K.run = function (root, request) {
    for (const h of request.r || []) held.delete(h);
    const steps = request.s;
    const ended = () => ({ z: 1, r: document.readyState });
    let o;
    let next = 0;
    if (root === 'document' && isFormChain(steps)) {
      o = proto.getByTag.call(document, steps[1].a[0])[steps[2].a[0]] ?? null;
      next = 3;
      if (o === null && steps[2].z) return ended();
      if (o instanceof HTMLFormElement) {
        o = formItem(o, steps[3].a[0], steps[3].a[1]);
        next = 4;
        if (o === null && steps[3].z) return ended();
      }
    } else {
      o = root === 'document' ? document : root === 'all' ? new AllCollection(document) : heldObject(root);
    }
    for (let i = next; i < steps.length; ++i) {
      const step = steps[i];
      if (o === null || o === undefined || (typeof o !== 'object' && typeof o !== 'function'))
        throw new Error('KiotuNoObject:' + step.n);
      const args = (step.a || []).map(fromProgram);
      const value = fromProgram(step.v ?? null);
      o = step.k === 'any' ? anyItemIs(o, step.n, args, value) : K.invoke(o, step.n, step.k, value, args);
      if (step.z && o === null) return ended();
    }
    return answer(o, request);
  };

  // The document has begun loading again (document.open): its readyState
  // is no longer "complete".
  document.addEventListener('readystatechange', () => {
    if (document.readyState !== 'complete') try { globalThis.__kiotuNavigate('loading'); } catch (x) { }
  });

  // The legacy file input is a text part and a browse button: the first
  // Tab from it reaches "its button" (the focus stays on the input), where
  // space opens the chooser as the browser does on a focused file input.
  let tabbedFrom = null;
  addEventListener('focusin', () => { tabbedFrom = null; }, true);
  addEventListener('keydown', (e) => {
    const el = document.activeElement;
    if (e.key !== 'Tab' || e.shiftKey || !(el instanceof HTMLInputElement) || el.type !== 'file') return;
    if (tabbedFrom === el) return;
    tabbedFrom = el;
    e.preventDefault();
  }, true);

  // A navigation of this document to another one has started (form
  // submission, link, script): tell the server at once.
  try {
    navigation.addEventListener('navigate', (e) => {
      if (e.destination && e.destination.sameDocument) return;
      K.navigating = true;
      try { globalThis.__kiotuNavigate(''); } catch (x) { }
    });
  } catch (x) { }

  Object.defineProperty(globalThis, '__k', { value: K, writable: false, configurable: false });
})();
)JS";

// params is taken by value, and the rewritten copy is returned.
nlohmann::json withoutWrittenValues(nlohmann::json params)
{
    auto arguments = params.find("arguments");
    // Parameters without an arguments array come back unchanged.
    if (arguments == params.end() || !arguments->is_array())
        return params;
    for (nlohmann::json& argument : *arguments) {
        const auto text = argument.find("value");
        // Only arguments whose value is a string can hold a request; others are skipped.
        if (text == argument.end() || !text->is_string())
            continue;
        // With exceptions off, text that is not JSON parses to a discarded value, which is not an
        // object, so the argument is left as it was.
        nlohmann::json request = nlohmann::json::parse(text->get_ref<const std::string&>(), nullptr, false);
        // request.end() stands for "no steps" when the request is not an object, so the next check
        // skips it.
        const auto steps = request.is_object() ? request.find("s") : request.end();
        if (steps == request.end() || !steps->is_array())
            continue;
        // Only put steps carry a written value. Its v, whether plain or a handle object, becomes
        // "(left out)", while get, call and any steps keep their arguments.
        for (nlohmann::json& step : *steps)
            if (step.is_object() && step.value("k", std::string()) == "put" && step.contains("v"))
                step["v"] = "(left out)";
        *text = std::move(request);
    }
    // Any argument that parsed as a request now holds the parsed object in place of its original
    // string, even when it had no put step.
    return params;
}

} // namespace PageScript
