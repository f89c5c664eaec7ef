#pragma once

#include "platform/rtl/exception.h"

#include <QString>

namespace Platform {

// Every error of the database layer: the run-time library's database error.
[[noreturn]] inline void RaiseDbError(const QString &message)
{
    throw Rtl::EDatabaseError(message);
}

} // namespace Platform
