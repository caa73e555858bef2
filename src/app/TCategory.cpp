/*
 * Builds and runs the category picker window. It shows a tree of category.txt and a list of recent
 * choices from ctg_history.txt, searches by keyword within one top-level category, and jumps
 * between leaves as set in CategoryLink.ini. LoadCategoryTree and LoadHistory fill the two views.
 * OK and Cancel only leave the outcome in ResultCode: 1 with the number in CategoryNo, or 2. The
 * history list widget is the working copy; after each change it is copied into HistoryLines and
 * written through CategoryHistory. The Enter and F3 handlers share the search position in TopLine,
 * NextLine, LastLine and the two offsets.
 */
#include "app/TCategory.h"

#include <filesystem>
#include <string>

#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/CategoryHistory.h"
#include "app/CategorySearch.h"
#include "app/CategoryTreeModel.h"
#include "platform/vcl/Cp932.h"
#include "platform/vcl/DecimalIndex.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/StringList.h"

namespace {

// The key handlers compare against these Windows virtual-key codes, and virtualKeyOf maps Qt keys
// onto them.
const unsigned short VK_RETURN = 13;
const unsigned short VK_F3 = 114;
// The field's length limit in characters; SearchCategory cuts the text to the same length before
// converting it.
const int kKeywordChars = 64;

const char* const kNoNumber = "この項目はカテゴリ番号未設定です。";
const char* const kLoading = "読み込み中です。";

unsigned short virtualKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_F3:
        return VK_F3;
    default:
        // Any other key maps to 0, which no handler acts on.
        return 0;
    }
}

QLabel* makePanel(const QString& name, const QString& caption, QWidget* parent)
{
    auto* panel = new QLabel(caption, parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    return panel;
}

QLabel* makeLoadingPanel(const QString& name, QWidget* over)
{
    auto* panel = makePanel(name, QString::fromUtf8(kLoading), over);
    panel->setAlignment(Qt::AlignCenter);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    panel->setPalette(palette);
    // The panel stays hidden until showOver; its yellow fill covers the view beneath it.
    panel->hide();
    return panel;
}

// Shows a panel over its parent and draws it at once, while the loading
// that follows keeps the event loop from running.
void showOver(QLabel* panel)
{
    // The panel is sized to its parent at each showing, so a resized tree or list is fully
    // covered.
    panel->setGeometry(panel->parentWidget()->rect());
    panel->show();
    panel->raise();
    // repaint() draws at once, unlike update(), which would wait for an event loop that the load
    // keeps from running.
    panel->repaint();
}

void hideNow(QLabel* panel)
{
    panel->hide();
    // The parent is redrawn at once too, so the area the panel covered does not wait for the event
    // loop.
    if (panel->parentWidget())
        panel->parentWidget()->repaint();
}

} // namespace

TCategory::TCategory(QWidget* owner, AnsiString folder)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , HistoryLines(std::make_unique<TStringList>())
    , CategoryPath(folder + "category.txt")
    , LinkPath(folder + "CategoryLink.ini")
    , HistoryPath(folder + "ctg_history.txt")
{
    // The model keeps a reference to m_tree, and buildForm sets it on the tree view, so it is made
    // first.
    m_model = new CategoryTreeModel(m_tree, this);
    buildForm();
    connectHandlers();
    CategoryNo.clear();
    // Both buttons stay off until a load turns them on; Escape waits as well, since it only clicks
    // an enabled Cancel.
    OK->setEnabled(false);
    Cancel->setEnabled(false);
    ResultCode = 0;
    Panel2->hide();
    Panel3->hide();

    // The link file and the copy of its LINK section are kept only when both exist. Otherwise
    // Links stays null, and double-clicked leaves do not jump.
    auto ini = std::make_unique<TIniFile>(LinkPath);
    if (ini->FileExists() && ini->SectionExists("LINK")) {
        Links = std::make_unique<TStringList>();
        for (const auto& line : ini->ReadSectionValues("LINK"))
            Links->Add(line);
        LinkIni = std::move(ini);
    }
}

TCategory::~TCategory() = default;

void TCategory::buildForm()
{
    setObjectName(QStringLiteral("Category"));
    setWindowTitle(QStringLiteral("カテゴリー選択"));
    setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック")));
    resize(424, 498);

    Panel4 = makePanel(QStringLiteral("Panel4"), QStringLiteral("カテゴリーリスト"), this);
    Panel4->setFixedHeight(27);
    Label1 = new QLabel(QStringLiteral("検索"), Panel4);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(Panel4);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(kKeywordChars);
    Edit1->setToolTip(QStringLiteral("現在選択中のTOPカテゴリ内を検索"));
    auto* searchRow = new QHBoxLayout(Panel4);
    searchRow->setContentsMargins(4, 2, 4, 2);
    searchRow->addStretch(1);
    searchRow->addWidget(Label1);
    searchRow->addWidget(Edit1);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    TreeView1 = new QTreeView(Splitter1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setModel(m_model);
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    TreeView1->setUniformRowHeights(true);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Mouse tracking together with WA_Hover lets the view highlight the row under the pointer.
    TreeView1->setMouseTracking(true); // hot tracking
    TreeView1->setAttribute(Qt::WA_Hover);
    HistoryListBox = new QListWidget(Splitter1);
    HistoryListBox->setObjectName(QStringLiteral("HistoryListBox"));
    HistoryListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    // These are the starting heights of the tree and of the history list in the splitter.
    Splitter1->setSizes({ 254, 147 });

    Panel1 = makePanel(QStringLiteral("Panel1"), QString(), this);
    Panel1->setFixedHeight(63);
    OK = new QPushButton(QStringLiteral("OK(&A)"), Panel1);
    OK->setObjectName(QStringLiteral("OK"));
    Cancel = new QPushButton(QStringLiteral("キャンセル(&C)"), Panel1);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->addStretch(1);
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);
    buttons->addStretch(1);

    Panel3 = makeLoadingPanel(QStringLiteral("Panel3"), TreeView1);
    Panel2 = makeLoadingPanel(QStringLiteral("Panel2"), HistoryListBox);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Panel4);
    column->addWidget(Splitter1, 1);
    column->addWidget(Panel1);
}

void TCategory::connectHandlers()
{
    // The handlers keep a Sender parameter, and each lambda passes the widget that fired.
    connect(OK, &QPushButton::clicked, this, [this] { OKClick(OK); });
    connect(Cancel, &QPushButton::clicked, this, [this] { CancelClick(Cancel); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (Cancel->isEnabled())
            Cancel->click();
    });
    connect(HistoryListBox, &QListWidget::itemDoubleClicked, this,
        [this] { HistoryListBoxDblClick(HistoryListBox); });
    connect(TreeView1, &QTreeView::doubleClicked, this, [this] { TreeView1DblClick(TreeView1); });
    Edit1->installEventFilter(this);
    TreeView1->installEventFilter(this);
}

bool TCategory::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the keyword field and F3 in the tree are the picker's own;
    // every other key keeps its usual meaning.
    if (event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        unsigned short key = virtualKeyOf(keyEvent->key());
        // The key is consumed, so the line edit and the tree do not act on it as well.
        if (watched == Edit1 && key == VK_RETURN) {
            Edit1KeyDown(Edit1, key, keyEvent->modifiers());
            return true;
        }
        if (watched == TreeView1 && key == VK_F3) {
            TreeView1KeyDown(TreeView1, key, keyEvent->modifiers());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TCategory::closeEvent(QCloseEvent* event)
{
    // Closing only hides the window, so the tree, the history and the results survive for the next
    // showing.
    FormClose();
    event->accept();
}

void TCategory::FormClose()
{
    hide();
}

void TCategory::enableButtons(bool ok, bool cancel)
{
    // The function only ever turns buttons on. A false argument leaves a button as it is, so one
    // load cannot switch off what the other switched on.
    if (ok)
        OK->setEnabled(true);
    if (cancel)
        Cancel->setEnabled(true);
}

void TCategory::LoadCategoryTree()
{
    showOver(Panel3);
    std::error_code error;
    auto absolute = std::filesystem::absolute(std::filesystem::path(CategoryPath), error);
    // The absolute path lets each search reopen the same file after a change of working directory;
    // when it cannot be made, the path stays as given.
    CategoryFullPath = error ? CategoryPath : absolute.string();
    CategoryTree loaded;
    CategoryTree::LoadResult result = loaded.LoadFromFile(CategoryFullPath);
    // The new tree is built aside and moved in inside Reset, so views never see a half-built tree.
    // After a depth error the partial tree is still shown, but this load does not enable OK.
    m_model->Reset([&] { m_tree = std::move(loaded); });
    enableButtons(result == CategoryTree::LoadResult::Ok, true);
    hideNow(Panel3);
}

void TCategory::LoadHistory()
{
    showOver(Panel2);
    std::vector<AnsiString> lines;
    // Ok fills the list and enables OK. Missing starts an empty history that may be written.
    // Unreadable marks the history so that later saves never overwrite the file.
    switch (CategoryHistory::Read(HistoryPath, lines)) {
    case CategoryHistory::ReadResult::Ok:
        HistoryLines->Clear();
        for (const auto& line : lines)
            HistoryLines->Add(line);
        setListLines(HistoryLines->Lines());
        m_historyWritable = true;
        enableButtons(true, true);
        break;
    case CategoryHistory::ReadResult::Unreadable:
        m_historyWritable = false;
        enableButtons(false, true);
        break;
    case CategoryHistory::ReadResult::Missing:
        m_historyWritable = true;
        enableButtons(false, true);
        break;
    }
    hideNow(Panel2);
}

std::vector<AnsiString> TCategory::listLines() const
{
    std::vector<AnsiString> lines;
    lines.reserve(HistoryListBox->count());
    for (int i = 0; i < HistoryListBox->count(); ++i)
        lines.push_back(HistoryListBox->item(i)->data(Qt::UserRole).toByteArray().toStdString());
    return lines;
}

void TCategory::setListLines(const std::vector<AnsiString>& lines)
{
    HistoryListBox->clear();
    for (const auto& line : lines) {
        auto* item = new QListWidgetItem(Cp932::toUnicode(line));
        // The bytes as read, so that a line whatever its encoding is written
        // back unchanged.
        item->setData(Qt::UserRole, QByteArray::fromStdString(line));
        HistoryListBox->addItem(item);
    }
}

void TCategory::storeHistory()
{
    // The list widget is the source, and HistoryLines is refreshed from it even when writing is
    // refused.
    std::vector<AnsiString> lines = listLines();
    HistoryLines->Clear();
    for (const auto& line : lines)
        HistoryLines->Add(line);
    // A history file that could not be read is never replaced, so its contents are not lost to a
    // shorter list.
    if (!m_historyWritable) {
        MessageBox(QStringLiteral("ctg_history.txt を読み込めなかったため、履歴は保存しません。"),
            QStringLiteral("エラー"), MessageIcon::Error);
        return;
    }
    std::string error;
    if (!CategoryHistory::Write(HistoryPath, HistoryLines->Lines(), error))
        MessageBox(
            QStringLiteral("ctg_history.txt に書き込めませんでした。\n\n") + QString::fromStdString(error),
            QStringLiteral("エラー"), MessageIcon::Error);
}

void TCategory::OKClick(QObject*)
{
    // A selected history line wins over the tree selection. GetHistoryCategory has already moved
    // it to the top and stored the history, so nothing is added here.
    CategoryNo = GetHistoryCategory();
    if (!CategoryNo.empty()) {
        ResultCode = 1;
        return;
    }
    CategoryNo = GetTreeCategory();
    // An empty number means a message was already shown; ResultCode keeps its value.
    if (CategoryNo.empty())
        return;
    // The tree choice is added to the top of the list, then the whole list is written to the file.
    AddHistory();
    storeHistory();
    ResultCode = 1;
}

void TCategory::CancelClick(QObject*)
{
    ResultCode = 2;
}

void TCategory::HistoryListBoxDblClick(QObject* Sender)
{
    OKClick(Sender);
}

AnsiString TCategory::GetHistoryCategory()
{
    QListWidgetItem* selected = HistoryListBox->currentItem();
    // An item can be current without being selected; only a selected one counts.
    if (!selected || !selected->isSelected())
        return {};
    int row = HistoryListBox->row(selected);
    std::vector<AnsiString> lines = listLines();
    AnsiString line = lines[row];
    if (!CategoryTree::IsNumbered(line)) {
        ShowMessage(QString::fromUtf8(kNoNumber));
        return {};
    }
    // The chosen line moves to the top and is stored before its number is returned. The number
    // comes from the copy taken before the move.
    CategoryHistory::MoveToTop(lines, row);
    setListLines(lines);
    storeHistory();
    return CategoryTree::NumberOf(line);
}

AnsiString TCategory::GetTreeCategory()
{
    int node = SelectedNode();
    if (node < 0) {
        ShowMessage(QStringLiteral("選択してください"));
        return {};
    }
    const AnsiString& text = m_tree.Node(node).text;
    if (!CategoryTree::IsNumbered(text)) {
        ShowMessage(QString::fromUtf8(kNoNumber));
        return {};
    }
    return CategoryTree::NumberOf(text);
}

void TCategory::AddHistory()
{
    int node = SelectedNode();
    if (node < 0)
        return;
    std::vector<AnsiString> lines = listLines();
    CategoryHistory::Add(lines, m_tree.HistoryEntry(node));
    setListLines(lines);
}

int TCategory::SelectedNode() const
{
    // Single selection in a one-column view gives at most one index.
    QModelIndexList selected = TreeView1->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return -1;
    return CategoryTreeModel::NodeOf(selected.first());
}

void TCategory::SelectNode(int node)
{
    QModelIndex index = m_model->IndexOfNode(node);
    if (!index.isValid())
        return;
    // Each ancestor is expanded, so the target row can be shown before it becomes current.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        TreeView1->expand(up);
    TreeView1->setCurrentIndex(index);
    TreeView1->scrollTo(index);
}

void TCategory::TreeView1DblClick(QObject* Sender)
{
    int node = SelectedNode();
    if (node < 0)
        return;
    if (CategoryTree::IsNumbered(m_tree.Node(node).text)) {
        OKClick(Sender);
        return;
    }
    // Only an unnumbered leaf jumps, and only when Links was loaded. An unnumbered node with
    // children is left to the view.
    if (m_tree.Children(node).empty() && Links)
        jumpByLink(node);
}

void TCategory::jumpByLink(int node)
{
    // The keys are node indices in decimal, which are the 0-based line numbers of category.txt.
    AnsiString value = Links->Values(std::to_string(node));
    if (value.empty())
        return;
    int target = -1;
    // A value that fails to parse or lies past the last node is reported. SelectNode ignores any
    // other index it cannot map.
    if (!ParseDecimalIndex(value, target) || target >= m_tree.Count()) {
        MessageBox(QStringLiteral("CategoryLink.ini のリンク先 \"%1\" に当たる項目が有りません。")
                       .arg(Cp932::toUnicode(value)),
            QStringLiteral("エラー"), MessageIcon::Error);
        return;
    }
    SelectNode(target);
}

void TCategory::Edit1KeyDown(QObject*, unsigned short& Key, Qt::KeyboardModifiers)
{
    if (Key != VK_RETURN)
        return;
    if (Edit1->text().isEmpty())
        return;
    int node = SelectedNode();
    if (node < 0) {
        MessageBox(QStringLiteral("検索カテゴリを選択して下さい"), QStringLiteral("情報"),
            MessageIcon::Information, MessageButtons::Ok);
        return;
    }
    // The search covers the whole top-level category of the selection and starts at its first
    // line, not at the selected node.
    int top = m_tree.TopLevelOf(node);
    SelectNode(top);
    TreeView1->setFocus();
    CategorySearch file(CategoryFullPath);
    if (!file.IsOpen()) {
        MessageBox(QStringLiteral("検索に失敗しました"), QStringLiteral("情報"), MessageIcon::Warning,
            MessageButtons::Ok);
        return;
    }
    TopLine = NextLine = top;
    // The offset comes from reading the file, because line lengths vary. CategorySearch splits
    // lines at LF as Parse does, so line counts match node indices.
    TopOffset = file.SkipLines(TopLine);
    LastLine = m_tree.Node(top).lastInRange;
    runSearch(file);
}

void TCategory::TreeView1KeyDown(QObject*, unsigned short& Key, Qt::KeyboardModifiers)
{
    // F3 continues only after a hit; HitFound is cleared when the user declines a restart.
    if (Key != VK_F3 || !HitFound)
        return;
    CategorySearch file(CategoryFullPath);
    if (!file.IsOpen()) {
        MessageBox(QStringLiteral("検索に失敗しました"), QStringLiteral("情報"), MessageIcon::Warning,
            MessageButtons::Ok);
        return;
    }
    // NextOffset is the start of the line after the hit, and NextLine + 1 is that line's number,
    // so the search resumes just past the hit.
    file.Seek(NextOffset);
    NextLine = NextLine + 1;
    runSearch(file);
}

void TCategory::runSearch(CategorySearch& file)
{
    // SearchCategory gives 1 on a hit and 2 when the range is used up. Each Yes rewinds to the
    // category's first line and searches again, and No ends the search.
    while (SearchCategory(file) == 2) {
        int answer = MessageBox(
            QStringLiteral("このカテゴリ内に見つかりませんでした\nもう一度先頭から検索しますか？"),
            QStringLiteral("確認"), MessageIcon::Information, MessageButtons::YesNo);
        if (answer != IDYES) {
            HitFound = false;
            return;
        }
        file.Seek(TopOffset);
        NextLine = TopLine;
    }
}

int TCategory::SearchCategory(CategorySearch& file)
{
    // The keyword is read again on each search, so an edit between F3 presses changes what is
    // looked for.
    AnsiString keyword = Cp932::fromUnicode(Edit1->text().left(kKeywordChars));
    // This counts the lines from NextLine to LastLine inclusive; NextLine 38 and LastLine 40 give
    // 3.
    int n = LastLine - NextLine + 1;
    if (n <= 0)
        return 2;
    AnsiString line;
    for (int k = 0; k < n; ++k) {
        // A file that runs out before LastLine ends the pass in the same way as a range that is
        // used up.
        if (!file.ReadLine(line))
            break;
        if (CategorySearch::FindInText(line, keyword) != AnsiString::npos) {
            // The position is taken right after the hit line is read, so it is the start of the
            // next line.
            NextOffset = file.Position();
            SelectNode(NextLine + k);
            // NextLine becomes the hit's own line; TreeView1KeyDown adds one before it continues.
            NextLine = NextLine + k;
            TreeView1->setFocus();
            HitFound = true;
            return 1;
        }
    }
    return 2;
}
