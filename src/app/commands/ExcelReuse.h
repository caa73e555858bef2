#pragma once

#include <QString>

#include "automation/TExcel.h"
#include "platform/ole/HResult.h"

// What becomes of the Excel the bar started before when another workbook
// is to be opened in it. The seller's work may live only in that Excel
// (changes typed there, a book that cannot be saved), so an Excel that
// still answers is never ended: its book is saved and closed, closed when
// it holds nothing to keep, or left as it is with the seller told. Only an
// Excel that has ended or does not answer is given up for a new one.
class ExcelReuse {
public:
    enum class Outcome {
        // The Excel serves: its book was saved and closed, or held nothing
        // to keep.
        Reuse,
        // None started, or one that has ended or does not answer: a new
        // one is to be started (the old one is ended with that).
        Restart,
        // The Excel answers, but its book has changes that cannot be
        // saved: both stay as they are.
        Keep,
    };

    explicit ExcelReuse(TExcel& excel);

    Outcome Prepare();
    // After Keep: the book's file name, and the Japanese text of why it
    // could not be saved.
    const QString& BookName() const { return m_bookName; }
    const QString& Failure() const { return m_failure; }

    // Whether Excel answers after a call failed with `failure`: one whose
    // call just ran past the short limit does not; otherwise it is asked
    // once more (an Excel that was hung may answer again, a slow save may
    // have ended).
    static bool Answers(TExcel& excel, HRESULT failure);

private:
    Outcome keep(const QString& failure);

    TExcel& m_excel;
    QString m_bookName;
    QString m_failure;
};
