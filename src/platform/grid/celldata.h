#pragma once

// The typed value behind a cell's text, as a workbook keeps it: a text, a number, an amount, a
// duration or a date. A cell source gives it beside the text, so that a writer need not read
// the text back.

#include "platform/rtl/currency.h"

#include <QtGlobal>

namespace Platform {

struct TCellData {
    enum class TKind : quint8 {
        None,     // unknown: the writer reads the text
        Text,     // a text, also one that looks like a number
        Count,    // Int, thousands grouped from 1000 on
        Integer,  // Int, plain digits
        Money,    // Money shown with Decimals decimals, rounded half away from zero
        Seconds,  // Int seconds as h:mm:ss
        DateTime, // Serial, shown as dd.mm.yyyy hh:mm:ss
        Date,     // Serial of whole days, shown as dd.mm.yyyy
    };

    TKind Kind = TKind::None;
    qint8 Decimals = 0;
    qint64 Int = 0;
    Rtl::Currency Money;
    double Serial = 0; // days since 1899-12-30, the time of day as the fraction

    bool IsNone() const { return Kind == TKind::None; }

    static TCellData Text() { return Of(TKind::Text); }
    static TCellData Count(qint64 v) { return Of(TKind::Count, v); }
    static TCellData Integer(qint64 v) { return Of(TKind::Integer, v); }
    static TCellData Seconds(qint64 v) { return Of(TKind::Seconds, v); }
    static TCellData Amount(Rtl::Currency v, int decimals) {
        TCellData d = Of(TKind::Money);
        d.Money = v;
        d.Decimals = qint8(qBound(0, decimals, 18));
        return d;
    }
    static TCellData DateTime(double serial) {
        TCellData d = Of(TKind::DateTime);
        d.Serial = serial;
        return d;
    }
    static TCellData Date(qint64 serialDay) {
        TCellData d = Of(TKind::Date);
        d.Serial = double(serialDay);
        return d;
    }

private:
    static TCellData Of(TKind k, qint64 v = 0) {
        TCellData d;
        d.Kind = k;
        d.Int = v;
        return d;
    }
};

} // namespace Platform
