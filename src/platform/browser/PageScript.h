#pragma once

#include <nlohmann/json.hpp>

// The script the browser server keeps in an isolated world of every page
// (the world "kiotu": same document, its own globals, which the page's own
// script cannot see or replace). It gives the legacy object model's
// semantics on top of the page's DOM and tells the server when the page
// starts a navigation.
namespace PageScript {

extern const char* const WorldName; // "kiotu"
extern const char* const NavigateBinding; // called by the page side when a navigation starts
extern const char* const Source; // installs globalThis.__k in the world (idempotent)
// The callFunctionOn body (root, request) that runs a chain of member
// accesses in the world: root is "document", "all" (the document's legacy
// collection) or the handle of a held object; request is the JSON text of
// {s: steps, r: handles dropped since the last call, f: report the input
// focus} (one string reaches the page faster than a tree of protocol
// values), each step {k: "get"|"call"|"put"|"any", n: name, a: args, v:
// value, z: ends on null}; arguments that are objects go as {h: handle},
// undefined as {u: 1}. The answer is by value (see the script's answer()).
extern const char* const RunCall;

// The parameters of a RunCall as the protocol trace shows them: the values
// written into the page (the log-in password among them) left out.
nlohmann::json withoutWrittenValues(nlohmann::json params);

} // namespace PageScript
