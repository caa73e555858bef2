// The main window's side of the category picker: the button shows it
// without blocking, Timer2 polls its answer, a failed navigation keeps the
// last category.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/TCategory.h"
#include "app/TMain.h"
#include "platform/vcl/StringList.h"
#include "tests/support/FakeWindowSystem.h"
#include "tests/support/RecordingMessageSink.h"
#include "tests/support/ScopedDataFolder.h"

namespace {

// Each test gets a data folder holding copies of the three sample files, and a TMain whose Timer1
// is stopped. Timer2 is then the only timer the tests drive, and they drive it by calling its
// handler directly.
class CategoryPoll : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_data = m_folder.path();
        for (const char* name : { "category.txt", "ctg_history.txt", "CategoryLink.ini" })
            m_folder.copySample(name);
        InitMainFormTables();
        main = std::make_unique<TMain>();
        main->Timer1->stop();
        main->DataFolder = m_data;
        main->SystemValues = new TStringList();
        main->SystemValues->SetValue("SHUPPIN_URL", "http://auctions.kiotu.test/jp/show/submit?category=");
    }
    void TearDown() override
    {
        // The picker is deleted and the pointer nulled while TMain still exists, so the pointer
        // TMain holds is null when TMain is destroyed.
        delete main->Category; // the close sequence's part
        main->Category = nullptr;
        main.reset();
    }

    ScopedDataFolder m_folder;
    std::string m_data;
    FakeWindowSystem windows;
    RecordingMessageSink messages;
    std::unique_ptr<TMain> main;
};

} // namespace

TEST_F(CategoryPoll, TheButtonShowsOnePickerAndPollsIt)
{
    main->CategoryButtonClick(main->CategoryButton);
    TCategory* picker = main->Category;
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    // Both counts come from the copied sample files: 30 tree nodes and 3 history lines.
    EXPECT_EQ(picker->Tree().Count(), 30);
    EXPECT_EQ(picker->HistoryListBox->count(), 3);
    EXPECT_TRUE(main->Timer2->isActive());
    EXPECT_EQ(main->Timer2->interval(), 300);

    // a second showing keeps the picker and reads the history again
    picker->hide();
    // The temporary stream closes at the end of this statement, so the one-line history is on disk
    // before the second click rereads it. The file name is joined to m_data with no separator
    // added.
    std::ofstream(m_data + "ctg_history.txt", std::ios::binary) << "a ^/1\r\n";
    main->CategoryButtonClick(main->CategoryButton);
    EXPECT_EQ(main->Category, picker);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->HistoryListBox->count(), 1);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(CategoryPoll, TheTimerActsOnThePickersAnswer)
{
    struct Case {
        const char* name;
        int resultCode;
        bool polling; // Timer2 runs on
        bool shown;
        const char* message; // the start of the one message, or nullptr
    } cases[] = {
        { "no answer yet", 0, true, true, nullptr },
        { "cancelled", 2, false, false, nullptr },
        // no browser is attached: the navigation fails with the error shown
        { "chosen", 1, false, false, "次のエラーによりInternet Explorerの操作に失敗しました。" },
    };
    // Every case starts from LastCategory "1001" and a picker answering "2001". ResultCode 0 means
    // no answer yet, 2 means cancelled and 1 means chosen.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.messages.clear();
        main->LastCategory = "1001";
        const int view = main->ViewState;
        main->CategoryButtonClick(main->CategoryButton);
        main->Category->CategoryNo = "2001";
        main->Category->ResultCode = static_cast<std::int8_t>(c.resultCode);

        // Called directly instead of waiting out the 300 ms interval.
        main->Timer2Timer(main->Timer2);

        EXPECT_EQ(main->Timer2->isActive(), c.polling);
        EXPECT_EQ(main->Category->isVisible(), c.shown);
        // Every case ends with ResultCode 0, so each answer is acted on only once.
        EXPECT_EQ(main->Category->ResultCode, 0);
        // In the chosen case the navigation fails, so LastCategory stays "1001" instead of taking
        // the picked "2001", and ViewState does not change.
        EXPECT_EQ(main->LastCategory, "1001");
        EXPECT_EQ(main->ViewState, view);
        ASSERT_EQ(messages.messages.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_TRUE(messages.messages[0].text.startsWith(QString::fromUtf8(c.message)))
                << messages.messages[0].text.toStdString();
            EXPECT_EQ(messages.messages[0].caption, QString::fromUtf8("警告"));
        }
        // Stopped so that the next case starts from the state its button click sets up.
        main->Timer2->stop();
    }
}
