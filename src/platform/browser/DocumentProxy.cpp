/*
 * Sends each access to the page's current document through BrowserPage, with no context id, so it
 * follows navigations. The one exception is "all" without arguments, which is answered here with a
 * DocumentAllProxy. get, put and call go to invokeDocument with their kind, and chains go to
 * runDocumentChain.
 */
#include "platform/browser/DocumentProxy.h"

#include "platform/browser/BrowserPage.h"
#include "platform/browser/DocumentAllProxy.h"
#include "platform/ole/Variant.h"

DocumentProxy::DocumentProxy(std::shared_ptr<BrowserPage> page)
    : m_page(std::move(page))
{
}

Variant DocumentProxy::get(const std::string& name, const std::vector<Variant>& args)
{
    // The DocumentAllProxy is bound to the context current at this moment, so unlike this object
    // it does not follow later navigations. "all" with arguments goes to the page like any other
    // member.
    if (memberIs(name, "all") && args.empty())
        return Variant(DispatchPtr(std::make_shared<DocumentAllProxy>(m_page, m_page->currentContext())));
    return m_page->invokeDocument(name, "get", args);
}

void DocumentProxy::put(const std::string& name, const std::vector<Variant>&, const Variant& value)
{
    // The put's arguments are dropped; only the name and value reach the page.
    m_page->invokeDocument(name, "put", {}, value);
}

Variant DocumentProxy::call(const std::string& name, const std::vector<Variant>& args)
{
    return m_page->invokeDocument(name, "call", args);
}

MemberChainResult DocumentProxy::runChain(const std::vector<MemberStep>& steps)
{
    return m_page->runDocumentChain(steps);
}
