#pragma once

#include <memory>

#include "platform/sheet/SheetAppState.h"

#include <com/sun/star/beans/PropertyValue.hpp>

// The application window: one Calc frame with the fixed title, which shows
// an empty document while no workbook is open in it.
class SheetWindow {
public:
    // Makes the frame when there is none yet.
    static void ensure(SheetAppState& state);
    static void setVisible(SheetAppState& state, bool visible);
    // Excel's window states: -4143 normal, -4137 maximised, -4140 minimised.
    static int windowState(SheetAppState& state);
    static void setWindowState(SheetAppState& state, int windowState);

    // Run on the office's call threads.
    static void retitle(const css::uno::Reference<css::frame::XFrame>& frame);
    // The arguments workbooks are loaded with: hidden when wanted, macros
    // never run, links not updated, and (with a window) the office's own
    // questions such as a workbook's password.
    static css::uno::Sequence<css::beans::PropertyValue> loadArguments(
        const css::uno::Reference<css::uno::XComponentContext>& context,
        const css::uno::Reference<css::frame::XFrame>& parent, bool hidden);
    static css::uno::Reference<css::lang::XComponent> loadEmpty(
        const css::uno::Reference<css::frame::XFrame>& frame, bool hidden);
};
