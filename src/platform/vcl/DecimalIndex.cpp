/*
 * Reads one to nine plain digits into value, which stays unchanged on failure; nine digits at most
 * keep number within int.
 */
#include "platform/vcl/DecimalIndex.h"

bool ParseDecimalIndex(const AnsiString& text, int& value)
{
    if (text.empty() || text.size() > 9)
        return false;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    value = number;
    return true;
}
