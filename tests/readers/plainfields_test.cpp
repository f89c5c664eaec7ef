// The field routines several reader groups share.
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "platform/codepage/codepage.h"
#include "platform/rtl/exception.h"
#include "readers/plainfields.h"

#include <gtest/gtest.h>


namespace PF = Korimo::Loaders::PlainFields;
using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;

namespace {

// The money a text reads as by the general routine, or its error.
struct Read {
    bool raised = false;
    // Keeps its default when the reading raised, so it is compared only when neither side did.
    Rtl::Currency value;
};

// The assignment happens only after f returns. An exception not derived from std::exception passes
// through and fails the test.
template <typename F> Read ReadBy(F f) {
    Read r;
    try {
        r.value = f();
    } catch (const std::exception &) {
        r.raised = true;
    }
    return r;
}

} // namespace

// No expected amounts are written down: MyStrToCurr is the reference, for refusals as well as
// values, so a change in that routine changes what Cost must give.
TEST(PlainFields, CostReadsWhatTheGeneralMoneyRoutineReads) {
    for (const char *text :
         {"0", "0,00", "1.5", "12,3456", "123456789012", "1234567890123", "1.23456", "1,", ",5", "",
          " 1", "1 000,50", "1..5", "-1.5", "+2", "1e3", "٣", "0001.0100", "12.", "x",
          // Past what 64 bits hold, whole and fraction digits.
          "99999999999999999999.5", "1.99999999999999999999"}) {
        const QString s = QString::fromUtf8(text);
        const Read expected = ReadBy([&] { return CommonMethods::MyStrToCurr(s); });
        const Read got = ReadBy([&] { return PF::Cost(s); });
        EXPECT_EQ(got.raised, expected.raised) << text;
        if (!expected.raised && !got.raised) {
            EXPECT_EQ(got.value, expected.value) << text;
        }
        // What the in-place reading accepts, the general routine reads the same way.
        Rtl::Currency plain;
        // The check runs one way. Money may refuse a text that the general routine reads, but
        // whatever it accepts must be accepted there too and give the same value.
        if (PF::Money(QStringView(s), plain)) {
            EXPECT_FALSE(expected.raised) << text;
            EXPECT_EQ(plain, expected.value) << text;
        }
        Rtl::Currency bytes;
        // A QByteArrayView does not own its bytes, so the UTF-8 text needs a variable that
        // outlives the call. Both overloads must agree on which texts they accept, even where one
        // character takes several bytes, as "٣" does.
        const QByteArray utf8 = s.toUtf8();
        EXPECT_EQ(PF::Money(QByteArrayView(utf8), bytes), PF::Money(QStringView(s), plain)) << text;
    }
}

TEST(PlainFields, CallTimeAtTakesThePiecesOfItsLayout) {
    // The numbers are the exact text length, then the start positions of year, month, day, hour,
    // minute and second. In "2014-07-02 10:15:30" the length is 19, the month starts at 5 and the
    // seconds at 17. The last member is the error message, with %s for the text.
    const PF::TCallTimeLayout yearFirst{19, 0, 5, 8, 11, 14, 17, QStringLiteral("%s bad")};
    // Here the day starts at 0, the month at 3 and the year at 6. A seconds position of -1 means
    // the text has none, and the result ends in "00".
    const PF::TCallTimeLayout dayFirstNoSeconds{16, 6, 3, 0, 11, 14, -1, QStringLiteral("%s bad")};
    // Two different GUIDs show which check refused a text: the one on its length or the one on its
    // digits.
    const QString length = QStringLiteral("{11111111-1111-1111-1111-111111111111}"),
                  integer = QStringLiteral("{22222222-2222-2222-2222-222222222222}");
    EXPECT_EQ(PF::CallTimeAt(u"2014-07-02 10:15:30", yearFirst, length, integer),
              QStringLiteral("20140702101530"));
    EXPECT_EQ(PF::CallTimeAt(u"02.07.2014 10:15", dayFirstNoSeconds, length, integer),
              QStringLiteral("20140702101500"));
    // Pieces the integer reading still takes (a leading blank or sign) stay as they stand.
    EXPECT_EQ(PF::CallTimeAt(u" 014-07-02 10:15:30", yearFirst, length, integer),
              QStringLiteral(" 0140702101530"));
    EXPECT_EQ(PF::CallTimeAt(u"+014-07-02 10:15:30", yearFirst, length, integer),
              QStringLiteral("+0140702101530"));
    // The guid member is a reference to one of the two strings above, so they must outlive the
    // table. The length cases have 16 or 20 characters against 19, and 19 against 16. The integer
    // cases have the right length but a letter in a number: "0x" for the day, and "1O" with a
    // capital letter O for the hour.
    const struct {
        const char16_t *text;
        const PF::TCallTimeLayout *layout;
        const QString &guid;
    } bad[] = {
        {u"2014-07-02 10:15", &yearFirst, length},
        {u"2014-07-02 10:15:300", &yearFirst, length},
        {u"2014-07-0x 10:15:30", &yearFirst, integer},
        {u"02.07.2014 10:15:30", &dayFirstNoSeconds, length},
        {u"02.07.2014 1O:15", &dayFirstNoSeconds, integer},
    };
    for (const auto &c : bad) {
        try {
            // The result is dropped because only the exception matters; reaching the next line
            // means the bad text was accepted.
            PF::CallTimeAt(c.text, *c.layout, length, integer);
            ADD_FAILURE() << QString::fromUtf16(c.text).toStdString();
        } catch (const TxException &e) {
            EXPECT_EQ(e.GUIDs(), QStringList{c.guid});
            // The whole refused text takes the place of %s, not just the piece that failed.
            EXPECT_TRUE(e.Message().endsWith(QString::fromUtf16(c.text) + QStringLiteral(" bad")))
                << e.Message().toStdString();
        }
    }
}

TEST(PlainFields, WholeSecondsRefusesWhatIsNoCountOfThirtyTwoBits) {
    const QString guid = QStringLiteral("{33333333-3333-3333-3333-333333333333}");
    EXPECT_EQ(PF::WholeSeconds(QStringLiteral("0"), guid), 0u);
    // 4294967295 is 2^32 - 1, the largest count accepted; one more is refused below.
    EXPECT_EQ(PF::WholeSeconds(QStringLiteral("4294967295"), guid), 4294967295u);
    // Text that is no number raises the conversion error, while a number out of range raises
    // TxException with the caller's GUID. Callers can tell the two apart.
    EXPECT_THROW(PF::WholeSeconds(QStringLiteral("x"), guid), Rtl::EConvertError);
    for (const char *range : {"4294967296", "-1"}) {
        try {
            PF::WholeSeconds(QString::fromLatin1(range), guid);
            ADD_FAILURE() << range;
        } catch (const TxException &e) {
            EXPECT_EQ(e.GUIDs(), QStringList{guid});
        }
    }
}

TEST(PlainFields, MemoKeepsTheLastValuesAndMakesEachOnce) {
    PF::TMemo<QString, 2> memo;
    int made = 0;
    // Get tries the first function on the values it holds and calls the second only when none
    // matches, so made counts the misses.
    const auto get = [&](const QString &key) {
        return memo.Get([&](const QString &k) { return k == key; },
                        [&] {
                            ++made;
                            return key;
                        });
    };
    EXPECT_EQ(get(QStringLiteral("a")), QStringLiteral("a"));
    EXPECT_EQ(get(QStringLiteral("b")), QStringLiteral("b"));
    EXPECT_EQ(get(QStringLiteral("a")), QStringLiteral("a"));
    // The second request for "a" was a hit, so only "a" and "b" have been made.
    EXPECT_EQ(made, 2);
    get(QStringLiteral("c")); // in place of the oldest, "a"
    get(QStringLiteral("b"));
    // "c" was made and "b" was still held. "a" made room although it was read last, so age counts
    // from when a value was made, not from its last use.
    EXPECT_EQ(made, 3);
    get(QStringLiteral("a"));
    // "a" had been dropped, so it is made again.
    EXPECT_EQ(made, 4);
}

// Byte texts of every length, each into the string the one before was written into, read as the
// code page reads them; a string shared with another is left as the other holds it.
TEST(PlainFieldsAssignAnsi, AsTheCodePageReadsEachText) {
    // Holds all 256 byte values, zero included, so a conversion that stopped at a zero byte would
    // show.
    QByteArray every;
    for (int b = 0; b < 256; ++b)
        every.append(char(b));
    // The order matters because out is reused: the lengths shrink, reach zero, grow to 256 and
    // shrink again, so leftovers of an earlier text would show.
    const QList<QByteArray> texts = {"a longer text first", "", "ab", every, "\xC0\xFF", "x"};
    QString out;
    for (const QByteArray &t : texts) {
        // This copy shares its data with out, so AssignAnsi must not write into that buffer in
        // place.
        const QString shared = out;
        // Built from pointer and size, this copy has characters of its own and still holds the old
        // text if the shared buffer is overwritten.
        const QString before(out.constData(), out.size());
        PF::AssignAnsi(out, t);
        EXPECT_EQ(out, Platform::CodePage::DecodeAnsi(t)) << t.toHex().constData();
        // QString's == treats null and empty as equal, so the null state needs its own check.
        EXPECT_EQ(out.isNull(), Platform::CodePage::DecodeAnsi(t).isNull());
        EXPECT_EQ(shared, before);
    }
}
