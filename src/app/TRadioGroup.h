#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QGridLayout;

// The class library's radio group: a captioned box of radio buttons laid
// out in columns, read and set by item index (-1: none chosen).
class TRadioGroup : public QGroupBox {
    Q_OBJECT

public:
    TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent);

    int ItemIndex() const;
    void SetItemIndex(int index);
    int Count() const;

signals:
    // The user or SetItemIndex chose another item.
    void Click();

private:
    QButtonGroup* m_buttons;
};
