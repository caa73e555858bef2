#include "platform/browser/ElementProxy.h"

#include "platform/browser/BrowserPage.h"
#include "platform/ole/Variant.h"

ElementProxy::ElementProxy(std::shared_ptr<BrowserPage> page, int contextId, std::string objectId)
    : m_page(std::move(page))
    , m_contextId(contextId)
    , m_objectId(std::move(objectId))
{
}

ElementProxy::~ElementProxy()
{
    m_page->release(m_contextId, m_objectId);
}

Variant ElementProxy::get(const std::string& name, const std::vector<Variant>& args)
{
    return m_page->invoke(m_contextId, m_objectId, name, "get", args);
}

void ElementProxy::put(const std::string& name, const std::vector<Variant>& args, const Variant& value)
{
    m_page->invoke(m_contextId, m_objectId, name, "put", args, value);
}

Variant ElementProxy::call(const std::string& name, const std::vector<Variant>& args)
{
    return m_page->invoke(m_contextId, m_objectId, name, "call", args);
}
