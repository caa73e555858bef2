#pragma once

#include <memory>

#include "platform/ole/Dispatch.h"
#include "platform/ole/MemberChain.h"

class BrowserPage;

// The browser's Document: always the document of the page shown now, so a
// Document fetched once stays valid across navigations. Members are the
// document's ("all", "forms", "getElementsByName", "url", "title",
// "ReadyState" ...), with the legacy semantics of PageScript.
class DocumentProxy : public Dispatch, public MemberChain {
public:
    explicit DocumentProxy(std::shared_ptr<BrowserPage> page);

    Variant get(const std::string& name, const std::vector<Variant>& args) override;
    void put(const std::string& name, const std::vector<Variant>& args, const Variant& value) override;
    Variant call(const std::string& name, const std::vector<Variant>& args) override;
    MemberChainResult runChain(const std::vector<MemberStep>& steps) override;

private:
    std::shared_ptr<BrowserPage> m_page;
};
