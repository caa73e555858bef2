#include "libs/quenta/IniSettingDialog.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/vcl/Dialogs.h"

namespace {

enum Column { NameColumn, TypeColumn, ValueColumn };

// SYSTEM keys that are numbers; the two names are texts.
bool isNumberKey(const char* key)
{
    return QString::fromLatin1(key) != QLatin1String("SHOUHIN_TITLE")
        && QString::fromLatin1(key) != QLatin1String("SHOUHIN_SETUMEI");
}

bool isDecimal(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    return digits.match(text).hasMatch();
}

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

QString cellText(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

QString sectionName(int index)
{
    return QStringLiteral("SECTION%1").arg(index + 1);
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

IniSettingDialog::IniSettingDialog(const FieldsDefineOptions& options, QWidget* parent)
    : QDialog(parent)
    , m_sectionList(new QListWidget(this))
    , m_table(new QTableWidget(0, 3, this))
    , m_sections(options.sections)
{
    setObjectName(QStringLiteral("IniSetting"));
    setWindowTitle(QStringLiteral("オプション設定"));
    auto* layout = new QVBoxLayout(this);

    auto* system = new QGroupBox(QStringLiteral("SYSTEM"), this);
    auto* form = new QFormLayout(system);
    const std::vector<const char*>& keys = FieldsDefineOptions::SystemKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto* edit = new QLineEdit(i < options.system.size() ? options.system[i] : QString(), system);
        edit->setObjectName(QString::fromLatin1(keys[i]));
        form->addRow(QString::fromLatin1(keys[i]), edit);
        m_systemEdits.push_back(edit);
    }
    layout->addWidget(system);

    m_sectionList->setObjectName(QStringLiteral("Sections"));
    m_sectionList->setUniformItemSizes(true);
    m_sectionList->setMaximumWidth(140);
    QStringList names;
    for (int i = 0; i < static_cast<int>(m_sections.size()); ++i)
        names << sectionName(i);
    m_sectionList->addItems(names);
    m_table->setHorizontalHeaderLabels(
        { QStringLiteral("名前"), QStringLiteral("種類"), QStringLiteral("値") });
    m_table->horizontalHeader()->setStretchLastSection(true);
    auto* sections = new QHBoxLayout;
    sections->addWidget(m_sectionList);
    sections->addWidget(m_table, 1);
    layout->addLayout(sections, 1);
    connect(m_sectionList, &QListWidget::currentRowChanged, this, &IniSettingDialog::showSection);
    if (m_sections.empty())
        fillTable();
    else
        m_sectionList->setCurrentRow(0);

    auto* rows = new QHBoxLayout;
    QPushButton* addRow = button(this, "AddRow", QStringLiteral("行を追加"));
    QPushButton* removeRow = button(this, "RemoveRow", QStringLiteral("行を削除"));
    QPushButton* addSection = button(this, "AddSection", QStringLiteral("セクションを追加"));
    QPushButton* removeSection = button(this, "RemoveSection", QStringLiteral("セクションを削除"));
    for (QPushButton* b : { addRow, removeRow, addSection, removeSection })
        rows->addWidget(b);
    rows->addStretch(1);
    layout->addLayout(rows);

    // Qt's standard buttons, with the desktop's own texts ("OK", "キャンセル")
    auto* ends = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = ends->button(QDialogButtonBox::Ok);
    QPushButton* cancel = ends->button(QDialogButtonBox::Cancel);
    ok->setObjectName(QStringLiteral("OkButton"));
    cancel->setObjectName(QStringLiteral("CancelButton"));
    for (QPushButton* b : { ok, cancel })
        b->setAutoDefault(false);
    layout->addWidget(ends);

    connect(addRow, &QPushButton::clicked, this, &IniSettingDialog::AddRow);
    connect(removeRow, &QPushButton::clicked, this, &IniSettingDialog::RemoveRow);
    connect(addSection, &QPushButton::clicked, this, &IniSettingDialog::AddSection);
    connect(removeSection, &QPushButton::clicked, this, &IniSettingDialog::RemoveSection);
    connect(ok, &QPushButton::clicked, this, &IniSettingDialog::AcceptChecked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 560);
}

void IniSettingDialog::showSection(int index)
{
    if (index == m_shown)
        return;
    if (m_shown >= 0 && m_shown < SectionCount())
        m_sections[m_shown] = tableContents();
    m_shown = index;
    fillTable();
}

void IniSettingDialog::fillTable()
{
    m_table->setRowCount(0);
    m_table->setEnabled(m_shown >= 0);
    m_table->setObjectName(m_shown >= 0 ? sectionName(m_shown) : QString());
    if (m_shown < 0)
        return;
    const FieldsDefineOptions::Section& definitions = m_sections[m_shown];
    m_table->setRowCount(static_cast<int>(definitions.size()));
    for (int row = 0; row < static_cast<int>(definitions.size()); ++row) {
        const FieldsDefineOptions::Definition& d = definitions[row];
        m_table->setItem(row, NameColumn, new QTableWidgetItem(d.name));
        m_table->setItem(row, TypeColumn, new QTableWidgetItem(d.type));
        m_table->setItem(row, ValueColumn, new QTableWidgetItem(d.value));
    }
}

FieldsDefineOptions::Section IniSettingDialog::tableContents() const
{
    FieldsDefineOptions::Section section;
    for (int row = 0; row < m_table->rowCount(); ++row)
        section.push_back({ cellText(m_table, row, NameColumn).trimmed(),
            cellText(m_table, row, TypeColumn).trimmed(), cellText(m_table, row, ValueColumn) });
    return section;
}

QTableWidget* IniSettingDialog::SectionTable(int index)
{
    if (index < 0 || index >= SectionCount())
        return nullptr;
    m_sectionList->setCurrentRow(index);
    return m_table;
}

int IniSettingDialog::SectionCount() const
{
    return static_cast<int>(m_sections.size());
}

void IniSettingDialog::AddSection()
{
    m_sections.emplace_back();
    m_sectionList->addItem(sectionName(SectionCount() - 1));
    m_sectionList->setCurrentRow(SectionCount() - 1);
}

void IniSettingDialog::RemoveSection()
{
    const int current = m_shown;
    if (current < 0)
        return;
    // The table's rows go with their section; the one that takes its
    // place in the list is shown.
    m_sections.erase(m_sections.begin() + current);
    const int next = std::min(current, SectionCount() - 1);
    {
        QSignalBlocker quiet(m_sectionList);
        delete m_sectionList->takeItem(current);
        for (int i = current; i < SectionCount(); ++i)
            m_sectionList->item(i)->setText(sectionName(i));
        m_sectionList->setCurrentRow(next);
    }
    m_shown = next;
    fillTable();
}

void IniSettingDialog::AddRow()
{
    if (m_shown < 0)
        AddSection();
    QTableWidget* table = m_table;
    int row = table->currentRow() >= 0 ? table->currentRow() + 1 : table->rowCount();
    table->insertRow(row);
    table->setItem(row, NameColumn, new QTableWidgetItem);
    table->setItem(row, TypeColumn, new QTableWidgetItem(QStringLiteral("TEXT")));
    table->setItem(row, ValueColumn, new QTableWidgetItem);
    table->setCurrentCell(row, NameColumn);
}

void IniSettingDialog::RemoveRow()
{
    QTableWidget* table = m_table;
    if (m_shown < 0 || table->rowCount() == 0)
        return;
    int row = table->currentRow() >= 0 ? table->currentRow() : table->rowCount() - 1;
    table->removeRow(row);
}

FieldsDefineOptions IniSettingDialog::Options() const
{
    FieldsDefineOptions options;
    for (const QLineEdit* edit : m_systemEdits)
        options.system.push_back(edit->text().trimmed());
    options.sections = m_sections;
    if (m_shown >= 0)
        options.sections[m_shown] = tableContents();
    return options;
}

// The first entry that the definitions' reader could not take back as it
// was written, or "".
QString IniSettingDialog::entryError() const
{
    const std::vector<const char*>& keys = FieldsDefineOptions::SystemKeys();
    FieldsDefineOptions options = Options();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const QString& value = options.system[i];
        if (value.isEmpty())
            return QStringLiteral("%1を入力して下さい。").arg(QString::fromLatin1(keys[i]));
        if (isNumberKey(keys[i]) && !isDecimal(value))
            return QStringLiteral("%1には0以上の整数を入力して下さい。").arg(QString::fromLatin1(keys[i]));
        if (hasLineBreak(value))
            return QStringLiteral("%1に改行は使えません。").arg(QString::fromLatin1(keys[i]));
    }
    for (std::size_t n = 0; n < options.sections.size(); ++n) {
        for (std::size_t k = 0; k < options.sections[n].size(); ++k) {
            const FieldsDefineOptions::Definition& d = options.sections[n][k];
            QString where = QStringLiteral("SECTION%1の%2行目").arg(n + 1).arg(k + 1);
            if (hasLineBreak(d.name) || hasLineBreak(d.type) || hasLineBreak(d.value))
                return where + QStringLiteral("に改行は使えません。");
            bool numbered = d.type == QLatin1String("COMBO") || d.type == QLatin1String("RADIO");
            if (numbered && !d.value.isEmpty() && !isDecimal(d.value))
                return where + QStringLiteral("の値には0から始まる番号を入力して下さい。");
        }
    }
    return QString();
}

void IniSettingDialog::AcceptChecked()
{
    QString error = entryError();
    if (!error.isEmpty()) {
        MessageBox(error, QStringLiteral("入力エラー"), MessageIcon::Warning);
        return;
    }
    accept();
}
