// The title collection of the bar (see TitleCollection).

#include <cstring>

#include <QFile>
#include <QPushButton>

#include "app/AreaMembers.h"
#include "app/TMain.h"
#include "app/TMainSteps.h"
#include "app/TRadioGroup.h"
#include "app/commands/TitleCollection.h"
#include "platform/vcl/Cp932.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/Windows.h"

// The bar window's steps, as the collection asks for them.
class TMainCollectionBar : public TMainSteps<TitleCollection::Bar> {
public:
    using TMainSteps::TMainSteps;

    void BringBarToFront() override { SetForegroundWindow(m_main.winId()); }
    void EnableCloseExcel() override { m_main.CloseExcel->setEnabled(true); }
    bool GetSpecialFolder(int csidl, char* path) override { return m_main.GetSpecialFolder(csidl, path); }
};

TitleCollection::Members TitleCollectionMembers(TMain& main)
{
    return { main.Excel, main.ExcelOpen, main.Browser, main.BrowserWnd, main.SystemValues, main.CurrentRow };
}

TitleCollection& TMain::titleCollection()
{
    if (!m_titleCollection) {
        auto bar = std::make_shared<TMainCollectionBar>(*this);
        m_collectionBar = bar;
        m_titleCollection = std::make_shared<TitleCollection>(TitleCollectionMembers(*this), *bar);
    }
    return *m_titleCollection;
}

void TMain::ConnectCollectionCommands()
{
    connect(ShuppinCollection, &QPushButton::clicked, this, [this] { ShuppinCollectionClick(); });
}

void TMain::ShuppinCollectionClick(TObject*)
{
    titleCollection().ShuppinCollectionClick(CollectionRadio->ItemIndex());
}

bool TMain::GetSpecialFolder(int csidl, char* path)
{
    AnsiString folder;
    if (!SHGetSpecialFolderPath(csidl, folder))
        return true;
    // The program's paths are CP932 texts; a folder that CP932 cannot
    // spell, or that does not fit the buffer, cannot be had.
    const QString name = QFile::decodeName(QByteArray::fromStdString(folder));
    const AnsiString text = Cp932::fromUnicode(name);
    if (Cp932::toUnicode(text) != name || text.size() >= 260)
        return true;
    std::memcpy(path, text.c_str(), text.size() + 1);
    return true;
}
