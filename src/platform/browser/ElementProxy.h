#pragma once

#include <memory>
#include <string>

#include "platform/ole/Dispatch.h"

class BrowserPage;

// A live object of one page (element, collection, node, style) by its
// remote object id. Its members are the page object's, with the legacy
// semantics of PageScript. Once its page has been replaced by another,
// every call raises 0x80010108, as a disconnected object does; it can never
// reach an element of the next page.
class ElementProxy : public Dispatch {
public:
    ElementProxy(std::shared_ptr<BrowserPage> page, int contextId, std::string objectId);
    ~ElementProxy() override;

    Variant get(const std::string& name, const std::vector<Variant>& args) override;
    void put(const std::string& name, const std::vector<Variant>& args, const Variant& value) override;
    Variant call(const std::string& name, const std::vector<Variant>& args) override;

    const std::shared_ptr<BrowserPage>& page() const { return m_page; }
    int contextId() const { return m_contextId; }
    const std::string& objectId() const { return m_objectId; }

private:
    std::shared_ptr<BrowserPage> m_page;
    int m_contextId;
    std::string m_objectId;
};
