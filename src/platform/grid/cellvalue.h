#pragma once

// Value objects behind formatted grid cells, shared by the grid and the cell routines.

#include "platform/grid/cellobject.h"
#include "platform/rtl/currency.h"

#include <QtGlobal>

namespace Korimo::Types {

class TCommonCellValue : public Platform::TCellObject {
public:
    quint8 GraphPercent = 0; // 0..100, the length of the cell's bar
};

class TIntCellValue : public TCommonCellValue {
public:
    qint64 Value = 0; // a count or seconds
    bool SortValue(long double &value) const override {
        value = Value;
        return true;
    }
};

class TFloatCellValue : public TCommonCellValue {
public:
    Rtl::Currency Value;
    bool SortValue(long double &value) const override {
        value = (long double)Value.Raw() / Rtl::Currency::Scale;
        return true;
    }
};

enum class TDrawCellMethod { dcmOnlyDigits, dcmOnlyGraph, dcmWideGraph, dcmTightGraph };

} // namespace Korimo::Types
