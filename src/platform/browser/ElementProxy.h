#pragma once

#include <memory>

#include "platform/ole/Dispatch.h"
#include "platform/ole/MemberChain.h"

class BrowserPage;

// A live object of one page (element, collection, node, style), held in
// the page by a handle. Its members are the page object's, with the legacy
// semantics of PageScript; a chain of them runs in one call. Once its page has been replaced by another,
// every call raises 0x80010108, as a disconnected object does; it can never
// reach an element of the next page.
class ElementProxy : public Dispatch, public MemberChain {
public:
    ElementProxy(std::shared_ptr<BrowserPage> page, int contextId, int handle);
    ~ElementProxy() override;

    Variant get(const std::string& name, const std::vector<Variant>& args) override;
    void put(const std::string& name, const std::vector<Variant>& args, const Variant& value) override;
    Variant call(const std::string& name, const std::vector<Variant>& args) override;
    MemberChainResult runChain(const std::vector<MemberStep>& steps) override;

    const std::shared_ptr<BrowserPage>& page() const { return m_page; }
    int contextId() const { return m_contextId; }
    int handle() const { return m_handle; }

private:
    std::shared_ptr<BrowserPage> m_page;
    int m_contextId;
    int m_handle;
};
