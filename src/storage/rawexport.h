#pragma once

// The raw text export of the chosen details: every column of their call rows, optionally only
// the rows whose employee and counterpart numbers match two regular expressions, optionally
// with the numbers' last four characters masked.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace Platform {
class TADOConnection;
}

namespace Korimo::Storage {

struct TRawExportOptions {
    // Regular expressions tested on PhoneNum and Abonent; a match anywhere passes, an empty
    // one tests nothing.
    QString PhoneNumFilter;
    QString AbonentFilter;
    // Masks PhoneNum, Abonent and AbonentPrep.
    bool Mask = false;
};

class TRawExport {
public:
    TRawExport() = delete;

    // A value longer than 4 characters with its last 4 replaced by "****"; else unchanged.
    static QString MaskValue(const QString &value);
    // The lines of the export (without line ends): the field names, then one line per row
    // that passes the filters, values joined by TAB. fromExpression is the program's own FROM
    // expression over the chosen details. Progress gets (row number from 1, row count) after
    // every row. An invalid expression or a failing query raises before any line is made.
    static QStringList Lines(Platform::TADOConnection &c, const QString &fromExpression,
                             const TRawExportOptions &options,
                             const std::function<void(int, int)> &progress = {});
    // The lines in the ANSI code page, each ended by CR LF, without a byte-order mark.
    static QByteArray Encode(const QStringList &lines);
};

} // namespace Korimo::Storage
