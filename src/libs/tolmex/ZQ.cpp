/*
 * Wraps a single ZQForm behind the flat ZQ_ calls. The form lives in a function-local static, so
 * every call reaches the same one. Every call except ZQ_GetFormHeight does nothing before
 * ZQ_CreateForm or after ZQ_CloseForm.
 */
#include "libs/tolmex/ZQ.h"

#include <memory>

#include "libs/tolmex/ZQForm.h"
#include "platform/vcl/Cp932.h"

namespace {

// The library's one form, from ZQ_CreateForm to ZQ_CloseForm.
std::unique_ptr<ZQForm>& form()
{
    static std::unique_ptr<ZQForm> theForm;
    return theForm;
}

} // namespace

void ZQ_CreateForm()
{
    // A second create destroys the earlier form and replaces it with a fresh, empty one.
    form() = std::make_unique<ZQForm>();
}

int ZQ_GetFormHeight()
{
    return ZQForm::FormHeight;
}

void ZQ_MoveForm(int x, int y)
{
    if (form())
        form()->move(x, y);
}

void ZQ_ShowForm()
{
    if (form())
        form()->show();
}

void ZQ_SetPictureName(int slot, const char* path)
{
    if (form())
        form()->SetPictureName(slot, Cp932::toUnicode(AnsiString(path ? path : "")));
}

void ZQ_DrawPicture()
{
    if (form())
        form()->DrawPicture();
}

void ZQ_CloseForm()
{
    form().reset();
}
