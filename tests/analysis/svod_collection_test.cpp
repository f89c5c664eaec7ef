/*
 * Checks how phone summaries are added up, stored compactly and looked up. The roll-up tests fill
 * summaries, add them to a total through IncPhoneSvod and compare the result with sums worked out
 * beside it. Sums, hour and weekday costs and lists are read before and after PackSums or Squeeze,
 * since storing them more tightly must not change an answer. The collection tests follow ownership
 * and identifiers through Add, Delete and Clear. The list tests hold IndexOf to one rule, the
 * first item equal without regard to case, in short and long lists, and run the same steps over
 * two list layouts to compare them.
 */
#include "analysis/phonesvod.h"
#include "analysis/phonesvodcollection.h"
#include "core/txexception.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace Korimo::Classes::CalcPhoneSvod;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::TNameCountCostClass;
using Rtl::Currency;

namespace {

// Gives a list item its three values in one call; an empty icon text is how the tests ask for an
// item without an icon.
TNameCountCostClass Item(int count, Currency cost, const char *icon) {
    TNameCountCostClass c;
    c.count = count;
    c.cost = cost;
    c.icon = QString::fromLatin1(icon);
    return c;
}

} // namespace

TEST(PhoneSvodRollUp, AddsEverySumAndMergesTheKeyedLists) {
    TPhoneSvod total(QStringLiteral("TOTAL"));
    TPhoneSvod a(QStringLiteral("1")), b(QStringLiteral("2"));
    // Every sum of a gets a different value, b the same plus one.
    int n = 0;
// Numbering the sums gives a different expected total for each: the third gets 3 in a and 4 in b,
// so 7 in the total. A sum left out, added twice or added to its neighbour's place therefore shows
// up as a wrong number.
#define TARVEXA_TEST_FILL(type, name)                                                              \
    ++n;                                                                                           \
    a.name##_Ref() = type(n);                                                                      \
    b.name##_Ref() = type(n + 1);
    TARVEXA_PHONESVOD_SUMS(TARVEXA_TEST_FILL)
#undef TARVEXA_TEST_FILL
    for (int d = 1; d <= 7; ++d) {
        // Day d holds d in a and 10 * d in b, so each day has its own total, 11 * d: day 3 must
        // give 33. Swapped days would be noticed.
        a.WeekDays_Cost()[d] = Currency(d);
        b.WeekDays_Cost()[d] = Currency(10 * d);
    }
    a.Hours_Cost()[23] = Currency(5);
    b.Hours_Cost()[23] = Currency(6);
    // These values are set in a only, so a roll-up that carried any of them over would leave a
    // trace in the total, where the checks expect zero or empty.
    a.SetSotrCount(4);
    a.SetSotrudName(QStringLiteral("Иванов"));
    a.DateBegin = QStringLiteral("20260501");
    a.Services.Add(QStringLiteral("Звонок"));
    a.ShortNumbers.Add(QStringLiteral("0611"));

    // The two spellings of this operator differ only in case and carry different icons, so one
    // pair of items shows which text and which icon survive a merge.
    a.OperAndReg.Add(QStringLiteral("МТС: Москва"), Item(1, Currency(5), "oper_mts"));
    b.OperAndReg.Add(QStringLiteral("мтс: москва"), Item(2, Currency(10), "oper_common"));
    b.OperAndReg.Add(QStringLiteral("Internet"), Item(1, Currency(1), "oper_internet"));
    a.Monthes.Add(QStringLiteral("202605"), Item(3, Currency(30), ""));
    // b lists June before May while a has only May. June is appended to the total as item 1, and
    // b's May must then still find item 0, so position in the source list plays no part in the
    // merge.
    b.Monthes.Add(QStringLiteral("202606"), Item(1, Currency(7), ""));
    b.Monthes.Add(QStringLiteral("202605"), Item(2, Currency(20), ""));

    total.IncPhoneSvod(a);
    total.IncPhoneSvod(b);

    n = 0;
// The counter was set back to 0 because the macro list is walked a second time in the same order;
// the n reached here is then the one used when filling, and n + (n + 1) is the expected total.
#define TARVEXA_TEST_SUMMED(type, name)                                                            \
    ++n;                                                                                           \
    EXPECT_EQ(total.name(), type(2 * n + 1)) << #name;
    TARVEXA_PHONESVOD_SUMS(TARVEXA_TEST_SUMMED)
#undef TARVEXA_TEST_SUMMED
    for (int d = 1; d <= 7; ++d)
        EXPECT_EQ(total.WeekDays_Cost()[d], Currency(11 * d)) << "day " << d;
    EXPECT_EQ(total.Hours_Cost()[23], Currency(11));
    // b is unchanged; texts, dates, counts of employees and the plain lists are not rolled up.
    EXPECT_EQ(b.OperAndReg.Count(), 2);
    // The count in b is still 2, not the merged 3: the total must hold its own items and not write
    // through to those of the summary it was given.
    EXPECT_EQ(b.OperAndReg.Objects(0).count, 2);
    EXPECT_EQ(total.SotrCount(), 0);
    EXPECT_TRUE(total.SotrudName().isEmpty());
    EXPECT_TRUE(total.DateBegin.isEmpty());
    EXPECT_EQ(total.Services.Count(), 0);
    EXPECT_EQ(total.ShortNumbers.Count(), 0);
    EXPECT_EQ(total.CalcLimit(), nullptr);

    // Items differing only in letter case merge under the first text; the icon is the last.
    ASSERT_EQ(total.OperAndReg.Count(), 2);
    EXPECT_EQ(total.OperAndReg.Strings(0), QStringLiteral("МТС: Москва"));
    EXPECT_EQ(total.OperAndReg.Objects(0).count, 3);
    EXPECT_EQ(total.OperAndReg.Objects(0).cost, Currency(15));
    EXPECT_EQ(total.OperAndReg.Objects(0).icon.Text(), QLatin1String("oper_common"));
    EXPECT_EQ(total.OperAndReg.Strings(1), QLatin1String("Internet"));
    ASSERT_EQ(total.Monthes.Count(), 2);
    EXPECT_EQ(total.Monthes.Strings(1), QLatin1String("202606"));
    // May comes from both summaries: 3 + 2 calls and 30 + 20 in cost.
    EXPECT_EQ(total.Monthes.Objects(0).count, 5);
    EXPECT_EQ(total.Monthes.Objects(0).cost, Currency(50));
    EXPECT_TRUE(total.Monthes.Objects(0).icon.isEmpty());
}

TEST(PhoneSvodRollUp, PackedSummariesAndLongListsRollUpAsWritten) {
    // Sums of every width and sign, every other summary packed; more operator texts than a
    // short list holds, later ones met again in upper case, some of those twice.
    TPhoneSvod total(QStringLiteral("TOTAL"));
    // The expected totals are kept in plain variables next to the summaries, so they don't depend
    // on the storage under test. Over i = 0 to 31 the numbers add up to 496, which makes out -496
    // and abon -496000.
    qint64 out = 0, abon = 0, other = 0, hour = 0;
    Currency last, sunday;
    std::vector<int> count(20, 0);
    std::vector<Currency> cost(20);
    for (int i = 0; i < 32; ++i) {
        TPhoneSvod s(QString::number(i));
        s.OutCallsCount_Ref() = -i;
        s.abon_plata_Ref() = Currency::FromRaw(-1000 * i);
        // Needs more than 32 bits in each summary, and the added i makes the low part matter too:
        // the total is 32 times 2^40, plus 496.
        s.other_plata_Ref() = Currency::FromRaw((qint64(1) << 40) + i);
        s.Total_Inp_Sec_Ref() = quint64(1) << 33;
        s.na_organizaciyu_with_abon_and_other_Ref() = Currency(i);
        s.WeekDays_Cost()[7] = Currency(i);
        s.Hours_Cost()[0] = Currency::FromRaw(i);
        out -= i;
        abon -= 1000 * i;
        other += (qint64(1) << 40) + i;
        hour += i;
        last += Currency(i);
        sunday += Currency(i);
        // Maps 32 summaries onto 20 operators: 0 to 19 once each, then 0 to 5 again for i = 20 to
        // 25 and once more for i = 26 to 31. Operator 3 is met at i = 3, 23 and 29, giving a count
        // of 3 and a cost of 55.
        const int k = i < 20 ? i : i < 26 ? i - 20 : i - 26;
        const QString text = QStringLiteral("Оператор %1: Регион").arg(k);
        // The repeats come in upper case, so they merge only if the search ignores case, and the
        // total must keep the spelling that came first.
        s.OperAndReg.Add(i < 20 ? text : text.toUpper(), Item(1, Currency(i), "oper_mts"));
        count[size_t(k)] += 1;
        cost[size_t(k)] += Currency(i);
        s.Monthes.Add(QStringLiteral("2026%1").arg(1 + i % 12, 2, 10, QLatin1Char('0')),
                      Item(1, Currency(1), ""));
        // Odd summaries are packed and even ones are not, so the same total takes in both forms by
        // turns. The total itself stays unpacked.
        if (i % 2)
            s.PackSums();
        total.IncPhoneSvod(s);
    }
    EXPECT_EQ(total.OutCallsCount(), out);
    EXPECT_EQ(total.abon_plata(), Currency::FromRaw(abon));
    EXPECT_EQ(total.other_plata(), Currency::FromRaw(other));
    EXPECT_EQ(total.Total_Inp_Sec(), quint64(32) << 33);
    EXPECT_EQ(total.na_organizaciyu_with_abon_and_other(), last);
    EXPECT_EQ(total.WeekDays_Cost()[7], sunday);
    EXPECT_EQ(total.Hours_Cost()[0], Currency::FromRaw(hour));
    // No summary wrote this sum or the cost of day 1, so they must still read as zero after 32
    // additions, half of them from packed summaries.
    EXPECT_EQ(total.TotalCallsCount(), 0);
    EXPECT_EQ(total.WeekDays_Cost()[1], Currency());
    ASSERT_EQ(total.OperAndReg.Count(), 20);
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(total.OperAndReg.Strings(k), QStringLiteral("Оператор %1: Регион").arg(k));
        EXPECT_EQ(total.OperAndReg.Objects(k).count, count[size_t(k)]) << k;
        EXPECT_EQ(total.OperAndReg.Objects(k).cost, cost[size_t(k)]) << k;
    }
    ASSERT_EQ(total.Monthes.Count(), 12);
    EXPECT_EQ(total.Monthes.Strings(0), QLatin1String("202601"));
    // January is reached at i = 0, 12 and 24, one call each time.
    EXPECT_EQ(total.Monthes.Objects(0).count, 3);
}

TEST(PhoneSvodCollection, IdentifiersAreUniqueAndExact) {
    TPhoneSvodCollection c;
    EXPECT_EQ(c.GetSvodByID(QStringLiteral("TOTAL")), nullptr);

    EXPECT_EQ(c.Add(std::make_unique<TPhoneSvod>(QStringLiteral("9160000001"))), 0);
    auto total = std::make_unique<TPhoneSvod>(QStringLiteral("TOTAL"));
    TPhoneSvod *totalPtr = total.get();
    // Passing the pointer itself, not a temporary, lets the test see who owns the summary
    // afterwards: on success it is emptied and the collection holds the same object, found at the
    // same address.
    EXPECT_EQ(c.Add(total), 1);
    EXPECT_EQ(total, nullptr);
    EXPECT_EQ(c.GetSvodByID(QStringLiteral("TOTAL")), totalPtr);
    // Identifiers are matched exactly, unlike the texts of the lists inside a summary, which are
    // matched without regard to case.
    EXPECT_EQ(c.GetSvodByID(QStringLiteral("total")), nullptr);

    // A second object with a taken identifier. It has to survive the refusal, because it is added
    // again further down once the identifier is free.
    auto again = std::make_unique<TPhoneSvod>(QStringLiteral("TOTAL"));
    try {
        c.Add(again);
        FAIL() << "a present identifier must be refused";
    } catch (const TxException &e) {
        EXPECT_TRUE(e.Message().contains(
            QStringLiteral("Свод с идентификатором \"TOTAL\" уже существует в коллекции!")));
        EXPECT_EQ(e.GUIDs(), QStringList{"{51329307-5F7A-4FF8-81C5-46C7BD1CC316}"});
    }
    // Refused: still the caller's, and the collection is unchanged.
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(c.Items(1), totalPtr);

    // A null pointer is refused with the message about an empty identifier, and under a different
    // GUID from that of a duplicate, so callers can tell the two cases apart.
    std::unique_ptr<TPhoneSvod> none;
    try {
        c.Add(none);
        FAIL();
    } catch (const TxException &e) {
        EXPECT_TRUE(e.Message().contains(
            QStringLiteral("Попытка добавить свод с пустым идентификатором!")));
        EXPECT_EQ(e.GUIDs(), QStringList{"{9CD980A5-7C13-4A71-9248-258878C5C8CA}"});
    }

    // An identifier freed with its summary can be used again.
    c.Delete(1);
    EXPECT_EQ(c.GetSvodByID(QStringLiteral("TOTAL")), nullptr);
    // Deleting item 1 left one summary, so the new one gets index 1 again. This is the object
    // refused earlier, which shows that the refusal left it usable.
    EXPECT_EQ(c.Add(again), 1);
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.GetSvodByID(QStringLiteral("9160000001")), nullptr);
}

TEST(PhoneSvodCollection, ManySummariesAddedAndDeletedInAnyOrderAreFoundByIdentifier) {
    TPhoneSvodCollection c;
    const auto id = [](int i) {
        // 7919 shares no factor with 100000, so the 300 identifiers are all different, yet they
        // don't rise with i: i = 1 gives 9160007919 and i = 13 gives 9160002947. The lookup thus
        // can't lean on the order of adding.
        return QStringLiteral("916%1").arg(i * 7919 % 100000, 7, 10, QLatin1Char('0'));
    };
    QStringList present;
    for (int i = 0; i < 300; ++i) {
        c.Add(std::make_unique<TPhoneSvod>(id(i)));
        present << id(i);
    }
    QStringList gone;
    // Deleted from the middle, the front and the back, in turn.
    for (int round = 0; round < 120; ++round) {
        // Removing from the middle and the front shifts the items behind, so whatever finds a
        // summary by identifier must follow the new indexes. The index is worked out afresh each
        // round because the count shrinks: the first round deletes item 150 of 300.
        const int index = round % 3 == 0 ? c.Count() / 2 : round % 3 == 1 ? 0 : c.Count() - 1;
        // The identifier is noted before Delete, after which the summary can no longer be asked
        // for it.
        gone << c.Items(index)->SvodID();
        present.removeOne(c.Items(index)->SvodID());
        c.Delete(index);
    }
    ASSERT_EQ(c.Count(), int(present.size()));
    for (const QString &p : present) {
        ASSERT_NE(c.GetSvodByID(p), nullptr) << qPrintable(p);
        EXPECT_EQ(c.GetSvodByID(p)->SvodID(), p);
    }
    for (const QString &g : gone)
        EXPECT_EQ(c.GetSvodByID(g), nullptr) << qPrintable(g);
    // Putting the 120 deleted identifiers back would throw if the collection still remembered any
    // of them as present.
    for (const QString &g : gone)
        c.Add(std::make_unique<TPhoneSvod>(g));
    EXPECT_EQ(c.Count(), 300);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(c.GetSvodByID(id(i))->SvodID(), id(i));
}

TEST(PhoneSvodCosts, EntriesWrittenInAnyOrderReadBackAndOthersAreZero) {
    TPhoneSvod s(QStringLiteral("1"));
    const struct {
        size_t hour;
        int add;
    } writes[] = {{23, 4}, {0, 1}, {12, 2}, {5, 3}, {12, 10}, {0, 7}};
    // Hours 0 and 12 are written twice, the second time after other hours have been added around
    // them: 1 + 7 = 8 and 2 + 10 = 12. Starting with hour 23 means that later entries belong
    // before earlier ones.
    for (const auto &w : writes)
        s.Hours_Cost()[w.hour] += Currency(w.add);
    // Reading through a const reference makes the checks use the accessors open to readers, which
    // can't add an entry for an hour that was never written.
    const TPhoneSvod &c = s;
    for (size_t h = 0; h < 24; ++h) {
        const int want = h == 0 ? 8 : h == 5 ? 3 : h == 12 ? 12 : h == 23 ? 4 : 0;
        EXPECT_EQ(c.Hours_Cost()[h], Currency(want)) << "hour " << h;
    }
    EXPECT_EQ(c.WeekDays_Cost()[7], Currency());

    // Packed with the sums, they read the same, and a write after packing keeps the others.
    s.PackSums();
    EXPECT_EQ(c.Hours_Cost()[12], Currency(12));
    EXPECT_EQ(c.Hours_Cost()[6], Currency());
    // The first write to this day comes after packing, so += must start from zero and must not
    // disturb the packed hours checked next.
    s.WeekDays_Cost()[1] += Currency(2);
    EXPECT_EQ(c.WeekDays_Cost()[1], Currency(2));
    EXPECT_EQ(c.Hours_Cost()[0], Currency(8));
    EXPECT_EQ(c.Hours_Cost()[23], Currency(4));
}

TEST(PhoneSvodSums, PackedSumsReadAsWrittenAndAWriteAfterPackingKeepsTheOthers) {
    TPhoneSvod s(QStringLiteral("1"));
    // Small and large values of each kind, in both words of the marks; the rest stays zero.
    s.InpCallsCount_Ref() = 7;
    s.OutCallsCount_Ref() = -3;
    s.abon_plata_Ref() = Currency::FromRaw(-1234567);
    s.other_plata_Ref() = Currency::FromRaw(qint64(1) << 40);
    // All 64 bits are set, which as a signed number would be -1; the full unsigned value must come
    // back however few bytes it might seem to need.
    s.Total_Inp_Sec_Ref() = ~quint64(0);
    s.Total_Inp_Sec_Count_Ref() = 0xFFFFFFFFu;
    // 2^31 is the first value too large for a signed 32-bit number, while the -2^31 on the next
    // line is the lowest that still fits, so the two stand on either side of that limit.
    s.Internet_Out_Bytes_Ref() = quint64(1) << 31;
    s.Rouming_Total_Money_Ref() = Currency::FromRaw(-(qint64(1) << 31));
    s.na_organizaciyu_with_abon_and_other_Ref() = Currency::FromRaw(5);
    // Writing a zero must read the same as not writing at all, before and after packing.
    s.Local_Inp_Sec_Ref() = 0;
    // Captures the summary by reference, so the same expectations are applied to its state at each
    // stage, and the stage's name tells which one failed.
    const auto check = [&](const char *when) {
        EXPECT_EQ(s.InpCallsCount(), 7) << when;
        EXPECT_EQ(s.OutCallsCount(), -3) << when;
        EXPECT_EQ(s.abon_plata(), Currency::FromRaw(-1234567)) << when;
        EXPECT_EQ(s.other_plata(), Currency::FromRaw(qint64(1) << 40)) << when;
        EXPECT_EQ(s.Total_Inp_Sec(), ~quint64(0)) << when;
        EXPECT_EQ(s.Total_Inp_Sec_Count(), 0xFFFFFFFFu) << when;
        EXPECT_EQ(s.Internet_Out_Bytes(), quint64(1) << 31) << when;
        EXPECT_EQ(s.Rouming_Total_Money(), Currency::FromRaw(-(qint64(1) << 31))) << when;
        EXPECT_EQ(s.na_organizaciyu_with_abon_and_other(), Currency::FromRaw(5)) << when;
        EXPECT_EQ(s.TotalCallsCount(), 0) << when;
        EXPECT_EQ(s.Local_Inp_Sec(), 0u) << when;
        EXPECT_EQ(s.na_sotrudnika_with_abon_and_other(), Currency()) << when;
    };
    check("written");
    s.PackSums();
    check("packed");
    s.PackSums();
    check("packed twice");
    // This sum was zero when packed, so the write has to make room for a value that was not kept.
    // It is set back to 0 afterwards because the shared check expects 0 there.
    s.TotalCallsCount_Ref() += 2;
    EXPECT_EQ(s.TotalCallsCount(), 2);
    s.TotalCallsCount_Ref() = 0;
    check("written after packing");
    s.PackSums();
    check("packed again");

    TPhoneSvod narrow(QStringLiteral("2"));
    narrow.Known_Total_Money_Ref() = Currency(3);
    narrow.PackSums();
    EXPECT_EQ(narrow.Known_Total_Money(), Currency(3));
    EXPECT_EQ(narrow.Known_Out_Money(), Currency());
    // Packing a summary with nothing written must work too and leave its sums reading as zero.
    TPhoneSvod none(QStringLiteral("3"));
    none.PackSums();
    EXPECT_EQ(none.na_organizaciyu_with_abon_and_other(), Currency());
}

// Packed values take the bytes they need: each value at the edges of one, two, three and
// eight bytes reads back as written, in every place, whether few or all places are kept (one,
// two or four words of width codes), and a write after packing keeps the others.
TEST(PhoneSvodSums, PackedValuesAtEveryWidthEdgeReadAsWritten) {
    // Most values come in pairs at a limit: 127 is the highest signed number in one byte and 128
    // needs a second, and likewise -128 and -129. The last two are the highest and the lowest
    // 64-bit numbers. None is zero, as zero stands for a place not written.
    const qint64 edges[] = {1,
                            -1,
                            127,
                            128,
                            -128,
                            -129,
                            32767,
                            32768,
                            -32768,
                            -32769,
                            8388607,
                            8388608,
                            -8388608,
                            -8388609,
                            2147483647,
                            -2147483648LL - 1,
                            qint64(1) << 40,
                            -(qint64(1) << 62),
                            qint64(~quint64(0) >> 1),
                            qint64(quint64(1) << 63)};
    const int n = int(std::size(edges));
    for (const int step : {1, 3, 7, 40}) { // every place, or every third, seventh, fortieth
        SCOPED_TRACE(step);
        // Shifting the table by one each time brings every edge to every place visited. With shift
        // 3, place 0 gets 128 and, at step 1, place 1 gets -128, so neighbours of different widths
        // change as well.
        for (int shift = 0; shift < n; ++shift) {
            TSvodSums sums;
            std::vector<quint64> want(TSvodSums::Size, 0);
            for (int i = 0; i < TSvodSums::Size; i += step)
                want[size_t(i)] = quint64(edges[(i + shift) % n]);
            // Zero places are skipped rather than written, so the larger steps really leave most
            // places unused.
            for (int i = 0; i < TSvodSums::Size; ++i)
                if (want[size_t(i)])
                    sums.Ref<quint64>(i) = want[size_t(i)];
            sums.Pack();
            // Makes sure the reads below go to the packed form; otherwise they could pass without
            // testing it.
            ASSERT_FALSE(sums.Dense());
            for (int i = 0; i < TSvodSums::Size; ++i)
                ASSERT_EQ(sums.Get<quint64>(i), want[size_t(i)]) << "place " << i;
            TSvodSums copy;
            // Adding to an empty set of sums must give the values themselves, so a slip in the
            // walk, such as a wrong width, would spoil the values after it.
            copy.Add(sums); // walks the packed values in order
            for (int i = 0; i < TSvodSums::Size; ++i) {
                if (i != SvodSum::WeekDayCosts) {
                    ASSERT_EQ(copy.Get<quint64>(i), want[size_t(i)]) << "added, place " << i;
                }
            }
            // A write to the last place, which the larger steps may have left unused, followed by
            // another Pack: the new value must be kept and the earlier ones must not move.
            sums.Ref<quint64>(TSvodSums::Size - 1) = 5;
            want[size_t(TSvodSums::Size - 1)] = 5;
            sums.Pack();
            for (int i = 0; i < TSvodSums::Size; ++i)
                ASSERT_EQ(sums.Get<quint64>(i), want[size_t(i)]) << "repacked, place " << i;
        }
    }
}

TEST(PhoneSvodList, LongListsFindTheFirstItemWithoutRegardToCaseAndCopiesAreTheirOwn) {
    TSvodList<TNameCountCostClass> list;
    // Add doesn't look for an equal text, so items 25 to 39 repeat the texts of items 0 to 14.
    // "Item 3" stands at 3 and 28, and a search must answer 3.
    for (int i = 0; i < 40; ++i)
        list.Add(QStringLiteral("Item %1").arg(i % 25), Item(i, Currency(i), ""));
    EXPECT_EQ(list.Count(), 40);
    EXPECT_EQ(list.IndexOf(QStringLiteral("ITEM 3")), 3);
    EXPECT_EQ(list.IndexOf(QStringLiteral("item 24")), 24);
    EXPECT_EQ(list.IndexOf(QStringLiteral("Item 25")), -1);
    EXPECT_EQ(list.IndexOfOrAdd(QStringLiteral("Item 25")), 40);
    // The text added a moment ago must be found again in another case, so the search aid has to
    // take in appended items and not only those present when it was made.
    EXPECT_EQ(list.IndexOfOrAdd(QStringLiteral("ITEM 25")), 40);
    list.Squeeze();
    EXPECT_EQ(list.Strings(30), QLatin1String("Item 5"));
    EXPECT_EQ(list.Objects(30).count, 30);
    // The search aid given back is made again by the next search.
    EXPECT_EQ(list.IndexOf(QStringLiteral("item 3")), 3);
    EXPECT_EQ(list.IndexOf(QStringLiteral("ITEM 25")), 40);

    TSvodList<TNameCountCostClass> copy = list;
    // Changes the copy in an existing item and by a new one; the original must keep its count of 3
    // and its 41 items, so the two may not share what they write to.
    copy.Objects(3).count = 100;
    copy.Add(QStringLiteral("Extra"));
    EXPECT_EQ(list.Objects(3).count, 3);
    EXPECT_EQ(list.Count(), 41);
    EXPECT_EQ(copy.Count(), 42);
    EXPECT_EQ(copy.IndexOf(QStringLiteral("extra")), 41);

    TSvodList<TNameCountCostClass> moved = std::move(copy);
    EXPECT_EQ(moved.Count(), 42);
    EXPECT_EQ(copy.Count(), 0); // NOLINT(bugprone-use-after-move): a moved list is empty
    // The search must not answer from an aid that still describes the items moved away, and the
    // emptied list must accept new items from index 0.
    EXPECT_EQ(copy.IndexOf(QStringLiteral("Extra")), -1);
    copy.Add(QStringLiteral("Again"));
    EXPECT_EQ(copy.Strings(0), QLatin1String("Again"));
}

namespace {

// What a list shows: its items' texts, counts, costs and icons in order.
template <class TList> QStringList Shown(const TList &list) {
    QStringList shown;
    for (const auto item : list.Items())
        shown << QStringLiteral("%1/%2/%3/%4")
                     .arg(item.Text)
                     .arg(item.Object.count)
                     .arg(item.Object.cost.ToString())
                     .arg(item.Object.icon.Text());
    // Ties the iteration to Count(), so a layout that walks too few or too many items fails here
    // even if both layouts made the same mistake.
    EXPECT_EQ(shown.size(), list.Count());
    return shown;
}

// One step over a list: what it answers is recorded.
template <class TList>
QString Step(TList &list, TList &other, char op, const QString &text, int n) {
    // Steps that change a list without an answer of their own return a null text; their effect is
    // seen when the caller compares what the lists show.
    switch (op) {
    case 'a': // add
        return QString::number(list.Add(text, Item(n, Currency(n), "icon")));
    case 'i': // index of or add
        return QString::number(list.IndexOfOrAdd(text, Item(n, Currency(n), "")));
    case 'f': // index of
        return QString::number(list.IndexOf(text));
    case 'm': // merge the other list's item n
        return QString::number(list.IndexOfOrAddFrom(other, n));
    case 'o': // change an item in place
        // The index is used as it is, so a script may ask for this step only when item n exists at
        // that point.
        list.Objects(n).count += 10;
        list.Objects(n).cost += Currency(1);
        return QString();
    case 's':
        list.Squeeze();
        return QString();
    case 'c':
        list.Clear();
        return QString();
    case 'C': { // copy in, copy out and back
        // Three copies exchange the contents of the two lists, so the steps after this one work on
        // what the other list held, as they do after the swap through moves.
        TList copy = list;
        list = other;
        other = copy;
        return QString();
    }
    case 'M': { // move out and back
        TList moved = std::move(list);
        EXPECT_EQ(list.Count(), 0); // NOLINT(bugprone-use-after-move): a moved list is empty
        list = std::move(moved);
        return QString::number(moved.Count()); // NOLINT(bugprone-use-after-move)
    }
    case 'S': // swap through moves
        std::swap(list, other);
        return QString();
    }
    ADD_FAILURE() << "unknown step " << op;
    return QString();
}

} // namespace

// A list that keeps a single item in place (the months) answers every step as a list that
// keeps it in a block: none, one and two items, squeezed, copied, moved, cleared, merged from,
// and lists long enough to be searched through their aid.
TEST(PhoneSvodList, AListKeepingOneItemInPlaceAnswersAsAListWithABlock) {
    struct TCase {
        const char *Name;
        const char *Steps; // op, then the text's number in texts and n, as "a00 s ..."
    };
    // Texts 1 and 2 differ only in case, and so do 4 and 5; text 3 is empty. A step can thus look
    // for an item by another spelling: after "a10 s00 a21", "f20" answers 0, the first of two
    // equal items.
    const QStringList texts = {QStringLiteral("202605"), QStringLiteral("Ёлка"),
                               QStringLiteral("ёлка"),   QStringLiteral(""),
                               QStringLiteral("ELKA"),   QStringLiteral("elka")};
    const TCase cases[] = {
        {"empty", "s00 f00 c00 s00 M00 C00"},
        {"one, squeezed", "a03 s00 f20 f10 o00 s00 f30"},
        {"one, then a second", "a10 s00 a21 f20 f50 o01 s00"},
        {"one, merged into", "a40 s00 m50 m00 o00"},
        {"empty text", "a30 s00 f30 i30 i00 s00"},
        {"copied and moved", "a12 s00 C00 M00 S00 C00 o00 M00"},
        {"cleared and filled again", "a00 s00 c00 a10 s00 c00 a20 a30 s00"},
        {"index of or add", "i00 i10 i20 i40 i50 s00 i00"},
        {"long", "L00 s00 f10 f40 i00 m20 o05 C00 s00 M00"},
        {"long, then one", "L00 c00 a10 s00 M00 f20"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The two pairs get the same contents and the same steps and differ only in the flag for
        // keeping one item in place, so any difference in answers comes from the layout.
        TSvodList<TNameCountCostClass, true> inPlace, inPlaceOther;
        TSvodList<TNameCountCostClass, false> block, blockOther;
        for (const auto &[text, n] : {std::pair{0, 7}, std::pair{4, 8}}) {
            inPlaceOther.Add(texts[text], Item(n, Currency(n), "other"));
            blockOther.Add(texts[text], Item(n, Currency(n), "other"));
        }
        for (const QString &step : QString::fromLatin1(c.Steps).split(QLatin1Char(' '))) {
            SCOPED_TRACE(step.toStdString());
            const char op = step.at(0).toLatin1();
            // Each step needs all three characters, even where the operation ignores a digit. The
            // first digit must be 0 to 5 to pick a text. A merge uses only the second digit, so
            // "m50" and "m00" both take item 0 of the other list.
            const QString &text = texts[step.at(1).digitValue()];
            const int n = step.at(2).digitValue();
            if (op == 'L') { // forty items, past the lists searched one by one
                for (int i = 0; i < 40; ++i) {
                    // The two remainders don't repeat together before 42 items, so the forty texts
                    // are all different, though some are equal without regard to case: item 1 is
                    // "Ёлка1" and item 8 is "ёлка1".
                    inPlace.Add(texts[i % texts.size()] + QString::number(i % 7));
                    block.Add(texts[i % texts.size()] + QString::number(i % 7));
                }
                continue;
            }
            EXPECT_EQ(Step(inPlace, inPlaceOther, op, text, n),
                      Step(block, blockOther, op, text, n));
            EXPECT_EQ(Shown(inPlace), Shown(block));
            EXPECT_EQ(Shown(inPlaceOther), Shown(blockOther));
        }
    }
}

TEST(PhoneSvodList, TheFirstSpellingOfATextNamesItsItemInShortAndLongLists) {
    // Holds equal spellings at 0 and 1 and at 4 and 5, where the lower index must win, and near
    // misses: "Ёлка" and "елка" begin with different letters and remain separate items.
    const QStringList spellings = {
        QStringLiteral("Москва"), QStringLiteral("МОСКВА"),  QStringLiteral("Ёлка"),
        QStringLiteral("ёж"),     QStringLiteral("Beeline"), QStringLiteral("BEELINE"),
        QStringLiteral("елка"),   QStringLiteral("Straße"),
    };
    struct TCase {
        const char *query;
        int index; // -1: absent
    };
    // "straße" finds item 7 but "strasse" finds nothing: letters are compared one for one, and ß
    // is not spelled out as two.
    const TCase cases[] = {
        {"Москва", 0},   {"москва", 0},  {"МоСкВа", 0},  {"ёлка", 2},   {"ЁЛКА", 2},
        {"ЕЛКА", 6},     {"Елка", 6},    {"ЁЖ", 3},      {"Ёж", 3},     {"беж", -1},
        {"beeline", 4},  {"BeeLine", 4}, {"BEELINE", 4}, {"Tele2", -1}, {"strasse", -1},
        {"STRASSE", -1}, {"straße", 7},  {"", -1},
    };
    // Short lists are searched one by one, long ones through their search aid; fillers after
    // the spellings keep the indexes.
    for (const int fillers : {0, 40, 1000}) {
        TSvodList<TNameCountCostClass> list;
        for (int i = 0; i < spellings.size(); ++i)
            list.Add(spellings[i], Item(i, Currency(i), ""));
        for (int i = 0; i < fillers; ++i)
            list.Add(QStringLiteral("Оператор %1").arg(i));
        for (const TCase &c : cases) {
            const QString query = QString::fromUtf8(c.query);
            SCOPED_TRACE(
                QStringLiteral("%1 fillers, \"%2\"").arg(fillers).arg(query).toStdString());
            EXPECT_EQ(list.IndexOf(query), c.index);
            if (c.index >= 0) {
                EXPECT_EQ(list.Strings(c.index), spellings[c.index]);
            }
        }
        // Items appended later never take the place of the first spelling.
        const int count = list.Count();
        list.Add(QStringLiteral("москва"));
        EXPECT_EQ(list.IndexOf(QStringLiteral("МОСКВА")), 0);
        // The added "москва" took index count, so the new text lands at count + 1, and its other
        // spellings must return that same index without adding more.
        EXPECT_EQ(list.IndexOfOrAdd(QStringLiteral("Новый")), count + 1);
        EXPECT_EQ(list.IndexOfOrAdd(QStringLiteral("НОВЫЙ")), count + 1);
        EXPECT_EQ(list.IndexOfOrAdd(QStringLiteral("новый")), count + 1);
        EXPECT_EQ(list.Count(), count + 2);
        EXPECT_EQ(list.Strings(count + 1), QStringLiteral("Новый"));
    }
}

TEST(PhoneSvodList, ALongListFindsWhatQStringComparesAsEqualWithoutRegardToCase) {
    // Every character that some other one equals without regard to case (the text alone, and
    // between two others), a pair of surrogates among them; in a long list each query must find
    // the first item that QString::compare calls equal.
    QStringList texts;
    for (char32_t c = 1; c < 0x10480; ++c) {
        // Surrogates are not characters by themselves. The next check skips a long stretch above
        // U+FFFF, leaving U+10400 onwards, where letters with case take two QChars each.
        if (c >= 0xd800 && c < 0xe000)
            continue;
        if (c >= 0x10000 && c < 0x10400)
            continue;
        if (QChar::toUpper(c) == c && QChar::toLower(c) == c && QChar::toCaseFolded(c) == c &&
            QChar::toTitleCase(c) == c)
            continue;
        for (const char32_t v : {c, QChar::toUpper(c), QChar::toLower(c), QChar::toCaseFolded(c),
                                 QChar::toTitleCase(c)}) {
            const QString one = QString::fromUcs4(&v, 1);
            // The text between brackets makes the search treat the character in the middle of a
            // text as it does at the start.
            texts << one << QLatin1Char('<') + one + QLatin1Char('>');
        }
    }
    // The same character is reached from several others, so exact repeats are dropped. This keeps
    // one entry for each spelling and makes the indexes of texts and list agree.
    texts.removeDuplicates();
    TSvodList<TNameCountCostClass> list;
    for (const QString &t : texts)
        list.Add(t);
    // Guards the test itself: with too few items the search would not go through the aid meant to
    // be tested.
    ASSERT_GT(list.Count(), 1000);
    int mismatches = 0;
    for (const QString &query : std::as_const(texts)) {
        // Works out the expected answer by a plain scan from the front, counting only items as
        // long as the query. The query is itself in the list, so an index is always found.
        int first = -1;
        for (int i = 0; i < texts.size() && first < 0; ++i)
            if (texts[i].size() == query.size() &&
                texts[i].compare(query, Qt::CaseInsensitive) == 0)
                first = i;
        // Only the first ten mismatches are described, to keep the output readable; the rest are
        // still counted and fail the final check.
        if (list.IndexOf(query) != first && ++mismatches <= 10)
            ADD_FAILURE() << "query U+" << std::hex << query.toUcs4().value(0) << " found "
                          << std::dec << list.IndexOf(query) << ", first equal " << first;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(PhoneSvodLimits, SummariesWithTheSameLimitsChangeOnlyTheirOwn) {
    TPhoneSvod a(QStringLiteral("1")), b(QStringLiteral("2"));
    a.Limits().limit_type = QStringLiteral("F");
    a.Limits().limit_money_Full = 100;
    // Writing the limits of a must not show in b, whose limits have not been touched. Reading goes
    // through as_const so that the check itself doesn't ask for limits to write to.
    EXPECT_TRUE(std::as_const(b).Limits().limit_type.isEmpty());
    b.Limits() = std::as_const(a).Limits();
    // After the assignment both have equal limits, the case in which a shared copy would do harm:
    // b changes to 200, while a must keep 100 and b must keep the type it took over.
    b.Limits().limit_money_Full = 200;
    EXPECT_EQ(std::as_const(a).Limits().limit_money_Full, 100);
    EXPECT_EQ(std::as_const(b).Limits().limit_money_Full, 200);
    EXPECT_EQ(std::as_const(b).Limits().limit_type, QLatin1String("F"));
}
