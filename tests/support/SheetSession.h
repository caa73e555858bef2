#pragma once

#include <memory>

#include <QString>
#include <QTemporaryDir>

#include "platform/sheet/SheetOffice.h"

// The sheet test bed: one headless office shared by the tests of a program
// (with a profile of its own, kept in the build folder so that later runs
// start fast), registered as "Excel.Application", and a folder for the
// workbooks. An office that was quit or killed is replaced by a new one at
// the next CreateOleObject. Every office it started is ended when it goes,
// and dies with the test program.
class SheetSession {
public:
    SheetSession();
    ~SheetSession();
    SheetSession(const SheetSession&) = delete;
    SheetSession& operator=(const SheetSession&) = delete;

    // The running office, started when there is none.
    std::shared_ptr<SheetOffice> office();
    // The office last handed out (may have ended); nullptr before the first.
    std::shared_ptr<SheetOffice> lastOffice() const { return m_office; }
    // How many offices were started so far.
    int starts() const { return m_starts; }

    // A path in the session's folder.
    QString path(const QString& name) const;
    // Copies a workbook fixture from tests/sheet/data into the folder.
    QString copyFixture(const QString& name) const;

    SheetOffice::Options options;

private:
    QTemporaryDir m_folder;
    std::shared_ptr<SheetOffice> m_office;
    int m_starts = 0;
};
