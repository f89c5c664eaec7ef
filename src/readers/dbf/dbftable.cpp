/*
 * Reads dBase tables without memo: the constructor parses and checks the header if the file
 * exists, and single fields are then fetched by record and field number, both counted from 1.
 * FieldBytes locates the raw bytes in a window read ahead from the file, GetField converts them by
 * field type, and ReadAsString goes straight from bytes to text where it can. The views FieldBytes
 * returns point into that shared window, so they hold only until another record moves it or
 * CloseFile empties it. Numbers are read with the process-wide decimal separator.
 */
#include "readers/dbf/dbftable.h"

#include "import/charscan.h"
#include "platform/codepage/codepage.h"
#include "platform/rtl/outsidetext.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>

namespace DbfTable {

using Korimo::Loaders::TrimControlBytes;

namespace {

// The file is opened unbuffered, so this window is what spares a file read per field; with
// 200-byte records one filling holds 1310 whole records.
constexpr qint64 ReadAhead = 256 * 1024;
constexpr int HeaderBytes = 32;
constexpr int DescriptorBytes = 32;

// Indexed by the code ValidateDbfField returns, so the order must match its return values; entry 0
// stands for a valid field.
const char *const FieldMessages[] = {"",
                                     "Incorrect field name",
                                     "Incorrect field type",
                                     "Field name already exists",
                                     "Incorrect field length",
                                     "Incorrect field decimals"};

[[noreturn]] void IoError() {
    throw EDbfFileAccessError(QStringLiteral("I/O error"));
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsAsciiDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsNameChar(char16_t c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'_';
}

// Low byte first: the bytes 61 01 (hex) give 97 + 256 = 353.
quint16 Word(const uchar *p) {
    return quint16(p[0] | (p[1] << 8));
}

// Each byte is widened to unsigned before the shift; a top byte of 128 or more would not fit a
// signed int shifted by 24.
quint32 DWord(const uchar *p) {
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// Used for the error messages, which quote the field as it stands in the file.
QString RawText(QByteArrayView raw) {
    return Rtl::OutsideText(Platform::CodePage::DecodeAnsi(raw));
}

// An unsigned decimal number of ASCII digits only.
bool ReadNumber(QByteArrayView digits, int &value) {
    if (digits.isEmpty())
        return false;
    // Leading zeros are fine, "08" gives 8. There is no overflow check: the callers pass at most
    // four digits. On failure value may hold a partial result.
    value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// A number written as plain decimal digits: blanks around, an optional sign, digits with at
// most one decimal separator, nothing else.
struct TPlainDecimal {
    // " -012.50 " scans to negative, digits 01250, count 5, whole 3 and point set.
    bool negative = false;
    char digits[24];
    int count = 0; // digits kept
    int whole = 0; // how many of them stand before the separator
    bool point = false;
};

bool ScanPlainDecimal(QByteArrayView raw, QChar separator, TPlainDecimal &d) {
    // The text is compared byte by byte, so only an ASCII separator can be matched; with another
    // one the callers take their slower way.
    if (separator.unicode() >= 0x80)
        return false;
    const char sep = char(separator.unicode());
    qsizetype i = 0, n = raw.size();
    while (i < n && raw[i] == ' ')
        ++i;
    while (n > i && raw[n - 1] == ' ')
        --n;
    if (i < n && (raw[i] == '-' || raw[i] == '+'))
        d.negative = raw[i++] == '-';
    for (; i < n; ++i) {
        const char c = raw[i];
        if (c >= '0' && c <= '9') {
            // Refuses rather than dropping digits. Numeric fields are at most 20 bytes wide by
            // ValidateDbfField, so they fit.
            if (d.count == int(sizeof d.digits))
                return false;
            d.digits[d.count++] = c;
        } else if (c == sep && !d.point) {
            d.point = true;
            d.whole = d.count;
        } else {
            return false;
        }
    }
    // Without a separator all digits stand before it.
    if (!d.point)
        d.whole = d.count;
    // A lone sign or a lone separator is no number.
    return d.count > 0;
}

// The value as the run-time library's conversion reads it: the same characters handed to the
// same conversion, without building texts on the way.
bool PlainDecimalValue(QByteArrayView raw, QChar separator, double &value) {
    TPlainDecimal d;
    if (!ScanPlainDecimal(raw, separator, d))
        return false;
    // Two more characters than the digits: the sign and the point. No end mark is needed, since
    // from_chars is given the end of the range.
    char text[sizeof d.digits + 2];
    int n = 0;
    if (d.negative)
        text[n++] = '-';
    for (int k = 0; k < d.count; ++k) {
        // from_chars knows only "." whatever the process-wide separator is, so the point is
        // written as "." here.
        if (d.point && k == d.whole)
            text[n++] = '.';
        text[n++] = d.digits[k];
    }
    // The loop writes the point just ahead of a digit, so the one of "12." has to be added
    // afterwards.
    if (d.point && d.whole == d.count)
        text[n++] = '.';
    const auto res = std::from_chars(text, text + n, value);
    return res.ec == std::errc() && res.ptr == text + n;
}

// The general text (15 significant digits) of a plain decimal, built from its digits: the
// double nearest a decimal of at most 15 significant digits gives those digits back. False
// where the general text needs the double (more digits, a value written with an exponent).
bool PlainDecimalText(QByteArrayView raw, QChar separator, QString &text) {
    TPlainDecimal d;
    if (!ScanPlainDecimal(raw, separator, d))
        return false;
    // The first and last non-zero digit bound the significant part, which strips leading and
    // trailing zeros. "012.50" has digits 01250, so significant is 1, last 3, length 3 and
    // exponent 3 - 1 = 2, giving 12, the separator and 5.
    int significant = -1, last = -1;
    for (int k = 0; k < d.count; ++k) {
        if (d.digits[k] != '0') {
            if (significant < 0)
                significant = k;
            last = k;
        }
    }
    // Nothing but zeros reads as "0", without sign or decimals: "-0.00" too.
    if (significant < 0) {
        text = QStringLiteral("0");
        return true;
    }
    const int length = last - significant + 1;
    const int exponent = d.whole - significant; // value = 0.<digits> * 10^exponent
    // 0.00012 has exponent -3 and is still written out; 0.00001 has -4 and is left to the
    // conversion of the double.
    if (length > 15 || exponent > 15 || exponent < -3)
        return false;
    text.clear();
    text.reserve(length + 6);
    if (d.negative)
        text += QLatin1Char('-');
    const char *digits = d.digits + significant;
    // Below 1 the zeros after the separator are put back: 0.05 has exponent -1, so one zero goes
    // before the 5.
    if (exponent <= 0) {
        text += QLatin1Char('0');
        text += separator;
        text += QString(-exponent, QLatin1Char('0'));
        text += QLatin1String(digits, length);
        return true;
    }
    // Refills the trailing zeros of whole numbers that were stripped above: 1200 keeps the digits
    // 12 with exponent 4, so two zeros follow.
    for (int k = 0; k < exponent; ++k)
        text += QLatin1Char(k < length ? digits[k] : '0');
    if (length > exponent) {
        text += separator;
        text += QLatin1String(digits + exponent, length - exponent);
    }
    return true;
}

} // namespace

TDbfTable::TDbfTable(const QString &Path, TDecimalCharProperty DecimalCharacter,
                     TLogicalType LogicalSymbol, TDateFormat DateFormat)
    : fLastUpdated(Rtl::Date()) {
    // The path needs a "/" with a name after it; a bare file name is refused.
    const qsizetype slash = Path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || slash == Path.size() - 1)
        throw EDbfInitError(QLatin1Char('"') + Path + QStringLiteral("\" is not a valid path"));
    fDbfPath = Path;
    fDecimalChar = DecimalCharacter == dcpComma ? QLatin1Char(',') : QLatin1Char('.');
    fLogicalSymbol = LogicalSymbol;
    fSkipDeleted = false;
    fDateFormat = DateFormat;
    // A path without a file is no error at this point: no header is read and no field is set up.
    if (QFileInfo(Path).isFile()) {
        ReadDbfHeader();
        fIsCanModify = false;
    }
}

TDbfTable::~TDbfTable() {
    CloseFile();
}

// File and window go together, so that bytes of a closed file are never served; a window start of
// -1 marks the window as empty. Views handed out earlier become invalid.
void TDbfTable::CloseFile() {
    fFile.reset();
    fIsFileClosed = true;
    fWindow.clear();
    fWindowStart = -1;
}

// Takes the header in one read, then decodes, validates and appends the descriptors in file order,
// because the duplicate check and the offsets build on the fields before. On success the file
// stays open for FieldBytes; on any exception it is closed, fErrorCode becomes 1 and the exception
// goes on to the caller.
void TDbfTable::ReadDbfHeader() {
    fErrorCode = 0;
    try {
        fFile = std::make_unique<QFile>(fDbfPath);
        if (!fFile->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            IoError();
        fIsFileClosed = false;
        fFileSize = fFile->size();
        // 64 bytes are just the fixed header and one descriptor, so a table has to be longer.
        if (fFileSize <= 64)
            throw EDbfInitError(fDbfPath + QStringLiteral(" is not a dbf-file"));

        // The fixed header and as many descriptors as the file holds of the most there can be.
        const qint64 most = HeaderBytes + qint64(DescriptorBytes) * 255;
        // The limit is 32 + 32 * 255 = 8192 bytes, enough for every field count the mask below can
        // give.
        const QByteArray head = fFile->read(std::min(fFileSize, most));
        if (head.size() < HeaderBytes)
            IoError();
        const uchar *h = reinterpret_cast<const uchar *>(head.constData());

        fDbfID = h[0];
        if (fDbfID != 3)
            throw EDbfInitError(fDbfPath + QStringLiteral(" is not a dBase file without Memo"));

        // No reader uses the date: one that does not convert leaves today's.
        Rtl::TDateTime updated = 0;
        // The header stores year, month and day in bytes 1 to 3; they are joined as day, month,
        // year for the conversion.
        if (Rtl::TryStrToDate(QString::number(h[3]) + Rtl::FormatSettings().DateSeparator +
                                  QString::number(h[2]) + Rtl::FormatSettings().DateSeparator +
                                  QString::number(h[1]),
                              updated))
            fLastUpdated = updated;

        fRecordsCount = DWord(h + 4);
        fDataOffset = Word(h + 8);
        fRecordSize = Word(h + 10);

        // The data offset covers the 32-byte header, 32 bytes per field and one closing byte: 353
        // gives 352 / 32 - 1 = 10 fields. The mask keeps the count within 0 to 255.
        const int count = ((int(fDataOffset) - 1) / 32 - 1) & 0xFF;
        qint64 fieldBytes = 0;
        for (int i = 0; i < count; ++i) {
            const qsizetype at = HeaderBytes + qsizetype(i) * DescriptorBytes;
            // A descriptor must lie wholly within the bytes read, or the accesses below would run
            // past them.
            if (at + DescriptorBytes > head.size())
                IoError();
            const uchar *d = h + at;
            TDbfField field;
            // The name ends at the first byte that cannot belong to one, such as the zero padding,
            // or after ten characters.
            for (int k = 0; k < 10 && IsNameChar(d[k]); ++k)
                field.dfFieldName += QLatin1Char(char(d[k]));
            switch (d[11]) {
            case 'C':
                field.dfFieldType = dftCharacter;
                break;
            case 'N':
                field.dfFieldType = dftNumeric;
                break;
            case 'D':
                field.dfFieldType = dftDate;
                break;
            case 'L':
                field.dfFieldType = dftLogical;
                break;
            case 'F':
                field.dfFieldType = dftFloat;
                break;
            default:
                // ValidateDbfField answers this type with code 2, so one field of an unknown type
                // rejects the whole table.
                field.dfFieldType = dftEmpty;
            }
            field.dfFieldLength = d[16];
            field.dfFieldDecimals = d[17];
            // Must come before AppendDbfField, or the duplicate check would find the field itself.
            quint8 code = ValidateDbfField(field);
            // Fields wider than the record would read the next record's bytes.
            fieldBytes += field.dfFieldLength;
            // The extra byte is the deletion flag that opens each record: fields of 10 and 8 bytes
            // need a record size of at least 19.
            if (code == 0 && fieldBytes + 1 > fRecordSize)
                code = 4;
            if (code != 0)
                throw EDbfModifyError(QString::fromLatin1(FieldMessages[code]));
            AppendDbfField(field);
        }
        // An offset equal to the file size passes, as in a table without records.
        if (fDataOffset > fFileSize)
            IoError();
    } catch (...) {
        fErrorCode = 1;
        CloseFile();
        throw;
    }
}

// Returns the index of the message in FieldMessages, 0 for a valid field; the first rule broken
// decides. The fixed lengths enforced here are what lets GetField slice dates and read logicals
// without checking again.
quint8 TDbfTable::ValidateDbfField(const TDbfField &Field) const {
    if (!IsValidDbfFieldName(Field.dfFieldName))
        return 1;
    if (Field.dfFieldType == dftEmpty)
        return 2;
    if (IsFieldExists(Field.dfFieldName))
        return 3;
    const int length = Field.dfFieldLength, decimals = Field.dfFieldDecimals;
    switch (Field.dfFieldType) {
    case dftCharacter:
        if (length == 255)
            return 4;
        if (decimals != 0)
            return 5;
        break;
    case dftDate:
        if (length != 8)
            return 4;
        if (decimals != 0)
            return 5;
        break;
    case dftLogical:
        if (length != 1)
            return 4;
        if (decimals != 0)
            return 5;
        break;
    case dftNumeric:
    case dftFloat:
        if (length > 20)
            return 4;
        // Decimals need room for the separator and one digit before it: a length of 5 allows 3
        // decimals, not 4.
        if (decimals > 15 || (decimals > 0 && length - decimals < 2))
            return 5;
        break;
    case dftEmpty:
        break;
    }
    return 0;
}

bool TDbfTable::IsValidDbfFieldName(const QString &Name) {
    if (Name.isEmpty() || Name.size() > 11 || !IsAsciiLetter(Name.at(0).unicode()))
        return false;
    return std::all_of(Name.begin(), Name.end(), [](QChar c) { return IsNameChar(c.unicode()); });
}

void TDbfTable::AppendDbfField(const TDbfField &Field) {
    // Offsets start at 1 because byte 0 of a record is its deletion flag: lengths 10 and 8 give
    // offsets 1 and 11, and a third field begins at 19.
    const int offset =
        fFieldsList.empty() ? 1 : fFieldOffsets.back() + fFieldsList.back().dfFieldLength;
    fFieldsList.push_back(Field);
    fFieldOffsets.push_back(offset);
    fFieldsCount = fFieldsList.size() == 1 ? 1 : quint8(fFieldsCount + 1);
}

bool TDbfTable::IsFieldExists(const QString &FieldName) const {
    // The comparison respects letter case, so names that differ only in case count as different
    // fields.
    return std::any_of(fFieldsList.begin(), fFieldsList.end(),
                       [&](const TDbfField &f) { return f.dfFieldName == FieldName; });
}

TDbfField TDbfTable::GetFieldParameters(int FieldNumber) const {
    if (FieldNumber < 1 || FieldNumber > fFieldsCount)
        throw EDbfFieldError(QStringLiteral("Invalid field number (%1)").arg(FieldNumber));
    return fFieldsList[size_t(FieldNumber - 1)];
}

// Checks both numbers and the open file, makes sure the whole record is in the window, then cuts
// the field out without copying. Callers must use or decode the view before they ask for another
// record.
QByteArrayView TDbfTable::FieldBytes(qint64 RecordNumber, int FieldNumber) {
    if (RecordNumber < 1 || RecordNumber > qint64(fRecordsCount))
        throw EDbfSeekError(QStringLiteral("Invalid record number (%1)").arg(RecordNumber));
    if (FieldNumber < 1 || FieldNumber > fFieldsCount)
        throw EDbfFieldError(QStringLiteral("Invalid field number (%1)").arg(FieldNumber));
    if (fIsFileClosed)
        throw EDbfInitError(QStringLiteral("Table closed"));

    // Computed in 64 bits, as record size times record number can exceed 32. With offset 353 and
    // size 100, record 3 starts at 553.
    const qint64 start = qint64(fDataOffset) + qint64(fRecordSize) * (RecordNumber - 1);
    const qint64 size = fRecordSize;
    const auto beyond = [RecordNumber] {
        return EDbfReadError(
            QStringLiteral("Record %1 lies beyond the end of the file").arg(RecordNumber));
    };
    // The record count comes from the header and may promise more than the file holds; that shows
    // only when such a record is asked for.
    if (start + size > fFileSize)
        throw beyond();
    // The window is kept while the record lies wholly inside it; one that is cut by its end is
    // read anew, from its own start.
    if (fWindowStart < 0 || start < fWindowStart || start + size > fWindowStart + fWindow.size()) {
        // At least one whole record and never past the end of the file.
        const qint64 want = std::min(std::max(size, ReadAhead), fFileSize - start);
        // Marked empty before its bytes change, so a failed read leaves no window that a later
        // call would take for valid.
        fWindowStart = -1;
        fWindow.resize(qsizetype(want));
        qint64 got = 0;
        if (fFile->seek(start)) {
            // A read may deliver less than asked, so it is repeated until the window is full or
            // nothing more comes.
            while (got < want) {
                const qint64 n = fFile->read(fWindow.data() + got, want - got);
                if (n <= 0)
                    break;
                got += n;
            }
        }
        // A file cut short while it is read.
        if (got < size)
            throw beyond();
        fWindow.resize(qsizetype(got));
        fWindowStart = start;
    }
    const size_t f = size_t(FieldNumber - 1);
    return QByteArrayView(fWindow).sliced(qsizetype(start - fWindowStart) + fFieldOffsets[f],
                                          fFieldsList[f].dfFieldLength);
}

// The field type picks the conversion. Blank dates and numbers come back as null, a blank
// character field as an empty text; bytes that do not fit the type raise EDbfReadError quoting the
// field.
TDbfVariant TDbfTable::GetField(qint64 RecordNumber, int FieldNumber) {
    TDbfVariant v;
    const QByteArrayView raw = FieldBytes(RecordNumber, FieldNumber);
    const TDbfField &field = fFieldsList[size_t(FieldNumber - 1)];
    v.VarType = field.dfFieldType;
    switch (field.dfFieldType) {
    case dftCharacter:
        v.ValueCharacter = Platform::CodePage::DecodeAnsi(TrimControlBytes(raw));
        break;
    case dftDate: {
        if (TrimControlBytes(raw).isEmpty()) {
            v.IsNull = true;
            break;
        }
        QByteArrayView day, month, year;
        switch (fDateFormat) {
        case dfDDMMYYYY:
            // The slices stay in range because ValidateDbfField admits only dates of eight bytes.
            day = raw.sliced(0, 2), month = raw.sliced(2, 2), year = raw.sliced(4, 4);
            break;
        case dfMMDDYYYY:
            day = raw.sliced(2, 2), month = raw.sliced(0, 2), year = raw.sliced(4, 4);
            break;
        case dfYYYYMMDD:
            day = raw.sliced(6, 2), month = raw.sliced(4, 2), year = raw.sliced(0, 4);
            break;
        }
        int d = 0, m = 0, y = 0;
        // Digits alone are not enough: TryEncodeDate also turns down days the calendar lacks, such
        // as 30 February.
        if (!ReadNumber(day, d) || !ReadNumber(month, m) || !ReadNumber(year, y) ||
            !Rtl::TryEncodeDate(y, m, d, v.ValueDate))
            throw EDbfReadError(RawText(raw) + QStringLiteral(" is not a valid date"));
        break;
    }
    case dftLogical:
        if (raw.isEmpty()) {
            v.IsNull = true;
            break;
        }
        switch (raw[0]) {
        case 'F':
        case 'N':
        case 'f':
        case 'n':
            v.ValueLogical = false;
            break;
        case 'T':
        case 'Y':
        case 't':
        case 'y':
            v.ValueLogical = true;
            break;
        default:
            throw EDbfReadError(RawText(raw) + QStringLiteral(" is not a valid logical value"));
        }
        break;
    case dftNumeric:
    case dftFloat:
        if (TrimControlBytes(raw).isEmpty()) {
            v.IsNull = true;
            break;
        }
        // The direct conversion comes first; forms it refuses, such as an exponent, get a second
        // try with the run-time library's.
        if (!PlainDecimalValue(raw, Rtl::FormatSettings().DecimalSeparator, v.ValueNumeric) &&
            !Rtl::TryStrToFloat(QString::fromLatin1(raw), v.ValueNumeric))
            throw EDbfReadError(RawText(raw) +
                                QStringLiteral(" is not a valid floating point value"));
        break;
    case dftEmpty:
        break;
    }
    return v;
}

QString TDbfTable::ReadCharacter(qint64 RecordNumber, int FieldNumber) {
    // The value is converted before its type is checked, so a malformed date or number raises its
    // conversion error rather than the type error.
    const TDbfVariant v = GetField(RecordNumber, FieldNumber);
    if (v.VarType != dftCharacter)
        throw EDbfTypeError(QStringLiteral("Field %1 is not Character").arg(FieldNumber));
    if (v.IsNull)
        throw EDbfNullError(QStringLiteral("NULL value found in record %1, field %2")
                                .arg(RecordNumber)
                                .arg(FieldNumber));
    return v.ValueCharacter;
}

QString TDbfTable::ReadAsString(qint64 RecordNumber, int FieldNumber) {
    {
        // A number of plain decimal digits reads as its digits, without the value (which
        // always converts then).
        const QByteArrayView raw = FieldBytes(RecordNumber, FieldNumber);
        // FieldBytes has already checked the field number, so the index is in range.
        const TDbfFieldType type = fFieldsList[size_t(FieldNumber - 1)].dfFieldType;
        QString text;
        if ((type == dftNumeric || type == dftFloat) &&
            PlainDecimalText(raw, Rtl::FormatSettings().DecimalSeparator, text))
            return text;
        // A date of digits that is a day of the calendar: its digits in the order of the text.
        if (type == dftDate && fDateFormat == dfYYYYMMDD && raw.size() == 8) {
            int d = 0, m = 0, y = 0;
            Rtl::TDateTime date = 0;
            if (ReadNumber(raw.sliced(6, 2), d) && ReadNumber(raw.sliced(4, 2), m) &&
                ReadNumber(raw.sliced(0, 4), y) && Rtl::TryEncodeDate(y, m, d, date)) {
                // The digits are only rearranged: 20240315 becomes 15.03.2024, the form the
                // general way below gives too.
                const char t[10] = {raw[6], raw[7], '.',    raw[4], raw[5],
                                    '.',    raw[0], raw[1], raw[2], raw[3]};
                return QString::fromLatin1(t, 10);
            }
        }
    }
    // What the shortcuts left over comes here: texts, logicals, nulls, other date orders, unusual
    // numbers, and malformed values, for which GetField raises.
    const TDbfVariant v = GetField(RecordNumber, FieldNumber);
    if (v.IsNull)
        return QString();
    switch (v.VarType) {
    case dftCharacter:
        return v.ValueCharacter;
    case dftNumeric:
    case dftFloat: {
        QString text;
        if (PlainDecimalText(FieldBytes(RecordNumber, FieldNumber),
                             Rtl::FormatSettings().DecimalSeparator, text))
            return text;
        return Rtl::FloatToStr(v.ValueNumeric);
    }
    case dftDate: {
        int y = 0, m = 0, d = 0;
        Rtl::DecodeDate(v.ValueDate, y, m, d);
        // Starts as ten dots; the digits then overwrite all but positions 2 and 5. Each number is
        // written from its last digit backwards, so 5 in two places becomes 05.
        QString text(10, QLatin1Char('.'));
        QChar *c = text.data();
        const auto put = [](QChar *at, int value, int digits) {
            for (int i = digits - 1; i >= 0; --i, value /= 10)
                at[i] = QLatin1Char(char('0' + value % 10));
        };
        put(c, d, 2);
        put(c + 3, m, 2);
        put(c + 6, y, 4);
        return text;
    }
    case dftLogical:
        if (fLogicalSymbol == ltYesNo)
            return v.ValueLogical ? QStringLiteral("yes") : QStringLiteral("no");
        return v.ValueLogical ? QStringLiteral("true") : QStringLiteral("false");
    case dftEmpty:
        break;
    }
    return QString();
}

} // namespace DbfTable
