/*
 * Compares member names with strcasecmp, ignoring letter case.
 */
#include "platform/ole/Dispatch.h"

#include <cstring>
#include <strings.h>

bool Dispatch::memberIs(const std::string& name, const char* member)
{
    return strcasecmp(name.c_str(), member) == 0;
}
