/*
 * Opens a call list table and turns its fields into text, money, dates and durations. Fields can
 * be read in two ways that must agree: through the table's own text, or straight from the record's
 * bytes, which spares building that text. Where the bytes have an unexpected form, the text and
 * date readings fall back on the table's text, and the amount readings return false and leave the
 * field to the caller. OpenTable has to come first, since the amount readings check the decimal
 * separator it sets.
 */
#include "readers/other/dbfloading.h"

#include "core/callrec.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/codepagetranslation.h"
#include "platform/codepage/codepage.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <limits>

namespace Korimo::Loaders::Other::DbfLoading {

using Korimo::Classes::Common::CommonMethods;

std::unique_ptr<DbfTable::TDbfTable> OpenTable(const QString &FileName,
                                               DbfTable::TDecimalCharProperty DecimalCharacter) {
    // The settings are process-wide and are not put back here, so they still hold when the fields
    // are read later.
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    fs.DateSeparator = QLatin1Char('.');
    fs.TimeSeparator = QLatin1Char(':');
    fs.DecimalSeparator = QLatin1Char('.');
    if (!QFileInfo(FileName).isFile()) {
        // Opened just to learn the reason for the message; a path that opens but is no regular
        // file gets "Not a file".
        QFile file(FileName);
        const QString why =
            file.open(QIODevice::ReadOnly) ? QStringLiteral("Not a file") : file.errorString();
        throw Rtl::EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, why));
    }
    return std::make_unique<DbfTable::TDbfTable>(FileName, DecimalCharacter, DbfTable::ltTrueFalse,
                                                 DbfTable::dfYYYYMMDD);
}

quint32 DurationInRange(qint64 Seconds, const QString &Text, const QString &Guid) {
    // Compared as 64 bits before the cast, which would turn 4294967296 into 0.
    if (Seconds < 0 || Seconds > qint64(std::numeric_limits<quint32>::max()))
        throw Korimo::Classes::Exceptions::TxException::CreateFmt(
            QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
            {Rtl::OutsideText(Text)}, {Guid});
    return quint32(Seconds);
}

QString PlainField(DbfTable::TDbfTable &Table, qint64 RecordNumber, int FieldNumber) {
    return CommonMethods::Trim(Table.ReadAsString(RecordNumber, FieldNumber));
}

QString FromDos(const QString &Text) {
    return TranslateCodePage(QStringView(Text), 1, 0);
}

// Trims first and translates second; CharacterInto keeps the same order on the bytes.
QString CyrillicField(DbfTable::TDbfTable &Table, qint64 RecordNumber, int FieldNumber) {
    return FromDos(PlainField(Table, RecordNumber, FieldNumber));
}

// Fields count from 1, so 0 or a number above FieldsCount is answered here and does not reach
// GetFieldParameters.
DbfTable::TDbfFieldType FieldType(const DbfTable::TDbfTable &Table, int FieldNumber) {
    return FieldNumber >= 1 && FieldNumber <= Table.FieldsCount()
               ? Table.GetFieldParameters(FieldNumber).dfFieldType
               : DbfTable::dftEmpty;
}

namespace {

// Each byte of a Character field as its text holds it (Windows-1251), and as the DOS Cyrillic
// translation gives it before the first zero byte of the text.
struct TFieldTables {
    std::array<char16_t, 256> Ansi{}, Dos{};
    TFieldTables() {
        for (int b = 0; b < 256; ++b) {
            const QChar c = Platform::CodePage::AnsiChar(uchar(b));
            Ansi[size_t(b)] = c.unicode();
            // Each byte is translated as a text of its own, so the table relies on a character's
            // translation not depending on its neighbours; the zero byte is the exception
            // CharacterInto handles.
            Dos[size_t(b)] = TranslateCodePage(QStringView(&c, 1), 1, 0)[0].unicode();
        }
    }
};

} // namespace

void CharacterInto(DbfTable::TDbfTable &Table, qint64 RecordNumber, int FieldNumber, bool Dos,
                   QString &Out) {
    // Without the bytes up to the blank at both ends, as the table reads the field (they are
    // the characters the trimming drops).
    const QByteArrayView raw = Table.FieldView(RecordNumber, FieldNumber);
    qsizetype from = 0, to = raw.size();
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and Cyrillic
    // letters at the ends would be dropped as blanks.
    while (from < to && uchar(raw[from]) <= 0x20)
        ++from;
    while (to > from && uchar(raw[to - 1]) <= 0x20)
        --to;
    if (from == to) {
        // The empty text as the routines give it.
        Out = Dos ? CyrillicField(Table, RecordNumber, FieldNumber)
                  : PlainField(Table, RecordNumber, FieldNumber);
        return;
    }
    // Built at the first non-empty field and kept, so the 512 conversions are paid for once.
    static const TFieldTables tables;
    const qsizetype size = to - from;
    // A shared or too small text is replaced rather than resized, which would copy characters
    // about to be overwritten. After this Out is unshared and exactly size long, as the raw writes
    // below need.
    if (!Out.isDetached() || Out.capacity() < size)
        Out = QString(size, Qt::Uninitialized);
    else if (Out.size() != size)
        Out.resize(size);
    char16_t *o = reinterpret_cast<char16_t *>(Out.data());
    // With Dos, the bytes 0x8F 0x00 0x8F take the first character from the Dos table and the other
    // two from Ansi.
    const std::array<char16_t, 256> *table = Dos ? &tables.Dos : &tables.Ansi;
    for (qsizetype k = from; k < to; ++k) {
        const uchar b = uchar(raw[k]);
        // Nothing from a zero byte on is translated.
        if (b == 0)
            table = &tables.Ansi;
        *o++ = (*table)[b];
    }
}

// "  12.50" gives Digits "12.50" and Whole 2. Digits is a view into Raw and lives no longer than
// those bytes.
bool PlainAmount(QByteArrayView Raw, QByteArrayView &Digits, qsizetype &Whole) {
    if (Rtl::FormatSettings().DecimalSeparator != QLatin1Char('.'))
        return false;
    qsizetype from = 0, to = Raw.size();
    while (from < to && Raw[from] == ' ')
        ++from;
    while (to > from && Raw[to - 1] == ' ')
        --to;
    qsizetype point = -1;
    for (qsizetype k = from; k < to; ++k) {
        const char c = Raw[k];
        // A point counts once and only after a digit, so ".5", "1.2.3" and "-1.5" are refused.
        if (c == '.' && point < 0 && k > from)
            point = k;
        else if (c < '0' || c > '9')
            return false;
    }
    // Refuses "12", "12." and a blank field, where no point was found at all.
    if (point < 0 || point + 1 == to)
        return false;
    Digits = Raw.sliced(from, to - from);
    Whole = point - from;
    return true;
}

bool PlainMoney(QByteArrayView Raw, Rtl::Currency &Money) {
    QByteArrayView digits;
    qsizetype whole = 0;
    if (!PlainAmount(Raw, digits, whole))
        return false;
    // The field's text then holds these digits (a number of up to 15 is written as such).
    const qsizetype decimals = digits.size() - whole - 1;
    // Sixteen characters are 15 digits and the point. A fifth decimal is refused rather than
    // rounded.
    if (digits.size() > 16 || decimals > 4)
        return false;
    qint64 raw = 0;
    for (const char c : digits)
        if (c != '.')
            raw = raw * 10 + (c - '0');
    // Brings the number to ten-thousandths: "12.5" is read as 125 and becomes 125000. At least one
    // decimal is present, so at most three zeros join 15 digits, and 18 digits fit in qint64.
    for (qsizetype k = decimals; k < 4; ++k)
        raw *= 10;
    Money = Rtl::Currency::FromRaw(raw);
    return true;
}

void DateInto(DbfTable::TDbfTable &Table, qint64 RecordNumber, int FieldNumber, QString &Out) {
    const QByteArrayView raw = Table.FieldView(RecordNumber, FieldNumber);
    const auto number = [&](qsizetype at, qsizetype n, int &v) {
        v = 0;
        for (qsizetype k = at; k < at + n; ++k) {
            if (raw[k] < '0' || raw[k] > '9')
                return false;
            v = v * 10 + (raw[k] - '0');
        }
        return true;
    };
    int y = 0, m = 0, d = 0;
    Rtl::TDateTime value = 0;
    // The size is tested first because number reads the bytes unchecked. Digits alone are not
    // enough: 20140231 fails in TryEncodeDate and goes the text way, as a blank date does.
    if (raw.size() != 8 || !number(0, 4, y) || !number(4, 2, m) || !number(6, 2, d) ||
        !Rtl::TryEncodeDate(y, m, d, value)) {
        Out = PlainField(Table, RecordNumber, FieldNumber);
        return;
    }
    // The bytes are known to be digits here, so they are just reordered: "20140710" becomes
    // "10.07.2014".
    const char16_t t[10] = {char16_t(raw[6]), char16_t(raw[7]), u'.',
                            char16_t(raw[4]), char16_t(raw[5]), u'.',
                            char16_t(raw[0]), char16_t(raw[1]), char16_t(raw[2]),
                            char16_t(raw[3])};
    Korimo::Types::SetText(Out, QStringView(t, 10));
}

int RecordPercent(qint64 RecordNumber, qint64 Count) {
    // Multiplied before dividing, in 64 bits: record 1 of 3 gives 33, where dividing first would
    // give 0. An empty table gives 0 instead of a division by zero.
    return Count <= 0 ? 0 : int(RecordNumber * 100 / Count);
}

} // namespace Korimo::Loaders::Other::DbfLoading
