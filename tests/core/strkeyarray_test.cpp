/*
 * Checks a two-level table of texts, addressed by a key and then by a name, that also serves as a
 * set of integer and currency accumulators. Numbers are kept as text, so the same pair is read
 * both through the typed getters and through GetValue. The value rules run once on an unsorted and
 * once on a sorted array, since the order of the keys must not change them; the last test deals
 * with that order alone.
 */
#include "core/strkeyarray.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/formatsettings.h"

#include <gtest/gtest.h>

using Korimo::Types::TStrKeyArray;
using Rtl::Currency;

namespace {

QStringList Keys(const TStrKeyArray &a) {
    QStringList out;
    for (int i = 0; i < a.Count(); ++i)
        out << a.Key(i);
    return out;
}

} // namespace

// The parameter goes to the constructor of TStrKeyArray: true keeps the keys sorted, false keeps
// them as inserted.
class StrKeyArrayBoth : public ::testing::TestWithParam<bool> {};

TEST_P(StrKeyArrayBoth, ValuesAndAccumulators) {
    TStrKeyArray a(GetParam());
    // A pair never set reads empty, 0 and 0.00, and its key1 is added by the read.
    EXPECT_EQ(a.GetValue("Абонент", "Count"), "");
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(a.GetIntValue("x", "n"), 0);
    EXPECT_EQ(a.GetCurrValue("y", "c"), Currency());
    EXPECT_EQ(a.Count(), 3);
    // Unlike the getters, IndexOf adds nothing for an unknown key, so the count stays at 3.
    EXPECT_EQ(a.IndexOf("nowhere"), -1);
    EXPECT_EQ(a.Count(), 3);

    for (int i = 0; i < 3; ++i)
        a.IntAdd("k", "CallsCount_T", 1);
    EXPECT_EQ(a.GetIntValue("k", "CallsCount_T"), 3);
    // 2 to the power of 40 does not fit into 32 bits, so this fails if the sum is narrowed on its
    // way to text or back.
    a.IntAdd("k", "Big", qint64(1) << 40);
    EXPECT_EQ(a.GetValue("k", "Big"), "1099511627776");

    // A raw 1000 is 0.10. Ten of them give exactly 1, which a sum in binary floating point would
    // miss, and the text has no trailing zeros.
    for (int i = 0; i < 10; ++i)
        a.DblAdd("k", "Cost_T", Currency::FromRaw(1000));
    EXPECT_EQ(a.GetCurrValue("k", "Cost_T"), Currency(1));
    EXPECT_EQ(a.GetValue("k", "Cost_T"), "1");
    a.SetCurrValue("k", "half", Currency::FromRaw(15000));
    EXPECT_EQ(a.GetValue("k", "half"), "1.5");
    a.SetCurrValue("k", "neg", Currency::FromRaw(-12345678));
    EXPECT_EQ(a.GetValue("k", "neg"), "-1234.5678");
    EXPECT_EQ(a.GetCurrValue("k", "neg").Raw(), -12345678);

    // Keys differing only in case, Cyrillic included, are one entry.
    a.SetValue("Абонент", "Name", "first");
    EXPECT_EQ(a.GetValue("АБОНЕНТ", "NAME"), "first");
    EXPECT_EQ(a.GetIntValue("K", "callscount_t"), 3);
    EXPECT_EQ(a.Count(), 4);

    // An empty value removes the pair.
    const int k = a.IndexOf("k");
    const int before = a.Values(k).Count();
    a.SetValue("k", "CallsCount_T", "");
    EXPECT_EQ(a.Values(k).Count(), before - 1);
    EXPECT_EQ(a.GetIntValue("k", "CallsCount_T"), 0);

    a.SetValue("k", "text", "abc");
    // A text that is no number raises an error; reading it as 0 would make it look like a pair
    // that was never set.
    EXPECT_THROW(a.GetIntValue("k", "text"), Rtl::EConvertError);
    EXPECT_THROW(a.GetCurrValue("k", "text"), Rtl::EConvertError);
}

TEST_P(StrKeyArrayBoth, StoredNumbersIgnoreTheProcessWideFormat) {
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    const Rtl::TFormatSettings saved = fs;
    // With a comma as the process-wide separator, the second DblAdd must still parse the "2.5"
    // stored by the first: 25000 plus 1 raw unit is 2.5001.
    fs.DecimalSeparator = QLatin1Char(',');
    TStrKeyArray a(GetParam());
    a.DblAdd("k", "c", Currency::FromRaw(25000));
    a.DblAdd("k", "c", Currency::FromRaw(1));
    EXPECT_EQ(a.GetValue("k", "c"), "2.5001");
    EXPECT_EQ(a.GetCurrValue("k", "c").Raw(), 25001);
    fs = saved;
}

INSTANTIATE_TEST_SUITE_P(SortedAndUnsorted, StrKeyArrayBoth, ::testing::Bool());

TEST(StrKeyArray, Order) {
    const QStringList inserted{"b", "Яблоко", "a", "B2", "10", "2", "абрикос", "A1"};
    TStrKeyArray unsorted, sorted(true);
    for (const QString &k : inserted) {
        // The value is the length of the key, which the custom sort further down orders by.
        unsorted.SetIntValue(k, "n", k.size());
        sorted.SetIntValue(k, "n", k.size());
    }
    EXPECT_EQ(Keys(unsorted), inserted);
    const QStringList ascending{"10", "2", "a", "A1", "b", "B2", "абрикос", "Яблоко"};
    EXPECT_EQ(Keys(sorted), ascending);
    // A key that differs only in case finds its entry and adds nothing.
    sorted.IntAdd("ЯБЛОКО", "n", 1);
    EXPECT_EQ(sorted.Count(), inserted.size());
    EXPECT_EQ(sorted.GetIntValue("яблоко", "n"), 7);

    unsorted.Sort();
    EXPECT_EQ(Keys(unsorted), ascending);

    // Larger numbers come first and equal ones go by a case-sensitive comparison. "Яблоко" has 6
    // letters plus the 1 added above, so it ties at 7 with "абрикос" and wins because capital
    // letters have the lower codes.
    sorted.CustomSort([](const QString &ka, const Korimo::Types::TNameValueList &a,
                         const QString &kb, const Korimo::Types::TNameValueList &b) {
        const int na = a.Value("n").toInt(), nb = b.Value("n").toInt();
        return na != nb ? nb - na : ka.compare(kb);
    });
    EXPECT_EQ(Keys(sorted), QStringList({"Яблоко", "абрикос", "10", "A1", "B2", "2", "a", "b"}));
    // A custom order ends the sorted state, so a later new key goes to the end instead of to its
    // alphabetical place.
    EXPECT_FALSE(sorted.Sorted());
    sorted.SetValue("new", "n", "1");
    EXPECT_EQ(sorted.Key(sorted.Count() - 1), "new");
}
