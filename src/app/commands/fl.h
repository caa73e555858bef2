#pragma once

#include "platform/vcl/AnsiString.h"

// One listing-field definition of FieldsDefine.ini: which form element gets
// which value, and how it is written.
struct fl {
    AnsiString Name; // the form element's name
    int Kind = 4; // 0 TEXT, 1 CHECK, 2 COMBO, 3 RADIO, 4 anything else
    AnsiString Value; // meaning by kind; see TShuppinFields
};
