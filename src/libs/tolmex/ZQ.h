#pragma once

// The preview library's calls: one frameless preview form that shows up to
// four JPEG pictures side by side at one fixed height. A slot whose name
// is "END" ends the pictures; the slots after it are not drawn.
void ZQ_CreateForm();
int ZQ_GetFormHeight();
void ZQ_MoveForm(int x, int y);
void ZQ_ShowForm();
// slot 0 to 3; path: the program's 8-bit text.
void ZQ_SetPictureName(int slot, const char* path);
void ZQ_DrawPicture();
void ZQ_CloseForm();
