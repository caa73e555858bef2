/*
 * Stands for one object the page script holds by handle, within one context of a BrowserPage.
 * Every get, put, call and chain goes through BrowserPage with that context and handle. The
 * destructor hands the handle back, since the script keeps a held object until the program drops
 * it.
 */
#include "platform/browser/ElementProxy.h"

#include "platform/browser/BrowserPage.h"
#include "platform/ole/Variant.h"

ElementProxy::ElementProxy(std::shared_ptr<BrowserPage> page, int contextId, int handle)
    : m_page(std::move(page))
    , m_contextId(contextId)
    , m_handle(handle)
{
}

ElementProxy::~ElementProxy()
{
    // Without this, the page would keep the object alive in its map of held objects.
    m_page->release(m_contextId, m_handle);
}

Variant ElementProxy::get(const std::string& name, const std::vector<Variant>& args)
{
    return m_page->invoke(m_contextId, m_handle, name, "get", args);
}

void ElementProxy::put(const std::string& name, const std::vector<Variant>& args, const Variant& value)
{
    m_page->invoke(m_contextId, m_handle, name, "put", args, value);
}

Variant ElementProxy::call(const std::string& name, const std::vector<Variant>& args)
{
    return m_page->invoke(m_contextId, m_handle, name, "call", args);
}

MemberChainResult ElementProxy::runChain(const std::vector<MemberStep>& steps)
{
    return m_page->runChain(m_contextId, m_handle, steps);
}
