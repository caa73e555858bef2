#pragma once

#include <memory>

#include "platform/ole/Dispatch.h"
#include "platform/ole/MemberChain.h"

class BrowserPage;

// The legacy document.all of one document ("tags", "item", "length"),
// made without a round trip to the page. Like an element it belongs to its
// document: once another is shown its calls raise 0x80010108.
class DocumentAllProxy : public Dispatch, public MemberChain {
public:
    DocumentAllProxy(std::shared_ptr<BrowserPage> page, int contextId);

    Variant get(const std::string& name, const std::vector<Variant>& args) override;
    void put(const std::string& name, const std::vector<Variant>& args, const Variant& value) override;
    Variant call(const std::string& name, const std::vector<Variant>& args) override;
    MemberChainResult runChain(const std::vector<MemberStep>& steps) override;

private:
    std::shared_ptr<BrowserPage> m_page;
    int m_contextId;
};
