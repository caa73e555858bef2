#pragma once

#include <map>
#include <mutex>

#include "platform/sheet/Uno.h"

#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>

// What the objects of one open spreadsheet document share: the document
// and what was learned about its number formats. Used on the office's call
// threads: every member takes the lock.
class SheetDocument {
public:
    explicit SheetDocument(css::uno::Reference<css::frame::XModel> model);

    css::uno::Reference<css::frame::XModel> model() const { return m_model; }
    // Whether the number format with this key is a text format ("@").
    bool isTextFormat(sal_Int32 key);
    // The key of a format code, added to the document when it is new.
    sal_Int32 formatKey(const rtl::OUString& code);
    rtl::OUString formatCode(sal_Int32 key);

private:
    css::uno::Reference<css::util::XNumberFormats> formats();

    std::mutex m_mutex;
    css::uno::Reference<css::frame::XModel> m_model;
    css::uno::Reference<css::util::XNumberFormats> m_formats;
    std::map<sal_Int32, bool> m_textFormats;
};
