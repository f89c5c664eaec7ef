/*
 * Builds tagged cell values, turns them into text and keeps them in a matrix counted from 1. Each
 * factory sets the kind and the one member that kind uses; the other member keeps its default, so
 * equality can compare all three. The matrix stores a row only as far as it was filled, so reads
 * and writes must allow for rows shorter than the column count.
 */
#include "platform/excel/excelvalue.h"

#include "platform/rtl/sysutils.h"

#include <cmath>

namespace Platform {

TExcelValue TExcelValue::FromNumber(double v) {
    TExcelValue r;
    r.Kind = vtNumber;
    r.Number = v;
    return r;
}

TExcelValue TExcelValue::FromText(const QString &s) {
    TExcelValue r;
    r.Kind = vtText;
    r.Str = s;
    return r;
}

TExcelValue TExcelValue::FromBool(bool b) {
    TExcelValue r;
    r.Kind = vtBoolean;
    r.Number = b ? 1 : 0;
    return r;
}

TExcelValue TExcelValue::FromDateTime(double serial) {
    TExcelValue r;
    r.Kind = vtDateTime;
    r.Number = serial;
    return r;
}

TExcelValue TExcelValue::FromError(const QString &s) {
    TExcelValue r;
    r.Kind = vtError;
    r.Str = s;
    return r;
}

QString TExcelValue::ToString() const {
    switch (Kind) {
    case vtEmpty:
        return QString();
    case vtNumber:
        return Rtl::FloatToStr(Number);
    case vtText:
    case vtError:
        return Str;
    case vtBoolean:
        return Number != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case vtDateTime: {
        // Round to the second so that 0.99999999 of a day does not print as 23:59:59.
        const double secs = std::round(Number * 86400.0);
        // Casting NaN, infinity or a huge value to qint64 would be undefined, so such serials
        // print as plain numbers.
        if (!std::isfinite(secs) || std::fabs(secs) > 86400.0 * 2958465.0)
            return Rtl::FloatToStr(Number);
        const qint64 total = static_cast<qint64>(secs);
        qint64 days = total / 86400;
        qint64 rest = total % 86400;
        // Division truncates towards zero, so a negative serial needs its day moved back: -0.25
        // gives -21600 seconds, then day -1 and 64800, printed as 29.12.1899 18:00:00.
        if (rest < 0) {
            rest += 86400;
            --days;
        }
        const QString time = QStringLiteral("%1:%2:%3")
                                 .arg(rest / 3600, 2, 10, QLatin1Char('0'))
                                 .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(rest % 60, 2, 10, QLatin1Char('0'));
        if (days == 0)
            return time;
        const QDate d = QDate(1899, 12, 30).addDays(days);
        QString text = d.toString(QStringLiteral("dd.MM.yyyy"));
        if (rest != 0)
            text += QLatin1Char(' ') + time;
        return text;
    }
    }
    return QString();
}

// The number 1 and the boolean True differ by kind, though both hold 1.
bool TExcelValue::operator==(const TExcelValue &o) const {
    return Kind == o.Kind && Number == o.Number && Str == o.Str;
}

TValueMatrix::TValueMatrix(int rows, int cols) : FRows(qMax(0, rows)), FCols(qMax(0, cols)) {
    FCells.resize(FRows);
}

const TExcelValue &TValueMatrix::At(int row, int col) const {
    static const TExcelValue empty;
    if (row < 1 || row > FRows || col < 1 || col > FCols)
        return empty;
    const QVector<TExcelValue> &r = FCells[row - 1];
    return col <= r.size() ? r[col - 1] : empty;
}

void TValueMatrix::Set(int row, int col, const TExcelValue &v) {
    if (row < 1 || row > FRows || col < 1 || col > FCols)
        return;
    QVector<TExcelValue> &r = FCells[row - 1];
    if (col > r.size()) {
        // An empty value past the stored end already reads as empty, so the row is not lengthened
        // for it.
        if (v.IsEmpty())
            return;
        r.resize(col);
    }
    r[col - 1] = v;
}

// Widening touches no row, since At gives empty past a stored end. Narrowing cuts the longer rows,
// and widening again does not bring their cells back.
void TValueMatrix::SetCols(int cols) {
    FCols = qMax(0, cols);
    for (QVector<TExcelValue> &r : FCells)
        if (r.size() > FCols)
            r.resize(FCols);
}

} // namespace Platform
