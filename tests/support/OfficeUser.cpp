/*
 * Drives the office through its own command dispatch, as its menus would. findDocument walks the
 * desktop's open components and picks the one whose file matches the given path. dispatch then
 * runs a command in that document's frame, and Save and SaveAs both use it.
 * KeepFormatsWithoutAsking writes the office's configuration instead and needs no document.
 */
#include "tests/support/OfficeUser.h"

#include <stdexcept>

#include <QFileInfo>
#include <QUrl>

#include "platform/sheet/SheetOfficeImpl.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameReplace.hpp>
#include <com/sun/star/frame/DispatchHelper.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDispatchProvider.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/util/XChangesBatch.hpp>

using namespace css;

namespace {

bool samePath(const QString& a, const QString& b)
{
    // Both paths are resolved through symbolic links and dot segments, and a path to a file that
    // does not exist resolves to empty.
    return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
}

uno::Reference<frame::XModel> findDocument(SheetOffice& office, const QString& document)
{
    auto components = office.impl().desktop->getComponents()->createEnumeration();
    while (components->hasMoreElements()) {
        uno::Reference<frame::XStorable> storable(components->nextElement(), uno::UNO_QUERY);
        // Components without the storable interface are skipped.
        if (!storable.is())
            continue;
        const QString path = storable->hasLocation()
            ? QUrl(Uno::toQString(storable->getLocation())).toLocalFile()
            : QString();
        // An empty document name matches only a component with no file yet; otherwise the first
        // component whose file is the same one wins.
        if (document.isEmpty() ? path.isEmpty() : (!path.isEmpty() && samePath(path, document)))
            return uno::Reference<frame::XModel>(storable, uno::UNO_QUERY_THROW);
    }
    // A missing document throws, so Save and SaveAs never dispatch into some other document.
    throw std::runtime_error("no such document open in the office: " + document.toStdString());
}

void dispatch(SheetOffice& office, const QString& document, const char* command,
    const uno::Sequence<beans::PropertyValue>& args)
{
    auto model = findDocument(office, document);
    uno::Reference<frame::XDispatchProvider> frame(
        model->getCurrentController()->getFrame(), uno::UNO_QUERY_THROW);
    auto helper = frame::DispatchHelper::create(office.impl().remote);
    helper->executeDispatch(frame, rtl::OUString::createFromAscii(command), "", 0, args);
}

} // namespace

void OfficeUser::KeepFormatsWithoutAsking(SheetOffice& office)
{
    auto provider = configuration::theDefaultProvider::get(office.impl().remote);
    beans::NamedValue node;
    node.Name = "nodepath";
    node.Value <<= rtl::OUString("/org.openoffice.Office.Common/Save/Document");
    uno::Sequence<uno::Any> args(1);
    args.getArray()[0] <<= node;
    uno::Reference<container::XNameReplace> settings(
        provider->createInstanceWithArguments("com.sun.star.configuration.ConfigurationUpdateAccess", args),
        uno::UNO_QUERY_THROW);
    // Turning WarnAlienFormat off stops the keep-format question at each save, and without
    // commitChanges the change would not be written.
    settings->replaceByName("WarnAlienFormat", uno::Any(false));
    uno::Reference<util::XChangesBatch>(settings, uno::UNO_QUERY_THROW)->commitChanges();
}

void OfficeUser::Save(SheetOffice& office, const QString& document)
{
    dispatch(office, document, ".uno:Save", {});
}

void OfficeUser::SaveAs(SheetOffice& office, const QString& document, const QString& newPath)
{
    uno::Sequence<beans::PropertyValue> args(2);
    args.getArray()[0].Name = "URL";
    args.getArray()[0].Value <<= Uno::fileUrl(newPath);
    args.getArray()[1].Name = "FilterName";
    // This filter writes the Excel 2007 XML format, whatever the new path's extension is.
    args.getArray()[1].Value <<= rtl::OUString("Calc MS Excel 2007 XML");
    dispatch(office, document, ".uno:SaveAs", args);
}
