/*
 * Lays a group box's radio buttons out in a grid and reads or sets the chosen one by index. Each
 * button's id in the QButtonGroup is its place in the item list, so checkedId gives the index
 * directly, or -1 when none is checked. Click is emitted for the user's clicks and for every
 * change SetItemIndex makes.
 */
#include "app/TRadioGroup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent)
    , m_buttons(new QButtonGroup(this))
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    // Zero or negative columns are taken as one.
    const int perRow = columns > 0 ? columns : 1;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        m_buttons->addButton(button, i);
        // Filled row by row: with 3 columns, item 4 lands in row 1, column 1.
        layout->addWidget(button, i / perRow, i % perRow);
    }
    connect(m_buttons, &QButtonGroup::idClicked, this, [this](int) { emit Click(); });
}

int TRadioGroup::ItemIndex() const
{
    return m_buttons->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    // Choosing the item already chosen emits no Click.
    if (index == ItemIndex())
        return;
    // An index with no button, such as -1, clears the choice instead.
    if (QAbstractButton* button = m_buttons->button(index)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = m_buttons->checkedButton()) {
        // an exclusive group cannot uncheck its last button directly
        m_buttons->setExclusive(false);
        checked->setChecked(false);
        m_buttons->setExclusive(true);
    }
    emit Click();
}

int TRadioGroup::Count() const
{
    return static_cast<int>(m_buttons->buttons().size());
}
