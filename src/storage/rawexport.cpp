/*
 * Turns the rows of a query into TAB-separated text lines and those lines into ANSI bytes. Lines
 * compiles the filters, reads the rows, tests each one and masks what it keeps; Encode then works
 * on the finished list and needs no database.
 */
#include "storage/rawexport.h"

#include "platform/codepage/codepage.h"
#include "platform/db/query.h"
#include "platform/regexpr/regexpr.h"

#include <memory>

namespace Korimo::Storage {

// "1234567" becomes "123****", while "1234" is returned whole.
QString TRawExport::MaskValue(const QString &value) {
    if (value.size() <= 4)
        return value;
    return value.left(value.size() - 4) + QStringLiteral("****");
}

QStringList TRawExport::Lines(Platform::TADOConnection &c, const QString &fromExpression,
                              const TRawExportOptions &options,
                              const std::function<void(int, int)> &progress) {
    // Both expressions compile before anything is read.
    std::unique_ptr<Platform::TRegExpr> sotrud, abon;
    if (!options.PhoneNumFilter.isEmpty()) {
        sotrud = std::make_unique<Platform::TRegExpr>(options.PhoneNumFilter);
        sotrud->Compile();
    }
    if (!options.AbonentFilter.isEmpty()) {
        abon = std::make_unique<Platform::TRegExpr>(options.AbonentFilter);
        abon->Compile();
    }

    Platform::TADOQuery q(&c);
    // A client cursor holds the whole result, so RecordCount below gives the real total for the
    // progress calls.
    q.SetCursorLocation(Platform::TCursorLocation::clUseClient);
    q.SetSQL(QStringLiteral("select * from %1").arg(fromExpression));
    q.Open();

    const QStringList names = q.FieldNames();
    const int phoneIdx = q.FieldIndex(QStringLiteral("PhoneNum"));
    const int abonIdx = q.FieldIndex(QStringLiteral("Abonent"));
    // One flag per column, in the order of names, so the row loop need not compare names again.
    QList<bool> masked;
    for (const QString &n : names)
        masked << (options.Mask &&
                   (n.compare(QLatin1String("PhoneNum"), Qt::CaseInsensitive) == 0 ||
                    n.compare(QLatin1String("Abonent"), Qt::CaseInsensitive) == 0 ||
                    n.compare(QLatin1String("AbonentPrep"), Qt::CaseInsensitive) == 0));

    QStringList lines{names.join(QLatin1Char('\t'))};
    const int total = q.RecordCount();
    int recNo = 0;
    while (!q.Eof()) {
        ++recNo;
        // Called before the filters, so rejected rows count too and the last call has recNo equal
        // to total.
        if (progress)
            progress(recNo, total);
        bool pass = true;
        // The filters see the unmasked value. If the result has no such column, the expression is
        // tested on an empty text, so it passes only if it matches that.
        if (sotrud)
            pass = sotrud->Exec(phoneIdx >= 0 ? q.Fields(phoneIdx).AsString() : QString());
        if (pass && abon)
            pass = abon->Exec(abonIdx >= 0 ? q.Fields(abonIdx).AsString() : QString());
        if (pass) {
            QStringList values;
            values.reserve(names.size());
            for (int i = 0; i < names.size(); ++i) {
                // Masking happens only here, after the filters, and changes the output alone.
                const QString v = q.Fields(i).AsString();
                values << (masked.at(i) ? MaskValue(v) : v);
            }
            lines << values.join(QLatin1Char('\t'));
        }
        q.Next();
    }
    return lines;
}

QByteArray TRawExport::Encode(const QStringList &lines) {
    QByteArray out;
    for (const QString &line : lines) {
        out += Platform::CodePage::EncodeAnsi(line);
        // The last line gets its line end too; an empty list gives an empty array.
        out += "\r\n";
    }
    return out;
}

} // namespace Korimo::Storage
