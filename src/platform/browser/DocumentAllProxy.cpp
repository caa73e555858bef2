/*
 * Sends each access to a document.all collection on to BrowserPage, together with the context id
 * fixed at construction. Calls therefore keep aiming at the document that was current when the
 * proxy was made, not at later ones. get and call go through invokeAll with their kind, runChain
 * goes through runAllChain, and put always throws.
 */
#include "platform/browser/DocumentAllProxy.h"

#include "platform/browser/BrowserPage.h"
#include "platform/ole/OleError.h"
#include "platform/ole/Variant.h"

DocumentAllProxy::DocumentAllProxy(std::shared_ptr<BrowserPage> page, int contextId)
    : m_page(std::move(page))
    , m_contextId(contextId)
{
}

Variant DocumentAllProxy::get(const std::string& name, const std::vector<Variant>& args)
{
    return m_page->invokeAll(m_contextId, name, "get", args);
}

// No member of the collection can be assigned. The error carries HResult::UnknownName, and the
// page is never contacted.
void DocumentAllProxy::put(const std::string& name, const std::vector<Variant>&, const Variant&)
{
    throw EOleSysError(
        QStringLiteral("%1 cannot be set on the document's collection").arg(QString::fromStdString(name)),
        HResult::UnknownName);
}

Variant DocumentAllProxy::call(const std::string& name, const std::vector<Variant>& args)
{
    return m_page->invokeAll(m_contextId, name, "call", args);
}

MemberChainResult DocumentAllProxy::runChain(const std::vector<MemberStep>& steps)
{
    return m_page->runAllChain(m_contextId, steps);
}
