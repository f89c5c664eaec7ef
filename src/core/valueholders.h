#pragma once

#include "core/sharedtexts.h"
#include "platform/rtl/currency.h"

#include <QString>
#include <QtGlobal>

// Field-only objects attached to the items of string lists; the list's owner frees them.
namespace Korimo::Types {

class TDoubleClass {
public:
    Rtl::Currency value;
};

class TNameCountCostClass {
public:
    qint32 count = 0;
    TSharedName icon; // name of a bitmap resource
    Rtl::Currency cost;
};

class TCountCountCostClass {
public:
    qint32 count_1 = 0;
    qint32 count_2 = 0;
    Rtl::Currency cost;
};

} // namespace Korimo::Types
