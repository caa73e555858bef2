#include "libs/quenta/IniSettingDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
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
    , m_sections(new QTabWidget(this))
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

    m_sections->setObjectName(QStringLiteral("Sections"));
    for (const FieldsDefineOptions::Section& section : options.sections)
        addSectionTable(section);
    layout->addWidget(m_sections, 1);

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

QTableWidget* IniSettingDialog::addSectionTable(const FieldsDefineOptions::Section& definitions)
{
    auto* table = new QTableWidget(static_cast<int>(definitions.size()), 3, m_sections);
    table->setHorizontalHeaderLabels(
        { QStringLiteral("名前"), QStringLiteral("種類"), QStringLiteral("値") });
    table->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < static_cast<int>(definitions.size()); ++row) {
        const FieldsDefineOptions::Definition& d = definitions[row];
        table->setItem(row, NameColumn, new QTableWidgetItem(d.name));
        table->setItem(row, TypeColumn, new QTableWidgetItem(d.type));
        table->setItem(row, ValueColumn, new QTableWidgetItem(d.value));
    }
    m_sections->addTab(table, QString());
    renumberTabs();
    return table;
}

void IniSettingDialog::renumberTabs()
{
    for (int i = 0; i < m_sections->count(); ++i) {
        QString name = QStringLiteral("SECTION%1").arg(i + 1);
        m_sections->setTabText(i, name);
        m_sections->widget(i)->setObjectName(name);
    }
}

QTableWidget* IniSettingDialog::SectionTable(int index) const
{
    return qobject_cast<QTableWidget*>(m_sections->widget(index));
}

int IniSettingDialog::SectionCount() const
{
    return m_sections->count();
}

void IniSettingDialog::AddSection()
{
    m_sections->setCurrentWidget(addSectionTable({}));
}

void IniSettingDialog::RemoveSection()
{
    int current = m_sections->currentIndex();
    if (current < 0)
        return;
    QWidget* table = m_sections->widget(current);
    m_sections->removeTab(current);
    delete table;
    renumberTabs();
}

void IniSettingDialog::AddRow()
{
    QTableWidget* table = SectionTable(m_sections->currentIndex());
    if (!table)
        table = SectionTable(m_sections->indexOf(addSectionTable({})));
    int row = table->currentRow() >= 0 ? table->currentRow() + 1 : table->rowCount();
    table->insertRow(row);
    table->setItem(row, NameColumn, new QTableWidgetItem);
    table->setItem(row, TypeColumn, new QTableWidgetItem(QStringLiteral("TEXT")));
    table->setItem(row, ValueColumn, new QTableWidgetItem);
    table->setCurrentCell(row, NameColumn);
}

void IniSettingDialog::RemoveRow()
{
    QTableWidget* table = SectionTable(m_sections->currentIndex());
    if (!table || table->rowCount() == 0)
        return;
    int row = table->currentRow() >= 0 ? table->currentRow() : table->rowCount() - 1;
    table->removeRow(row);
}

FieldsDefineOptions IniSettingDialog::Options() const
{
    FieldsDefineOptions options;
    for (const QLineEdit* edit : m_systemEdits)
        options.system.push_back(edit->text().trimmed());
    for (int i = 0; i < SectionCount(); ++i) {
        const QTableWidget* table = SectionTable(i);
        FieldsDefineOptions::Section section;
        for (int row = 0; row < table->rowCount(); ++row)
            section.push_back({ cellText(table, row, NameColumn).trimmed(),
                cellText(table, row, TypeColumn).trimmed(), cellText(table, row, ValueColumn) });
        options.sections.push_back(section);
    }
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
