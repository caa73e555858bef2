/*
 * Serves Add on a worksheet's hyperlinks by putting a URL text field into the anchor range's first
 * cell. The arguments are read and converted on the caller's thread; the document, sheet, place
 * and texts are copied into a lambda that uno().call runs on the office's call thread. Only the
 * anchor, the address and the fifth argument (the text to display) are used.
 */
#include "platform/sheet/SheetHyperlinks.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>

using namespace css;

SheetHyperlinks::SheetHyperlinks(std::shared_ptr<SheetOffice> office, std::shared_ptr<SheetDocument> document)
    : SheetObject(std::move(office))
    , m_document(std::move(document))
{
}

bool SheetHyperlinks::tryCall(const std::string& name, const std::vector<Variant>& args, Variant& result)
{
    if (!memberIs(name, "Add"))
        return false;
    requireArgs(name, args, 2);
    // The anchor must be a range of this backend; any other object gives a type mismatch, and a
    // non-object raises from Object().
    auto anchor = std::dynamic_pointer_cast<SheetRange>(args[0].Object());
    if (!anchor)
        fail(QStringLiteral("The anchor of a hyperlink must be a range"), HResult::TypeMismatch);
    rtl::OUString url = Uno::toOUString(args[1].ToString());
    // The text to display is the fifth argument; the third and fourth are never read.
    rtl::OUString shown = args.size() > 4 ? Uno::toOUString(args[4].ToString()) : rtl::OUString();
    auto document = m_document;
    auto sheet = anchor->sheet();
    auto place = anchor->place();
    uno().call([document, sheet, place, url, shown] {
        uno::Reference<text::XText> text(SheetRange::firstCell(sheet, place), uno::UNO_QUERY_THROW);
        // Without a text to show, the cell keeps its text, or shows the address.
        rtl::OUString representation = shown;
        // Fallback order: the given text, then the cell's current text, then the URL itself.
        if (representation.isEmpty())
            representation = text->getString();
        if (representation.isEmpty())
            representation = url;
        uno::Reference<lang::XMultiServiceFactory> factory(document->model(), uno::UNO_QUERY_THROW);
        uno::Reference<beans::XPropertySet> field(
            factory->createInstance("com.sun.star.text.TextField.URL"), uno::UNO_QUERY_THROW);
        field->setPropertyValue("URL", uno::Any(url));
        field->setPropertyValue("Representation", uno::Any(representation));
        // The cell is cleared so the field becomes its whole content; its old text was already
        // read into representation above.
        text->setString(rtl::OUString());
        uno::Reference<text::XTextContent> content(field, uno::UNO_QUERY_THROW);
        // The cursor is made after clearing, so it sits in the empty text; with absorb false the
        // field is inserted at it rather than replacing a selection.
        uno::Reference<text::XTextCursor> cursor = text->createTextCursor();
        text->insertTextContent(uno::Reference<text::XTextRange>(cursor.get()), content, false);
        return Variant();
    });
    result = Variant();
    return true;
}
