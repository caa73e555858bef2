/*
 * Holds one spreadsheet model and answers questions about its number formats for the office's call
 * threads. Every public member takes m_mutex first and only then reaches the lazily fetched format
 * collection through formats(), so that fetch and the m_textFormats cache are touched only under
 * the lock. isTextFormat keeps its answer per key; formatKey and formatCode ask the document on
 * each call.
 */
#include "platform/sheet/SheetDocument.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

using namespace css;

SheetDocument::SheetDocument(uno::Reference<frame::XModel> model)
    : m_model(std::move(model))
{
}

uno::Reference<util::XNumberFormats> SheetDocument::formats()
{
    // Called only with m_mutex held; the first call asks the model for its format supplier and
    // throws when the model has none.
    if (!m_formats.is()) {
        uno::Reference<util::XNumberFormatsSupplier> supplier(m_model, uno::UNO_QUERY_THROW);
        m_formats = supplier->getNumberFormats();
    }
    return m_formats;
}

bool SheetDocument::isTextFormat(sal_Int32 key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto known = m_textFormats.find(key);
    if (known != m_textFormats.end())
        return known->second;
    uno::Reference<beans::XPropertySet> format = formats()->getByKey(key);
    sal_Int16 type = 0;
    format->getPropertyValue("Type") >>= type;
    // Type is a set of flag bits, so a format counts as text when the TEXT bit is among them.
    bool text = (type & util::NumberFormat::TEXT) != 0;
    m_textFormats[key] = text;
    return text;
}

sal_Int32 SheetDocument::formatKey(const rtl::OUString& code)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A default-constructed locale, the same for the query and the add, so a code added once is
    // found by the next query.
    lang::Locale locale;
    sal_Int32 key = formats()->queryKey(code, locale, false);
    // queryKey gives a negative key for a code the document lacks; the code is then added and its
    // new key returned.
    if (key < 0)
        key = formats()->addNew(code, locale);
    return key;
}

rtl::OUString SheetDocument::formatCode(sal_Int32 key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    uno::Reference<beans::XPropertySet> format = formats()->getByKey(key);
    rtl::OUString code;
    format->getPropertyValue("FormatString") >>= code;
    return code;
}
