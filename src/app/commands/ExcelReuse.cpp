#include "app/commands/ExcelReuse.h"

#include "platform/ole/ErrorText.h"
#include "platform/vcl/Cp932.h"

ExcelReuse::ExcelReuse(TExcel& excel)
    : m_excel(excel)
{
}

bool ExcelReuse::Answers(TExcel& excel, HRESULT failure)
{
    if (failure == HResult::Timeout)
        return false;
    return excel.GetReady() == 1;
}

ExcelReuse::Outcome ExcelReuse::keep(const QString& failure)
{
    m_bookName = Cp932::toUnicode(m_excel.GetBookName());
    m_failure = failure;
    return Outcome::Keep;
}

ExcelReuse::Outcome ExcelReuse::Prepare()
{
    if (m_excel.Started == 0)
        return Outcome::Restart;
    if (m_excel.LiveCheck() == 0) {
        m_excel.CloseBook(); // the check saved it; the result does not matter
        return Outcome::Reuse;
    }
    const HRESULT code = m_excel.ErrorCode;
    const QString failure = ErrorText::Office(code, m_excel.ErrorMessage);
    if (!Answers(m_excel, code))
        return Outcome::Restart;
    // It answers again after a call it left unanswered: the check once more.
    if (code == HResult::ServerUnavailable && m_excel.LiveCheck() == 0) {
        m_excel.CloseBook();
        return Outcome::Reuse;
    }
    switch (m_excel.GetSaved()) {
    case 1:
        // Nothing in it that is not in its file: closed unsaved. Excel
        // keeps a book opened read-only marked unchanged whatever was done
        // to it, so such a book is left to the seller.
        if (m_excel.GetReadOnly() == 1)
            return keep(failure);
        m_excel.DiscardBook();
        return Outcome::Reuse;
    case 0:
        return keep(failure);
    default:
        // No workbook left to keep (the seller closed it in Excel).
        return Outcome::Reuse;
    }
}
