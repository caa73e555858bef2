#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "app/CategoryTree.h"
#include "platform/vcl/AnsiString.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QTreeView;
class CategorySearch;
class CategoryTreeModel;
class TIniFile;
class TStringList;

// The category picker: a non-modal window in which the seller finds a
// category number in the tree of category.txt, in the recent categories of
// ctg_history.txt, by a search inside one top-level category, or through a
// jump of CategoryLink.ini. It only records the chosen number and a result
// code; the main window polls them, hides the picker and resets the code.
class TCategory : public QWidget {
    Q_OBJECT

public:
    // folder: the per-user data folder, ending in "/".
    TCategory(QWidget* owner, AnsiString folder);
    ~TCategory() override;

    void LoadCategoryTree();
    void LoadHistory();

    void OKClick(QObject* Sender);
    void CancelClick(QObject* Sender);
    void HistoryListBoxDblClick(QObject* Sender);
    void TreeView1DblClick(QObject* Sender);
    // Key: the virtual key (13 Enter, 114 F3).
    void Edit1KeyDown(QObject* Sender, unsigned short& Key, Qt::KeyboardModifiers Shift);
    void TreeView1KeyDown(QObject* Sender, unsigned short& Key, Qt::KeyboardModifiers Shift);

    AnsiString GetHistoryCategory();
    AnsiString GetTreeCategory();
    void AddHistory();
    // One search pass over the open category.txt: 1 found, 2 not found.
    int SearchCategory(CategorySearch& file);

    // The window's close event: the window is only hidden.
    void FormClose();

    // Read and reset by the main window's poll.
    AnsiString CategoryNo;
    std::int8_t ResultCode = 0; // 0 pending, 1 chosen, 2 cancelled

    // The controls, named as their object names.
    QLabel* Panel4 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QTreeView* TreeView1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QListWidget* HistoryListBox = nullptr;
    QLabel* Panel1 = nullptr;
    QPushButton* OK = nullptr;
    QPushButton* Cancel = nullptr;
    QLabel* Panel3 = nullptr;
    QLabel* Panel2 = nullptr;

    // The tree as loaded; a node's index is its line in category.txt.
    const CategoryTree& Tree() const { return m_tree; }
    // The node selected in TreeView1, -1 when none.
    int SelectedNode() const;
    // Selects a node, opening its parents and scrolling to it.
    void SelectNode(int node);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void connectHandlers();
    void enableButtons(bool ok, bool cancel);
    // The list box's lines as the raw bytes they stand for.
    std::vector<AnsiString> listLines() const;
    void setListLines(const std::vector<AnsiString>& lines);
    // HistoryLines = the list box's lines, then ctg_history.txt rewritten.
    void storeHistory();
    void runSearch(CategorySearch& file);
    void jumpByLink(int node);

    std::unique_ptr<TStringList> HistoryLines;
    AnsiString CategoryPath;
    AnsiString LinkPath;
    AnsiString HistoryPath;
    AnsiString CategoryFullPath;
    std::unique_ptr<TStringList> Links;
    std::unique_ptr<TIniFile> LinkIni;
    long TopOffset = 0;
    long NextOffset = 0;
    bool HitFound = false;
    int TopLine = 0;
    int NextLine = 0;
    int LastLine = 0;

    CategoryTree m_tree;
    CategoryTreeModel* m_model = nullptr;
    // False after ctg_history.txt existed but could not be read at this
    // showing: its entries are not known, so it must not be overwritten.
    bool m_historyWritable = true;
};
