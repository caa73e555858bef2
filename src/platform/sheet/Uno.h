#pragma once

// Entry to the UNO headers: the SDK headers expect the platform and the
// compiler's binding named by macros.
#ifndef UNX
#define UNX 1
#endif
#ifndef LINUX
#define LINUX 1
#endif
#ifndef GCC
#define GCC 1
#endif
#ifndef CPPU_ENV
#define CPPU_ENV gcc3
#endif

#include <cppuhelper/bootstrap.hxx>
#include <rtl/ustring.hxx>
#include <sal/types.h>
