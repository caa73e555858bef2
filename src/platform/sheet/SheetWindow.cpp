/*
 * Manages the application window of one application state: a Calc frame, made when first needed,
 * that holds an empty document and carries the fixed title the driver searches for. Each operation
 * first ensures the frame exists, then runs its office work in a time-limited call with the frame
 * copied into the closure. Showing the window and changing its state then wait on the desktop
 * until the change can be seen, because the window manager applies it later. The frame and its
 * placeholder document are kept in the shared application state.
 */
#include "platform/sheet/SheetWindow.h"

#include <chrono>
#include <thread>

#include "platform/sheet/SheetOfficeImpl.h"
#include "platform/sheet/SheetServer.h"
#include "platform/win/Windows.h"

#include <com/sun/star/awt/XTopWindow2.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/task/InteractionHandler.hpp>
#include <com/sun/star/util/XModifiable.hpp>

using namespace css;

namespace {

constexpr int xlNormal = -4143;
constexpr int xlMaximized = -4137;
constexpr int xlMinimized = -4140;

beans::PropertyValue property(const char* name, const uno::Any& value)
{
    beans::PropertyValue p;
    p.Name = rtl::OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

} // namespace

uno::Sequence<beans::PropertyValue> SheetWindow::loadArguments(
    const uno::Reference<uno::XComponentContext>& context, const uno::Reference<frame::XFrame>& parent,
    bool hidden)
{
    // Hidden follows the caller; on every load macros never run and links are not updated.
    std::vector<beans::PropertyValue> args {
        property("Hidden", uno::Any(hidden)),
        property("MacroExecutionMode", uno::Any(document::MacroExecMode::NEVER_EXECUTE)),
        property("UpdateDocMode", uno::Any(document::UpdateDocMode::NO_UPDATE)),
    };
    // An interaction handler parented to the frame's window is added only for a visible load that
    // has a parent. ensure and loadEmpty pass no parent, so their loads get no handler.
    if (!hidden && parent.is()) {
        auto handler = task::InteractionHandler::createWithParent(context, parent->getContainerWindow());
        args.push_back(property("InteractionHandler", uno::Any(handler)));
    }
    return uno::Sequence<beans::PropertyValue>(args.data(), static_cast<sal_Int32>(args.size()));
}

void SheetWindow::retitle(const uno::Reference<frame::XFrame>& frame)
{
    // A frame that offers no title interface keeps its own title.
    uno::Reference<frame::XTitle> title(frame, uno::UNO_QUERY);
    if (title.is())
        title->setTitle(rtl::OUString::createFromAscii(SheetApplicationWindowTitle));
}

uno::Reference<lang::XComponent> SheetWindow::loadEmpty(
    const uno::Reference<frame::XFrame>& frame, bool hidden)
{
    uno::Reference<frame::XComponentLoader> loader(frame, uno::UNO_QUERY_THROW);
    auto args = loadArguments({}, {}, hidden);
    // The "_self" target loads into the given frame itself, replacing what it shows, and the fixed
    // title is then set again.
    auto empty = loader->loadComponentFromURL("private:factory/scalc", "_self", 0, args);
    retitle(frame);
    return empty;
}

void SheetWindow::ensure(SheetAppState& state)
{
    if (state.frame.is())
        return;
    auto desktop = state.office->impl().desktop;
    // The frame is hidden when the office has no display or the application is not visible.
    bool hidden = state.headless() || !state.visible;
    auto made
        = std::make_shared<std::pair<uno::Reference<frame::XFrame>, uno::Reference<lang::XComponent>>>();
    // This is a document call with the long limit, since it loads a document. The frame and
    // document come back through a shared pair because the closure may outlive this call.
    state.office->impl().call(
        [desktop, hidden, made] {
            uno::Reference<frame::XComponentLoader> loader(desktop, uno::UNO_QUERY_THROW);
            auto empty = loader->loadComponentFromURL(
                "private:factory/scalc", "_blank", 0, loadArguments({}, {}, hidden));
            uno::Reference<frame::XModel> model(empty, uno::UNO_QUERY_THROW);
            made->first = model->getCurrentController()->getFrame();
            made->second = empty;
            retitle(made->first);
            return Variant();
        },
        true);
    state.frame = made->first;
    state.placeholder = made->second;
}

void SheetWindow::setVisible(SheetAppState& state, bool visible)
{
    // Visible is recorded before ensure so that a first frame is made shown or hidden as now
    // wanted.
    state.visible = visible;
    ensure(state);
    if (state.headless())
        return; // no window to show
    auto frame = state.frame;
    state.office->impl().call([frame, visible] {
        frame->getContainerWindow()->setVisible(visible);
        retitle(frame);
        return Variant();
    });
    // The window reaches the desktop a moment later; once this returns it
    // can be found by its title, as the driver does right away.
    const QString title = QString::fromUtf8(SheetApplicationWindowTitle);
    // Polls at most 250 times at 20 ms, about 5 s, and only when showing. A window still not found
    // after that is not treated as an error.
    for (int i = 0; visible && i < 250 && FindWindowByTitle(title) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

int SheetWindow::windowState(SheetAppState& state)
{
    ensure(state);
    auto frame = state.frame;
    return state.office->impl()
        .call([frame] {
            uno::Reference<awt::XTopWindow2> window(frame->getContainerWindow(), uno::UNO_QUERY);
            // A container window without the top-window interface is reported as normal.
            if (!window.is())
                return Variant(xlNormal);
            if (window->getIsMinimized())
                return Variant(xlMinimized);
            return Variant(window->getIsMaximized() ? xlMaximized : xlNormal);
        })
        .ToInt();
}

void SheetWindow::setWindowState(SheetAppState& state, int windowState)
{
    // Only the three Excel states are accepted; anything else fails before a frame is made.
    if (windowState != xlNormal && windowState != xlMaximized && windowState != xlMinimized)
        throw EOleSysError(QStringLiteral("Unable to set the WindowState property to %1").arg(windowState),
            HResult::Exception);
    ensure(state);
    auto frame = state.frame;
    state.office->impl().call([frame, windowState] {
        uno::Reference<awt::XTopWindow2> window(frame->getContainerWindow(), uno::UNO_QUERY);
        if (!window.is())
            return Variant();
        // Both flags are set every time, so the normal state clears both minimised and maximised.
        window->setIsMinimized(windowState == xlMinimized);
        window->setIsMaximized(windowState == xlMaximized);
        return Variant();
    });
    // The window manager carries the change out a moment later (on a busy
    // desktop more than a second later); the state read next must be the
    // one set.
    for (int i = 0; i < 200 && SheetWindow::windowState(state) != windowState; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
}
