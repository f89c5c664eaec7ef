/*
 * Checks the dbf table reader on small files made in memory, then two layers above it: the
 * loaders' in-place field readings and the Sovintel reader. The table-driven tests pass TableCase
 * rows to RunCases, which writes the bytes of each case, opens them as a TDbfTable and compares
 * one text, be it a value or an exception. The later tests have few fixed answers and compare a
 * reading with the general text conversion of the same field. Number readings depend on the
 * process-wide decimal separator, so code that changes it does so before reading and goes back to
 * a point afterwards.
 */
#include "core/commonmethods.h"
#include "platform/rtl/formatsettings.h"
#include "readers/dbf/dbftable.h"
#include "readers/other/dbfloading.h"
#include "readers/other/sovintel_dbf.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace DbfTable;

namespace {

// Length and decimals are each written as a single byte, so 255 is the largest length the
// descriptor can carry. The length also sets the field's share of the record: {"SUM", 'N', 8, 2}
// takes 8 bytes, point and decimals included.
struct FieldSpec {
    std::string name;
    char type;
    int length;
    int decimals = 0;
};

// A dBase III file built byte by byte: the header, the descriptors, the terminator 0x0D and
// the records (each given without its flag byte and padded with blanks to the record size).
struct TableBytes {
    std::vector<FieldSpec> fields;
    // An entry joins its field texts in the order of fields, without separators. A text shorter
    // than its field must be padded by the caller unless it is the last one, or the later fields
    // shift.
    std::vector<std::string> records;
    int version = 3;
    int year = 114, month = 7, day = 10;
    // The three overrides change what the header claims, not how the bytes are laid out: the
    // descriptors and records keep their real sizes. This is how a header that contradicts its own
    // file is made.
    std::optional<quint32> count;      // else the number of records
    std::optional<quint16> headerSize; // else 32 + 32 * fields + 1
    std::optional<quint16> recordSize; // else 1 + the field lengths
    char flag = ' ';
    std::optional<qsizetype> cutAt; // keeps only this many bytes

    QByteArray Build() const {
        // Starts at 1 for the flag byte, so fields of 2 and 3 bytes give records of 6.
        int width = 1;
        for (const FieldSpec &f : fields)
            width += f.length;
        const quint16 rs = recordSize.value_or(quint16(width));
        const quint16 hs = headerSize.value_or(quint16(32 + 32 * fields.size() + 1));
        const quint32 n = count.value_or(quint32(records.size()));
        QByteArray b(32, '\0');
        b[0] = char(version);
        b[1] = char(year), b[2] = char(month), b[3] = char(day);
        // Numbers are stored lowest byte first: 3 records become 03 00 00 00, and a header size of
        // 65 becomes 41 00 in hexadecimal.
        for (int i = 0; i < 4; ++i)
            b[4 + i] = char((n >> (8 * i)) & 0xFF);
        b[8] = char(hs & 0xFF), b[9] = char(hs >> 8);
        b[10] = char(rs & 0xFF), b[11] = char(rs >> 8);
        for (const FieldSpec &f : fields) {
            QByteArray d(32, '\0');
            // At most 11 bytes of the name are copied. A shorter name keeps the zero bytes of the
            // descriptor behind it, and a longer one must not run into the type letter at offset
            // 11.
            for (size_t i = 0; i < f.name.size() && i < 11; ++i)
                d[qsizetype(i)] = f.name[i];
            d[11] = f.type;
            d[16] = char(f.length);
            d[17] = char(f.decimals);
            b += d;
        }
        b += '\x0D';
        for (const std::string &r : records) {
            QByteArray rec = flag + QByteArray::fromStdString(r);
            // The last argument also cuts a record that is too long: "three" in a single field of
            // 4 is stored as "thre".
            rec = rec.leftJustified(width, ' ', true);
            b += rec;
        }
        // The end mark makes the file one byte longer than header and records: one field of 4 and
        // one record give 65 + 5 + 1 = 71 bytes.
        b += '\x1A';
        // Cutting comes last, so the header still describes the whole table while the bytes behind
        // it are gone.
        if (cutAt)
            b.truncate(*cutAt);
        return b;
    }
};

// What a step gives: its text, or the class name and message of what it raised, with the
// table's path as {FILE}.
QString Outcome(const std::function<QString()> &step, const QString &path) {
    // Turning exceptions into text lets a case expect a failure in the same way as a value.
    // Exceptions not derived from Rtl::Exception pass through to the test framework.
    try {
        return step();
    } catch (const Rtl::Exception &e) {
        // The path depends on where the fixture directory lies, so it is replaced before the
        // message is compared with a fixed text.
        QString m = e.Message();
        m.replace(path, QStringLiteral("{FILE}"));
        return e.ClassName() + QStringLiteral(": ") + m;
    }
}

// The cases fill this by position. One that needs a comma as separator must therefore spell out
// dates and logical as well, even when they keep their defaults.
struct TableCase {
    const char *what;
    QByteArray bytes;
    // Not reached when the constructor raises; the expected text is then that of the exception.
    std::function<QString(TDbfTable &)> read; // run on the opened table
    QString expected;                         // of the open, when it fails, else of read
    TDateFormat dates = dfDDMMYYYY;
    TLogicalType logical = ltTrueFalse;
    // This is the separator of the run-time library, not the decimal character given to the
    // table's constructor.
    QChar decimal = QLatin1Char('.');
};

QString Field(TDbfTable &t, qint64 record, int field) {
    return t.ReadAsString(record, field);
}

// Builds the file of each case, opens it and compares what the read gives.
void RunCases(const std::vector<TableCase> &cases) {
    // Lives until the last case is done, and the numbered names t1.dbf, t2.dbf and so on keep the
    // cases from sharing a file.
    const TestKit::FixtureDir dir;
    int n = 0;
    for (const TableCase &c : cases) {
        const QString path = dir.WriteBytes(QStringLiteral("t%1.dbf").arg(++n), c.bytes);
        // Set before the table is opened and put back after the read, so that one case cannot
        // change the number format of the next.
        Rtl::FormatSettings().DecimalSeparator = c.decimal;
        const QString got = Outcome(
            [&] {
                // The table is built inside the step so that errors of opening become text too. It
                // gets dcpPoint even in the cases that set a comma; their expected results show
                // that number texts follow the run-time separator.
                TDbfTable table(path, dcpPoint, c.logical, c.dates);
                return c.read(table);
            },
            path);
        Rtl::FormatSettings().DecimalSeparator = QLatin1Char('.');
        // A mismatch does not stop the loop, so the remaining cases still run, and the case's
        // description tells which one failed.
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// Returns the description rather than the bytes, so a test can spoil single header values before
// calling Build.
TableBytes OneField(const FieldSpec &f, const std::string &value) {
    TableBytes t;
    t.fields = {f};
    t.records = {value};
    return t;
}

// Needs nothing but a table that opened, which suits cases whose failure is expected from the
// constructor.
QString FieldsCount(TDbfTable &t) {
    return QString::number(t.FieldsCount());
}

} // namespace

// The failures expected here come from opening the table, before a record is read. They also fix
// the order of checks: a field with both a wrong length and wrong decimals is reported for its
// length.
TEST(DbfTable, HeaderChecksAndDescriptorErrors) {
    TableBytes withField = OneField({"NAME", 'C', 4}, "abcd");
    TableBytes noFields;
    noFields.fields = {};
    noFields.records = {};
    noFields.recordSize = 1;
    // Without fields Build gives 32 + 1 + 1 = 34 bytes, filled up with zeros to 65. Together with
    // the 64-byte case this marks the limit: 64 bytes are refused, 65 are opened.
    const QByteArray sixtyFive = noFields.Build().leftJustified(65, '\0', true);

    TableBytes memo = withField;
    memo.version = 0x83;
    TableBytes headerZeroEndsAtTerminator = withField;
    headerZeroEndsAtTerminator.headerSize = 0;
    // Ten records make the file 65 + 50 + 1 = 116 bytes long. A second descriptor at 64 to 95 can
    // thus be read in full, and it begins with the terminator 0x0D, which is no field name.
    headerZeroEndsAtTerminator.records = std::vector<std::string>(10, "abcd");
    TableBytes headerZeroEndsInFile = withField;
    headerZeroEndsInFile.headerSize = 0;
    // Without records the file ends after 66 bytes, so a second descriptor starting at 64 cannot
    // be read in full. The result is an I/O error instead of a name error.
    headerZeroEndsInFile.records = {};
    headerZeroEndsInFile.cutAt = 74;
    TableBytes headerBeyondFile = withField;
    // The size is 8257, and (8257 - 33) / 32 = 257, which is 1 modulo 256.
    headerBeyondFile.headerSize = quint16(65 + 256 * 32); // still one descriptor
    TableBytes twoNames;
    twoNames.fields = {{"A", 'C', 2}, {"A", 'N', 3}};
    twoNames.records = {"xx  1"};

    // Puts the field under test second, behind a valid one, so the checks must also work past the
    // first descriptor. The record is blank and has the right width, which leaves the descriptor
    // as the only thing that can be wrong.
    const auto descriptor = [](const FieldSpec &f) {
        TableBytes t;
        t.fields = {{"FIRST", 'C', 1}, f};
        t.records = {std::string(size_t(1 + f.length), ' ')};
        return t.Build();
    };
    const std::vector<TableCase> cases = {
        {"64 bytes", withField.Build().leftJustified(64, ' ', true), FieldsCount,
         QStringLiteral("EDbfInitError: {FILE} is not a dbf-file")},
        {"65 bytes, header size 33", sixtyFive, FieldsCount, QStringLiteral("0")},
        {"version 0x83", memo.Build(), FieldsCount,
         QStringLiteral("EDbfInitError: {FILE} is not a dBase file without Memo")},
        {"header size 0 reads on into the terminator", headerZeroEndsAtTerminator.Build(),
         FieldsCount, QStringLiteral("EDbfModifyError: Incorrect field name")},
        {"header size 0 reads on to the end of the file", headerZeroEndsInFile.Build(), FieldsCount,
         QStringLiteral("EDbfFileAccessError: I/O error")},
        {"header size beyond the file", headerBeyondFile.Build(), FieldsCount,
         QStringLiteral("EDbfFileAccessError: I/O error")},
        {"name starting with a digit", descriptor({"1AB", 'C', 3}), FieldsCount,
         QStringLiteral("EDbfModifyError: Incorrect field name")},
        {"name starting outside the name bytes", descriptor({"-AB", 'C', 3}), FieldsCount,
         QStringLiteral("EDbfModifyError: Incorrect field name")},
        {"memo type", descriptor({"MEMO", 'M', 10}), FieldsCount,
         QStringLiteral("EDbfModifyError: Incorrect field type")},
        {"lower-case type letter", descriptor({"LOWER", 'c', 3}), FieldsCount,
         QStringLiteral("EDbfModifyError: Incorrect field type")},
        {"the same name twice", twoNames.Build(), FieldsCount,
         QStringLiteral("EDbfModifyError: Field name already exists")},
        {"character of 255", descriptor({"WIDE", 'C', 255}), FieldsCount,
         QStringLiteral("EDbfModifyError: Incorrect field length")},
        {"date of 9 with decimals: length first", descriptor({"D", 'D', 9, 1}), FieldsCount,
         QStringLiteral("EDbfModifyError: Incorrect field length")},
        {"logical of 2", descriptor({"L", 'L', 2}), FieldsCount,
         QStringLiteral("EDbfModifyError: Incorrect field length")},
        {"numeric of 21", descriptor({"N", 'N', 21}), FieldsCount,
         QStringLiteral("EDbfModifyError: Incorrect field length")},
        {"numeric 5 with 4 decimals", descriptor({"N", 'N', 5, 4}), FieldsCount,
         QStringLiteral("EDbfModifyError: Incorrect field decimals")},
        {"float with 16 decimals", descriptor({"F", 'F', 20, 16}), FieldsCount,
         QStringLiteral("EDbfModifyError: Incorrect field decimals")},
        {"character with decimals", descriptor({"C", 'C', 4, 1}), FieldsCount,
         QStringLiteral("EDbfModifyError: Incorrect field decimals")},
        {"character of 0 and the name's tail ignored", descriptor({"EMPTY-X", 'C', 0}),
         [](TDbfTable &t) {
             // Field numbers start at 1, so 2 is the field under test. The name ends before the
             // "-", and the two lookups show that upper and lower case are told apart.
             return FieldsCount(t) + QLatin1Char(' ') + t.GetFieldParameters(2).dfFieldName +
                    (t.IsFieldExists(QStringLiteral("EMPTY")) ? " exists" : " missing") +
                    (t.IsFieldExists(QStringLiteral("empty")) ? " exists" : " missing");
         },
         QStringLiteral("2 EMPTY exists missing")},
    };
    RunCases(cases);
}

// One table of three records serves the whole list: the first holds well-formed values, the second
// blanks and a question mark, the third values that depend on the settings or cannot be read.
TEST(DbfTable, FieldValuesByType) {
    TableBytes t;
    t.fields = {{"NAME", 'C', 8}, {"SUM", 'N', 8, 2},   {"DAY", 'D', 8},
                {"OK", 'L', 1},   {"RATE", 'F', 10, 3}, {"NOTE", 'C', 6}};
    // Name with control bytes and blanks around; CP1251 "Тест".
    t.records = {std::string("\t\xD2\xE5\xF1\xF2  \x01") + "   12.50" + "20140731" + "y" +
                     "  1234.567" + "plain ",
                 std::string("        ") + "        " + "        " + "?" + "          " + "",
                 std::string("x       ") + "  12,50 " + "2014ab31" + "F" + "1.5E3     " + "z"};
    const QByteArray bytes = t.Build();
    // Captures record and field by value, because the returned function runs later, inside
    // RunCases, when the arguments of at are gone.
    const auto at = [](qint64 r, int f) {
        return [r, f](TDbfTable &table) { return Field(table, r, f); };
    };
    // Read errors quote the field untrimmed, hence the extra blanks in the expected texts.
    // "20140731" read day first would be day 20 of month 14, so it is refused. ValueNumeric shows
    // as 1234.57 because QString::number gives six significant digits by default.
    const std::vector<TableCase> cases = {
        {"character trimmed of control bytes", bytes, at(1, 1), QStringLiteral("Тест")},
        {"numeric under \".\"", bytes, at(1, 2), QStringLiteral("12.5")},
        {"numeric under \",\"", bytes, at(1, 2),
         QStringLiteral("EDbfReadError:    12.50 is not a valid floating point value"), dfDDMMYYYY,
         ltTrueFalse, QLatin1Char(',')},
        {"numeric written with \",\" under \",\"", bytes, at(3, 2), QStringLiteral("12,5"),
         dfDDMMYYYY, ltTrueFalse, QLatin1Char(',')},
        {"numeric written with \",\" under \".\"", bytes, at(3, 2),
         QStringLiteral("EDbfReadError:   12,50  is not a valid floating point value")},
        {"date year first", bytes, at(1, 3), QStringLiteral("31.07.2014"), dfYYYYMMDD},
        {"date read day first", bytes, at(1, 3),
         QStringLiteral("EDbfReadError: 20140731 is not a valid date")},
        {"date not a number", bytes, at(3, 3),
         QStringLiteral("EDbfReadError: 2014ab31 is not a valid date"), dfYYYYMMDD},
        {"date of eight blanks", bytes,
         [](TDbfTable &table) {
             // The closing bar makes an empty text visible: "NULL |" means that the field is null
             // and that its text has no characters.
             return (table.GetField(2, 3).IsNull ? QStringLiteral("NULL ") : QString()) +
                    Field(table, 2, 3) + QLatin1Char('|');
         },
         QStringLiteral("NULL |")},
        {"numeric of blanks", bytes,
         [](TDbfTable &table) {
             return (table.GetField(2, 2).IsNull ? QStringLiteral("NULL ") : QString()) +
                    Field(table, 2, 2) + QLatin1Char('|');
         },
         QStringLiteral("NULL |")},
        {"logical y under yes/no", bytes, at(1, 4), QStringLiteral("yes"), dfDDMMYYYY, ltYesNo},
        {"logical y under true/false", bytes, at(1, 4), QStringLiteral("true")},
        {"logical F under yes/no", bytes, at(3, 4), QStringLiteral("no"), dfDDMMYYYY, ltYesNo},
        {"logical question mark", bytes, at(2, 4),
         QStringLiteral("EDbfReadError: ? is not a valid logical value")},
        {"float", bytes, at(1, 5), QStringLiteral("1234.567")},
        {"float with exponent", bytes, at(3, 5), QStringLiteral("1500")},
        {"float delivers ValueNumeric", bytes,
         [](TDbfTable &table) { return QString::number(table.GetField(1, 5).ValueNumeric); },
         QStringLiteral("1234.57")},
        {"last field", bytes, at(1, 6), QStringLiteral("plain")},
        {"ReadCharacter of a numeric field", bytes,
         [](TDbfTable &table) { return table.ReadCharacter(1, 2); },
         QStringLiteral("EDbfTypeError: Field 2 is not Character")},
        {"ReadCharacter of a character field", bytes,
         [](TDbfTable &table) { return table.ReadCharacter(3, 6); }, QStringLiteral("z")},
        {"record 0", bytes, at(0, 1), QStringLiteral("EDbfSeekError: Invalid record number (0)")},
        {"record count + 1", bytes, at(4, 1),
         QStringLiteral("EDbfSeekError: Invalid record number (4)")},
        {"record out of range before field out of range", bytes, at(4, 9),
         QStringLiteral("EDbfSeekError: Invalid record number (4)")},
        {"field 0", bytes, at(1, 0), QStringLiteral("EDbfFieldError: Invalid field number (0)")},
        {"field count + 1", bytes, at(1, 7),
         QStringLiteral("EDbfFieldError: Invalid field number (7)")},
        {"a read error leaves the table readable", bytes,
         [](TDbfTable &table) {
             // The logical "?" of record 2 raises EDbfReadError. Swallowing it here lets the same
             // table object go on to the reads below.
             try {
                 Field(table, 2, 4);
             } catch (const EDbfReadError &) {
             }
             // Reads a later and then an earlier record, so the result does not rest on reading
             // forwards.
             return Field(table, 3, 1) + Field(table, 1, 6);
         },
         QStringLiteral("xplain")},
    };
    RunCases(cases);
}

// The type check has to depend on the field asked for: the two fields before it are Character, but
// number 3 is numeric and must be refused.
TEST(DbfTable, ReadsTheThirdFieldAsCharacterOnlyWhenItIsOne) {
    TableBytes t;
    t.fields = {{"A", 'C', 2}, {"B", 'C', 2}, {"SUM", 'N', 5, 2}};
    t.records = {"aabb 1.25"};
    RunCases(
        {{"field 3 numeric", t.Build(), [](TDbfTable &table) { return table.ReadCharacter(1, 3); },
          QStringLiteral("EDbfTypeError: Field 3 is not Character")}});
}

TEST(DbfTable, CutAndInconsistentFilesFailWithoutReadingOutside) {
    TableBytes cut;
    cut.fields = {{"N", 'C', 4}};
    cut.records = {"one", "two", "three"};
    // Records take 5 bytes from offset 65, so the third covers 75 to 79 and the file ends after 78
    // bytes, in the middle of it.
    cut.cutAt = 32 + 32 + 1 + 5 * 2 + 3; // the third record is cut short
    TableBytes flagged = cut;
    flagged.cutAt.reset();
    // An asterisk in the flag byte marks a dBase record as deleted.
    flagged.flag = '*';
    TableBytes wide;
    wide.fields = {{"A", 'C', 3}, {"B", 'C', 3}};
    wide.records = {"aaabbb"};
    // The fields need 1 + 3 + 3 = 7 bytes, so field B would reach into the next record. The table
    // is refused on opening, not on reading.
    wide.recordSize = 6; // the flag byte and 6 field bytes do not fit
    TableBytes huge;
    huge.fields = {{"A", 'C', 200}};
    huge.records = {"x"};
    // The 200 bytes of field A are in the file, yet the read must fail because a record of 65535
    // bytes is not there as a whole. The count is beyond a signed 32-bit number, and count times
    // size is about 2.6e14 bytes, far beyond 32 bits.
    huge.recordSize = 65535;
    huge.count = 4000000000u;
    TableBytes noDate = OneField({"A", 'C', 2}, "ab");
    // Month 0 and day 0 form no date; the table must still open and then gives the current day.
    noDate.year = noDate.month = noDate.day = 0;
    const QByteArray dated = OneField({"A", 'C', 2}, "ab").Build();

    const std::vector<TableCase> cases = {
        {"records before the cut are read", cut.Build(),
         [](TDbfTable &table) {
             // The count comes from the header and stays 3 although the third record is
             // incomplete; the damage shows when that record is read.
             return QString::number(table.RecordsCount()) + QLatin1Char(' ') + Field(table, 1, 1) +
                    Field(table, 2, 1);
         },
         QStringLiteral("3 onetwo")},
        {"the cut record", cut.Build(), [](TDbfTable &table) { return Field(table, 3, 1); },
         QStringLiteral("EDbfReadError: Record 3 lies beyond the end of the file")},
        {"deleted records are read like any other", flagged.Build(),
         [](TDbfTable &table) { return Field(table, 3, 1); }, QStringLiteral("thre")},
        {"fields wider than the record", wide.Build(), FieldsCount,
         QStringLiteral("EDbfModifyError: Incorrect field length")},
        {"a record of 65535 bytes among 4 billion", huge.Build(),
         [](TDbfTable &table) { return Field(table, 1, 1); },
         QStringLiteral("EDbfReadError: Record 1 lies beyond the end of the file")},
        {"a last-update date that does not convert", noDate.Build(),
         [](TDbfTable &table) {
             return Field(table, 1, 1) +
                    (table.LastUpdated() == Rtl::Date() ? " today" : " another day");
         },
         QStringLiteral("ab today")},
        {"the last-update date", dated,
         [](TDbfTable &table) {
             // The year byte is taken as it stands: 114 gives the year 0114, with no 1900 added.
             return Rtl::FormatDateTime(QStringLiteral("dd.mm.yyyy"), table.LastUpdated());
         },
         QStringLiteral("10.07.0114")},
    };
    RunCases(cases);
}

// A missing file is not an error: it gives an empty table that can be modified, while an existing
// file gives one that cannot. A path without a directory, without a file name or without either is
// refused at once.
TEST(DbfTable, PathsAndMissingFiles) {
    const TestKit::FixtureDir dir;
    const QString missing = dir.Path(QStringLiteral("missing.dbf"));
    TDbfTable table(missing, dcpComma, ltTrueFalse, dfYYYYMMDD);
    EXPECT_EQ(table.RecordsCount(), 0u);
    EXPECT_EQ(table.FieldsCount(), 0);
    EXPECT_TRUE(table.IsCanModify());
    EXPECT_EQ(table.DbfPath(), missing);
    EXPECT_EQ(table.DecimalChar(), QLatin1Char(','));
    // With no records even number 1 is out of range, and the record is checked before the field.
    EXPECT_EQ(Outcome([&] { return table.ReadAsString(1, 1); }, missing),
              QStringLiteral("EDbfSeekError: Invalid record number (1)"));

    // Outcome gets "{none}" as the path, a text the message does not contain, so the bad path
    // stays in the message and can be compared as it was given.
    for (const char *bad : {"table.dbf", "/tmp/", ""})
        EXPECT_EQ(Outcome(
                      [&] {
                          TDbfTable t(QString::fromLatin1(bad), dcpPoint, ltTrueFalse, dfYYYYMMDD);
                          return QString();
                      },
                      QStringLiteral("{none}")),
                  QStringLiteral("EDbfInitError: \"%1\" is not a valid path").arg(bad))
            << bad;

    const QString opened =
        dir.WriteBytes(QStringLiteral("ok.dbf"), OneField({"A", 'C', 2}, "ab").Build());
    TDbfTable existing(opened, dcpPoint, ltTrueFalse, dfYYYYMMDD);
    EXPECT_FALSE(existing.IsCanModify());
    // 32 bytes of header, 32 for one descriptor and 1 for the terminator make 65; the flag byte
    // and a field of 2 make a record of 3.
    EXPECT_EQ(existing.HeaderSize(), 65);
    EXPECT_EQ(existing.RecordSize(), 3);
}

// Numbers written as plain decimals are read and given without the run-time library's texts:
// value and text must be what its conversions give all the same, under either separator.
TEST(DbfTable, NumberTextsEqualTheGeneralTextOfTheirValue) {
    // The fixed texts sit where two ways of reading could part: 15 against 16 digits, very small
    // fractions, a negative zero, no digit before or after the point, leading zeros, blanks and
    // exponents.
    std::vector<std::string> texts = {"0.0001",
                                      "0.00001",
                                      "-0.0012",
                                      "999999999999999",
                                      "1000000000000000",
                                      "-0.00",
                                      "+5",
                                      ".5",
                                      "5.",
                                      "000123.4500",
                                      "1200",
                                      "0",
                                      "  -7.25  ",
                                      "123456789012345.6",
                                      "12345678901234.5",
                                      "0.000123456789012",
                                      "99999999999999.99",
                                      "1e5",
                                      "1.5E-3"};
    // A fixed seed gives the same 3000 texts in each run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    // The low bits of such a generator repeat after a short period, so the lowest eight are
    // dropped before the remainders are taken.
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int i = 0; i < 3000; ++i) {
        std::string t = next() % 4 == 0 ? "-" : "";
        // The longest text has a sign, 11 digits, a point and 7 digits, which is 20 characters and
        // just fills the field. Raising either limit needs a wider field.
        const int whole = int(next() % 12), fraction = int(next() % 8);
        // The first digit is forced to 0 about half of the time, which adds numbers with leading
        // zeros.
        for (int k = 0; k < whole; ++k)
            t += char('0' + (k == 0 && next() % 2 ? 0 : next() % 10));
        // A text without whole digits gets a point and at least one digit, so that it is still a
        // number, as in ".7".
        if (fraction > 0 || whole == 0) {
            t += '.';
            for (int k = 0; k < std::max(fraction, 1); ++k)
                t += char('0' + next() % 10);
        }
        texts.push_back(t);
    }
    for (const char separator : {'.', ','}) {
        TableBytes table;
        table.fields = {{"N", 'N', 20, 0}};
        // Works on a copy, because texts must keep its points for the second separator.
        for (std::string t : texts) {
            for (char &c : t)
                if (c == '.')
                    c = separator;
            table.records.push_back(std::string(20 - std::min<size_t>(t.size(), 20), ' ') + t);
        }
        const TestKit::FixtureDir dir;
        const QString path = dir.WriteBytes(QStringLiteral("n.dbf"), table.Build());
        Rtl::FormatSettings().DecimalSeparator = QLatin1Char(separator);
        TDbfTable t(path, dcpPoint, ltTrueFalse, dfDDMMYYYY);
        for (qint64 r = 1; r <= qint64(texts.size()); ++r) {
            // Record numbers start at 1, the vector at 0. The padded text is used, so the
            // library's conversion sees the same blanks as the table.
            const std::string &raw = table.records[size_t(r - 1)];
            double value = 0;
            ASSERT_TRUE(Rtl::TryStrToFloat(QString::fromStdString(raw), value)) << raw;
            // Compares the doubles exactly; a difference in the last bit counts as a failure.
            ASSERT_EQ(t.GetField(r, 1).ValueNumeric, value) << raw;
            ASSERT_EQ(t.ReadAsString(r, 1), Rtl::FloatToStr(value))
                << texts[size_t(r - 1)] << " under " << separator;
        }
        Rtl::FormatSettings().DecimalSeparator = QLatin1Char('.');
    }
}

// The readings in place of the call tables give what the text routines give: Character fields
// as plain and DOS Cyrillic texts (null or empty, trimmed, Cyrillic, "Ё"/"ё", zero and control
// bytes inside), dates, and plain amounts as money; what they refuse goes to the routines.
TEST(DbfTable, InPlaceReadingsAreTheTextRoutines) {
    namespace L = Korimo::Loaders::Other::DbfLoading;
    struct Row {
        std::string text, date, amount;
    };
    // A text has at most 12 bytes and an amount at most 16, or the padding below would get a
    // negative length. The text with a zero byte inside is given with its length, since it would
    // otherwise end there. Dates include a real and a false 29 February, month 13 and a missing
    // digit.
    const std::vector<Row> rows = {
        {"", "20140710", "      12.34"},
        {"   ", "20140229", "       0.00"},
        {"\x9F\xAB\xA0\xAD", "20120229", "          .5"},
        {" \xF0\xF1 \xB3x ", "00000000", "          5."},
        {std::string("a\0\xA0\xF1", 4), "2014071 ", "       -1.50"},
        {"\t\x01q\x98\x7F\x1F", "        ", "  1.23456"},
        {"\xFF\xFE\x80\x81", "99991231", "12345678901.2345"},
        {"x", "00010101", "123456789012.345"},
        {std::string(12, 'z'), "2014x710", "  1,5"},
        {"\xF0\xE0\xEF\xF1", "20141301", "0.0001"},
    };
    TableBytes table;
    table.fields = {{"T", 'C', 12}, {"D", 'D', 8}, {"N", 'N', 16, 4}};
    for (const Row &r : rows)
        table.records.push_back(r.text + std::string(12 - r.text.size(), ' ') + r.date +
                                std::string(16 - r.amount.size(), ' ') + r.amount);
    const TestKit::FixtureDir dir;
    const QString path = dir.WriteBytes(QStringLiteral("calls.dbf"), table.Build());
    TDbfTable t(path, dcpPoint, ltTrueFalse, dfYYYYMMDD);
    // Carried from field to field and from row to row, so anything left over from an earlier,
    // longer text would show up in a later comparison.
    QString kept = QStringLiteral("room of an earlier field");
    int plain = 0;
    for (qint64 r = 1; r <= qint64(rows.size()); ++r) {
        for (const bool dos : {false, true}) {
            // A kept text that another holds too gets a room of its own.
            const QString other = r % 2 ? kept : QString();
            // Nothing reads other, but while it lives it shares the data of kept on odd rows, so
            // the write meets a shared string there and an unshared one on even rows. Dropping it
            // as unused would lose the shared half.
            L::CharacterInto(t, r, 1, dos, kept);
            const QString expected = dos ? L::CyrillicField(t, r, 1) : L::PlainField(t, r, 1);
            EXPECT_EQ(kept, expected) << r << " " << dos;
            // Null and empty strings compare equal in Qt, so the difference between them needs a
            // check of its own.
            EXPECT_EQ(kept.isNull(), expected.isNull()) << r << " " << dos;
        }
        // The general reading goes through Outcome as well, so for a bad date DateInto must raise
        // the same class and message, not just fail.
        const QString date = Outcome([&] { return L::PlainField(t, r, 2); }, path);
        EXPECT_EQ(Outcome(
                      [&] {
                          L::DateInto(t, r, 2, kept);
                          return kept;
                      },
                      path),
                  date)
            << r;
        Rtl::Currency money;
        // A false result means that the amount was refused and is left to the text routines; such
        // rows are not compared here.
        if (L::PlainMoney(t.FieldView(r, 3), money)) {
            ++plain;
            EXPECT_EQ(money,
                      Korimo::Classes::Common::CommonMethods::MyStrToFloat(L::PlainField(t, r, 3)))
                << r;
        }
    }
    // Without this the test would also pass if PlainMoney refused everything.
    EXPECT_GE(plain, 4);
}

// The Sovintel reader's minutes, amounts and call times read in place are those of the field
// texts: seconds truncated from the minutes read as a number, money as the text reads.
TEST(DbfTable, SovintelFieldsReadInPlaceAreThoseOfTheTexts) {
    // Pairs of minutes and cost. The longest, "99999.99" and "1234567.89", fill their fields of 8
    // and 10 bytes completely, so no blank separates them from the neighbouring field.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"0.05", "0.05"},  {"0.10", "1234567.89"}, {"0.15", "0.00"},    {"1.15", ".5"},
        {"2.35", "5."},    {"0.01", "00012.30"},   {"123.45", "0.10"},  {"0.99", "7"},
        {"99999.99", "1"}, {"00012.30", "9.99"},   {"1.5", "0.01"},     {"7", "12.3"},
        {".25", "99.9"},   {"3.", "0.07"},         {"00000.00", "0.70"}};
    TableBytes table;
    table.fields = {{"CDATE", 'D', 8},    {"ID", 'N', 6},         {"PHONE", 'C', 14},
                    {"ABONENT", 'C', 15}, {"COST", 'N', 10, 2},   {"ZONE", 'C', 20},
                    {"CTIME", 'C', 6},    {"MINUTES", 'N', 8, 2}, {"KIND", 'C', 5},
                    {"COUNTRY", 'C', 15}, {"TARIFF", 'N', 5, 1},  {"CODE", 'C', 5},
                    {"CITY", 'C', 15}};
    // The value must not be longer than n: the difference is unsigned and would wrap to a huge
    // length. The same holds for left.
    const auto right = [](const std::string &v, size_t n) {
        return std::string(n - v.size(), ' ') + v;
    };
    const auto left = [](const std::string &v, size_t n) {
        return v + std::string(n - v.size(), ' ');
    };
    // The pieces must follow the order and widths of the fields above; a change in one place needs
    // the same change in the other.
    for (const auto &[minutes, cost] : values)
        table.records.push_back("20140710" + right("1", 6) + left("4951234567", 14) +
                                left("74951112233", 15) + right(cost, 10) + left("Z", 20) +
                                "101112" + right(minutes, 8) + left("x", 5) + left("RUSSIA", 15) +
                                right("1.5", 5) + left("c", 5) + left("MOSCOW", 15));
    const TestKit::FixtureDir dir;
    const QString path = dir.WriteBytes(QStringLiteral("sovintel.dbf"), table.Build());
    Korimo::Loaders::Other::Sovintel_DBF::TLoader reader;
    TestKit::RecordingReceiver rx;
    // Attached before loading, so that it receives the records as the reader delivers them.
    rx.Attach(reader);
    reader.LoadDetail(path);
    const QList<Korimo::Types::TCallRec> records = rx.Records();
    // Stops the test on a wrong count, because the loop uses one index for both lists.
    ASSERT_EQ(records.size(), qsizetype(values.size()));
    // The expected values are converted from texts with a point, so the separator must be a point
    // here.
    Rtl::FormatSettings().DecimalSeparator = QLatin1Char('.');
    for (qsizetype k = 0; k < records.size(); ++k) {
        const auto &[minutes, cost] = values[size_t(k)];
        // The product is cut, not rounded: 0.01 minutes give 0.6 and count as 0 seconds, 0.99 give
        // 59.4 and count as 59.
        const double seconds = Rtl::StrToFloat(QString::fromStdString(minutes)) * 60;
        EXPECT_EQ(records[k].Duration, quint32(std::trunc(seconds))) << minutes;
        EXPECT_EQ(records[k].Cost, Korimo::Classes::Common::CommonMethods::MyStrToFloat(
                                       QString::fromStdString(cost).trimmed()))
            << cost;
        // The date field and the time field are joined without a separator: "20140710" and
        // "101112".
        EXPECT_EQ(records[k].CallDateTime, QStringLiteral("20140710101112"));
        // Built from COUNTRY and CITY without their padding blanks; the "Z" in the field ZONE does
        // not appear in it.
        EXPECT_EQ(records[k].ZoneVTK, QStringLiteral("RUSSIA-MOSCOW"));
    }
}
