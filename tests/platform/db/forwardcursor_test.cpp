// The forward cursor: the SQLite handle path and the QtSql path read the same rows alike.

#include "platform/db/connection.h"
#include "platform/db/dberror.h"
#include "platform/db/forwardcursor.h"
#include "platform/rtl/exception.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Platform;

namespace {

using TPath = TForwardCursor::TPath;

// The parameter is the read path, so each test body runs once per path with the same expected
// values; a row that the two paths read differently fails under one of the two names.
class ForwardCursorTest : public ::testing::TestWithParam<TPath> {
protected:
    // A fresh database is built for each test, which lets tests add tables or delete rows without
    // affecting one another. The directory check is fatal because the connection has nowhere to
    // put its file without it.
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Conn = std::make_unique<TADOConnection>(QStringLiteral("cursortest"));
        Conn->SetDatabaseFile(Dir.filePath(QStringLiteral("c.sqlite")), true);
        // Column v holds a value of each storage class, as old and foreign files may.
        Conn->ExecuteScript(
            QStringLiteral("create table t (k integer primary key, v, Name text collate nocase);"
                           "insert into t values (1, 42, 'a');"
                           "insert into t values (2, 12.34565, 'b');"
                           "insert into t values (3, ' 17 ', 'c');"
                           "insert into t values (4, NULL, 'd');"
                           "insert into t values (5, 'abc', 'e');"
                           "insert into t values (6, '2.5', 'f');"
                           "insert into t values (7, -3.99999, 'g')"));
        // Row 8 is bound rather than written in the script. Its text mixes Cyrillic with a
        // character outside the 16-bit range, which takes two QString units and four UTF-8 bytes.
        Conn->Execute(QStringLiteral("insert into t values (8, ?, 'h')"),
                      {QStringLiteral("Исходящий ") + QString::fromUcs4(U"\U0001F600")});
    }
    // The cursor gets a plain pointer to the connection, so it has to be freed before Conn closes
    // or goes away. In the tests this follows from holding it in a local variable or a temporary.
    std::unique_ptr<TForwardCursor> Open(const QString &sql, const QVariantList &values = {}) {
        return std::make_unique<TForwardCursor>(Conn.get(), sql, values, GetParam());
    }
    // The cursor on the row of key k.
    std::unique_ptr<TForwardCursor> Row(int k) {
        // The check is EXPECT because a fatal assertion cannot be used in a function that returns
        // a value; the cursor is returned even if the row is absent.
        auto c = Open(QStringLiteral("select v from t where k=?"), {k});
        EXPECT_FALSE(c->Eof());
        return c;
    }

    // Declared before Conn so that it is destroyed after it: members go in reverse order, and the
    // directory can be removed only once the connection no longer uses the file in it.
    QTemporaryDir Dir;
    std::unique_ptr<TADOConnection> Conn;
};

TEST_P(ForwardCursorTest, TakesThePathAskedFor) {
    // Without this check, a cursor that ended up on the other path would still pass the rest of
    // the suite, and one path would go untested.
    EXPECT_EQ(Open(QStringLiteral("select 1"))->IsNative(), GetParam() == TPath::Native);
}

TEST_P(ForwardCursorTest, TypedReadsOfEveryStorageClass) {
    struct Case {
        int k;
        QString text;
        bool null;
        qint64 int64; // 0 with convertError: raises
        double real;  // likewise
        // Money scaled by 10000: 42 gives 420000. The value is rounded, not cut: -3.99999 scales
        // to -39999.9 and reads as -40000, while 12.34565 scales to 123456.5 and is expected as
        // 123456.
        qint64 moneyRaw;
        bool convertError;
    };
    // Must stay the same text as the one SetUp binds for row 8.
    const QString unicode = QStringLiteral("Исходящий ") + QString::fromUcs4(U"\U0001F600");
    // Int64 drops the fraction of a stored float towards zero (-3.99999 gives -3), yet raises on
    // the text '2.5', which Float and Money accept. Spaces around a number in text are ignored,
    // and NULL reads as zero. Rows 5 and 8 hold no number and are checked after the loop.
    const QList<Case> cases = {
        {1, QStringLiteral("42"), false, 42, 42.0, 420000, false},
        {2, QStringLiteral("12.34565"), false, 12, 12.34565, 123456, false},
        {3, QStringLiteral(" 17 "), false, 17, 17.0, 170000, false},
        {4, QString(), true, 0, 0.0, 0, false},
        {6, QStringLiteral("2.5"), false, 0, 2.5, 25000, true},
        {7, QStringLiteral("-3.99999"), false, -3, -3.99999, -40000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.k);
        auto r = Row(c.k);
        EXPECT_EQ(r->Text(0), c.text);
        EXPECT_TRUE(r->IsText(0, c.text));
        // One extra character must break the match, so a comparison by prefix would fail here. For
        // the NULL row this compares with "x", while the line before it matches NULL with a null
        // string.
        EXPECT_FALSE(r->IsText(0, c.text + QLatin1Char('x')));
        EXPECT_EQ(r->IsNull(0), c.null);
        if (c.convertError)
            EXPECT_THROW(r->Int64(0), Rtl::EConvertError);
        else
            EXPECT_EQ(r->Int64(0), c.int64);
        EXPECT_DOUBLE_EQ(r->Float(0), c.real);
        EXPECT_EQ(r->Money(0).Raw(), c.moneyRaw);
    }
    auto text = Row(5);
    // Text without a number raises in all three numeric reads, unlike NULL, which gives zero.
    EXPECT_THROW(text->Int64(0), Rtl::EConvertError);
    EXPECT_THROW(text->Float(0), Rtl::EConvertError);
    EXPECT_THROW(text->Money(0), Rtl::EConvertError);
    auto wide = Row(8);
    EXPECT_EQ(wide->Text(0), unicode);
    EXPECT_TRUE(wide->IsText(0, unicode));
    // The compared text is cached: a different one after it is compared anew.
    EXPECT_FALSE(wide->IsText(0, unicode.left(unicode.size() - 1)));
    // Going back to the full text shows that the cached comparison text is replaced in both
    // directions, from long to short and from short to long.
    EXPECT_TRUE(wide->IsText(0, unicode));
}

TEST_P(ForwardCursorTest, WalksForwardWithBoundValuesAndReadsNullPastTheEnd) {
    // Keys above 5 are 6, 7 and 8, and the second bound value removes 7, whose name is 'g'. Both
    // values must therefore be bound, and in the order of their marks.
    auto c = Open(QStringLiteral("select k, Name as \"Label\" from t where k>? and Name<>? "
                                 "order by k"),
                  {5, QStringLiteral("g")});
    ASSERT_EQ(c->ColumnCount(), 2);
    EXPECT_EQ(c->ColumnName(1), QStringLiteral("Label"));
    // Columns are found by their alias and regardless of letter case; an unknown name gives -1
    // instead of an error.
    EXPECT_EQ(c->ColumnIndex(QStringLiteral("LABEL")), 1);
    EXPECT_EQ(c->ColumnIndex(QStringLiteral("k")), 0);
    EXPECT_EQ(c->ColumnIndex(QStringLiteral("missing")), -1);
    QStringList seen;
    // A new cursor already stands on its first row, so the loop tests Eof before the first Next.
    // Calling Next first would lose row 6.
    for (; !c->Eof(); c->Next())
        seen << QString::number(c->Int64(0)) + c->Text(1);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("6f"), QStringLiteral("8h")}));
    // Moving on past the end is allowed and changes nothing: Eof stays true and reads act as on a
    // NULL, giving a null text or zero.
    c->Next();
    EXPECT_TRUE(c->Eof());
    EXPECT_TRUE(c->IsNull(0));
    EXPECT_EQ(c->Text(1), QString());
    EXPECT_TRUE(c->IsText(1, QString()));
    EXPECT_EQ(c->Int64(0), 0);
    EXPECT_EQ(c->Money(0).Raw(), 0);

    auto none = Open(QStringLiteral("select k from t where k<0"));
    // An empty result is at its end at once but still knows its columns.
    EXPECT_TRUE(none->Eof());
    EXPECT_EQ(none->ColumnCount(), 1);
    // A NULL bound value matches nothing; integers and floats bind as numbers.
    EXPECT_TRUE(Open(QStringLiteral("select k from t where v=?"), {QVariant()})->Eof());
    // Column v has no declared type, so SQLite converts neither side of the comparison: 42 bound
    // as the text '42' would not equal the stored integer, and no row would come back.
    EXPECT_EQ(Open(QStringLiteral("select k from t where v=?"), {42})->Int64(0), 1);
    EXPECT_EQ(Open(QStringLiteral("select k from t where v=?"), {12.34565})->Int64(0), 2);
}

TEST_P(ForwardCursorTest, ErrorsAndTheCommandHook) {
    QStringList commands;
    Conn->SetCommandHook([&](const QString &sql) { commands << sql; });
    try {
        // The error comes out of the constructor, so the statement is already prepared there and
        // not at the first read.
        Open(QStringLiteral("select nothing from nowhere"));
        FAIL() << "no error";
    } catch (const EDbError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("nowhere"))) << e.Message().toStdString();
    }
    // A statement that failed to open is not reported to the hook.
    EXPECT_TRUE(commands.isEmpty());
    const QString sql = QStringLiteral("select k from t");
    {
        // The cursor is freed while still on the first of eight rows, so the write and the close
        // below follow a read that was never run to its end.
        auto c = Open(sql);
        EXPECT_FALSE(c->Eof());
    }
    // Checked before the delete, so the list holds only what opening and reading the cursor
    // reported: its SQL, once.
    EXPECT_EQ(commands, QStringList{sql});
    // Freed cursors leave the connection usable for writing and closing.
    Conn->Execute(QStringLiteral("delete from t where k=1"));
    Conn->Close();
}

// The instantiation covers the whole fixture, including the tests defined further down. The lambda
// gives the runs readable names in place of index numbers.
INSTANTIATE_TEST_SUITE_P(Paths, ForwardCursorTest, ::testing::Values(TPath::Native, TPath::QtSql),
                         [](const ::testing::TestParamInfo<TPath> &i) {
                             return i.param == TPath::Native ? std::string("Native")
                                                             : std::string("QtSql");
                         });

} // namespace

// Texts repeated from row to row, among others and between NULLs and empty texts, read as
// they are stored, on both paths alike.
TEST_P(ForwardCursorTest, RepeatedTextsReadAsStored) {
    Conn->Execute(QStringLiteral("create table r (k integer primary key, v)"));
    QStringList values;
    for (int i = 0; i < 60; ++i) {
        // The order of the conditions decides: 35 divides by both 7 and 5 and becomes NULL.
        // Elsewhere 5 gives an empty text, 3 the Cyrillic one, and 2 and 11 both give "v2", so
        // repeats come at uneven distances.
        const QString v = i % 7 == 0   ? QString()
                          : i % 5 == 0 ? QStringLiteral("")
                          : i % 3 == 0 ? QStringLiteral("Исходящий")
                                       : QStringLiteral("v%1").arg(i % 9);
        values << v;
        // A null string is bound as an empty QVariant and stored as NULL, while an empty one is
        // stored as ''. The table needs both for the null check below.
        Conn->Execute(QStringLiteral("insert into r values (?, ?)"),
                      {i, v.isNull() ? QVariant() : QVariant(v)});
    }
    auto c = Open(QStringLiteral("select v from r order by k"));
    for (int i = 0; i < values.size(); ++i, c->Next()) {
        ASSERT_FALSE(c->Eof());
        SCOPED_TRACE(i);
        EXPECT_EQ(c->Text(0), values[i]);
        EXPECT_EQ(c->Text(0).isEmpty(), values[i].isEmpty());
        // QString treats null and empty as equal, so the text comparison above cannot tell NULL
        // from ''; this line does.
        EXPECT_EQ(c->IsNull(0), values[i].isNull());
    }
    // The loop runs by the count of inserted values, so surplus rows would show only here.
    EXPECT_TRUE(c->Eof());
}

// Stored bytes become the string QString::fromUtf8 makes of them, ASCII or not, valid or not.
TEST(ForwardCursorUtf8, TextOfBytesIsTheDecodersText) {
    const QByteArray ascii64(64, 'x');
    // The lengths 64, 65 and 66 cover a long ASCII run, the same with one more byte, and the same
    // with a two-byte letter at its end. The explicit length 3 keeps the zero byte inside "a\0b".
    const QList<QByteArray> cases = {
        QByteArray(""),
        QByteArray("a"),
        QByteArray("9161234567"),
        QByteArray("20260501120000"),
        QByteArray("  CALL "),
        QByteArray("a\0b", 3),
        QStringLiteral("Исходящий вызов").toUtf8(),
        QStringLiteral("Ёё").toUtf8(),
        QStringLiteral("LOCALЁ").toUtf8(),
        QStringLiteral("Ёж LOCAL").toUtf8(),
        QString::fromUcs4(U"SMS \U0001F600").toUtf8(),
        QByteArray("abc\xd0"), // cut in a character
        QByteArray("\xff\xfe"
                   "ab"), // no UTF-8 at all
        QByteArray("ab\x80"),
        ascii64,
        ascii64 + 'y',
        ascii64 + "\xd0\x81",
    };
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        // Qt's own decoder sets the expected result, including the replacement characters for
        // broken input. Passing the size keeps a zero byte from ending the text early.
        const QString expected = QString::fromUtf8(bytes.constData(), bytes.size());
        const QString text = TForwardCursor::Utf8Text(bytes.constData(), int(bytes.size()));
        EXPECT_EQ(text, expected);
        EXPECT_EQ(text.size(), expected.size());
        // Zero bytes must give an empty string that is not null, since null is how a database NULL
        // reads.
        EXPECT_EQ(text.isNull(), expected.isNull());
    }
}

// A column whose texts keep differing, then repeat (and NULL, empty and non-ASCII ones among
// them), reads every text as stored however long it went without a repeat.
TEST_P(ForwardCursorTest, TextsAfterALongRunOfDifferentOnesReadAsStored) {
    Conn->Execute(QStringLiteral("create table d (k integer primary key, v)"));
    QStringList values;
    // One transaction around the 3000 inserts; otherwise SQLite would commit each of them to the
    // file separately, which is far slower.
    Conn->Execute(QStringLiteral("begin"));
    for (int i = 0; i < 3000; ++i) {
        // Below 1500 the texts differ by their number, as 12 gives "2026050000012", broken only by
        // NULL at 7, 507 and so on and '' at 9, 509 and so on. From 1500 they cycle through two
        // words and "v0" or "v1". The two words differ only in the case of one letter and have
        // equal byte lengths, so neither length nor caseless comparison can tell them apart.
        const QString v = i % 500 == 7   ? QString()
                          : i % 500 == 9 ? QStringLiteral("")
                          : i < 1500   ? QStringLiteral("2026050%1").arg(i, 6, 10, QLatin1Char('0'))
                          : i % 3 == 0 ? QStringLiteral("Ёлка")
                          : i % 3 == 1 ? QStringLiteral("ёлка")
                                       : QStringLiteral("v%1").arg(i % 2);
        values << v;
        Conn->Execute(QStringLiteral("insert into d values (?, ?)"),
                      {i, v.isNull() ? QVariant() : QVariant(v)});
    }
    Conn->Execute(QStringLiteral("commit"));
    auto c = Open(QStringLiteral("select v from d order by k"));
    for (int i = 0; i < values.size(); ++i, c->Next()) {
        ASSERT_FALSE(c->Eof());
        // Fatal, unlike in the shorter test above, so one wrong row ends the run instead of
        // printing thousands of failures.
        ASSERT_EQ(c->Text(0), values[i]) << i;
        ASSERT_EQ(c->IsNull(0), values[i].isNull()) << i;
    }
    EXPECT_TRUE(c->Eof());
}
