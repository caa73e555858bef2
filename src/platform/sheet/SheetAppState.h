#pragma once

#include <memory>
#include <vector>

#include "platform/sheet/SheetOffice.h"
#include "platform/sheet/Uno.h"

#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/lang/XComponent.hpp>

class SheetWorkbook;

// What the objects of one application share. Touched on the caller's
// thread only; the office's call threads get copies of what they need.
struct SheetAppState {
    std::shared_ptr<SheetOffice> office;
    bool visible = false;
    bool displayAlerts = true;
    bool editDirectlyInCell = true;
    // The application window: one frame that workbooks open into, so that
    // it keeps its window while workbooks change.
    css::uno::Reference<css::frame::XFrame> frame;
    // The empty document the frame shows while no workbook is open in it.
    css::uno::Reference<css::lang::XComponent> placeholder;
    // Open workbooks, in the order they were opened; the last is active.
    std::vector<std::shared_ptr<SheetWorkbook>> workbooks;

    bool headless() const { return office->options().display == SheetDisplay::Headless; }
};
