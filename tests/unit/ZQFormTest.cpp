#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include "libs/tolmex/ZQ.h"
#include "libs/tolmex/ZQForm.h"
#include "platform/vcl/Cp932.h"

namespace {

ZQForm* openForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<ZQForm*>(w))
            return form;
    return nullptr;
}

// The slots up to "END" are drawn side by side at the form's height; a
// file that is no JPEG is a blank slot, not a failure.
TEST(ZQPreview, DrawsTheSlotsUpToEndAtOneHeight)
{
    QTemporaryDir dir;
    QImage wide(400, 200, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    ASSERT_TRUE(wide.save(dir.path() + "/wide.jpg", "JPEG"));
    QImage tall(100, 300, QImage::Format_RGB32);
    tall.fill(Qt::green);
    ASSERT_TRUE(tall.save(dir.path() + "/写真.jpg", "JPEG"));
    ASSERT_TRUE(tall.save(dir.path() + "/png.jpg", "PNG"));

    ZQ_CreateForm();
    ZQ_MoveForm(281, 340);
    ZQ_ShowForm();
    const AnsiString names[4] = { Cp932::fromUnicode(dir.path() + "/wide.jpg"),
        Cp932::fromUnicode(dir.path() + "/写真.jpg"), Cp932::fromUnicode(dir.path() + "/png.jpg"), "END" };
    for (int slot = 0; slot < 4; ++slot)
        ZQ_SetPictureName(slot, names[slot].c_str());
    ZQ_DrawPicture();

    ZQForm* form = openForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(ZQ_GetFormHeight(), form->height());
    EXPECT_EQ(form->pos(), QPoint(281, 340));
    ASSERT_EQ(form->Pictures().size(), 3u);
    EXPECT_EQ(form->Pictures()[0].size(), QSize(300, ZQForm::PictureHeight));
    EXPECT_EQ(form->Pictures()[1].size(), QSize(50, ZQForm::PictureHeight));
    EXPECT_TRUE(form->Pictures()[2].isNull());
    EXPECT_EQ(form->width(), 5 + 300 + 5 + 50 + 5 + ZQForm::PictureHeight + 5);

    // Fewer slots the next time: "END" in slot 1 ends them there.
    ZQ_SetPictureName(1, "END");
    ZQ_DrawPicture();
    EXPECT_EQ(form->Pictures().size(), 1u);

    ZQ_CloseForm();
    EXPECT_EQ(openForm(), nullptr);
    ZQ_CloseForm(); // closing again, or without a form, is harmless
    ZQ_DrawPicture();
}

} // namespace
