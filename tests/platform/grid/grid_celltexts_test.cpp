/*
 * Checks the stored texts of grid cells, and the map from grid rows to physical rows, against
 * plain standard containers that receive the same changes. Each text case runs on a new
 * TTextsCheck, which writes to TCellTexts and to a std::map side by side; the two are compared
 * once, after the last step of the case. The row map cases do the same with a TRowMap and a
 * std::vector. One test goes through TAdvStringGrid itself, to see what removed and reinserted
 * rows hold. A null text and an empty text count as different values, so nullness is checked apart
 * from the characters.
 */
#include "platform/grid/advgridmodel.h"
#include "platform/grid/advstringgrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

using Platform::TAdvStringGrid;
using Platform::TCellTexts;

namespace {

// Applies the same changes to a column's texts and to a plain map of what it should hold.
struct TTextsCheck {
    TCellTexts Texts;
    // Holds an entry only for a row whose text is not null: a missing key means a null cell, while
    // an empty text is kept as an entry of its own.
    std::map<int, QString> Want;
    // Kept here because Want has no entries for null rows and so cannot tell how many rows there
    // are to compare.
    int Size = 0;

    // Shrinking has to forget the cut rows for good: after 10000 to 100 and back to 10000, rows
    // 100 to 9999 are expected to be null. Growing finds no key at or above n and so erases
    // nothing.
    void Resize(int n) {
        Texts.resize(n);
        Size = n;
        Want.erase(Want.lower_bound(n), Want.end());
    }
    // Setting a null text is expected to do the same as Erase, so both drop the key from Want. An
    // empty text goes the other way and is stored.
    void Set(int phys, const QString &text) {
        Texts.Set(phys, text);
        if (text.isNull())
            Want.erase(phys);
        else
            Want[phys] = text;
    }
    void Erase(int phys) {
        Texts.Erase(phys);
        Want.erase(phys);
    }
    // The rows that differ, each as "row: got / wanted".
    QStringList Wrong() const {
        // An empty result means agreement. The rows are listed instead of asserted one by one, so
        // a case with a million rows gives a single failure message.
        QStringList wrong;
        const auto show = [](QAnyStringView v) {
            return v.isNull() ? QStringLiteral("(null)")
                              : QStringLiteral("\"%1\"").arg(v.toString());
        };
        // Goes over the full size, not just over the keys of Want, so that a text left in a row
        // that should be null is found too.
        for (int phys = 0; phys < Size; ++phys) {
            const QAnyStringView got = Texts[phys];
            const auto it = Want.find(phys);
            // A missing key becomes a null view, and a stored empty string a view that is empty
            // but not null.
            const QStringView want = it == Want.end() ? QStringView() : QStringView(it->second);
            // Comparing views by content treats null and empty as equal, so nullness is compared
            // separately, once from the returned view and once from IsNull, which has to agree
            // with it.
            if (got.isNull() != want.isNull() || got != want || Texts.IsNull(phys) != want.isNull())
                wrong << QStringLiteral("%1: %2 / %3").arg(phys).arg(show(got), show(want));
        }
        return wrong;
    }
};

} // namespace

TEST(GridCellTexts, KeepEveryTextThroughOverwritesShrinkingAndFarRows) {
    const QString cyrillic = QStringLiteral("Ёлка зелёная, ЁЖИК");
    // Both symbols lie beyond the first plane and take two UTF-16 units each, so the text is
    // longer in units than in visible characters.
    const QString astral = QStringLiteral("\U0001F4DE звонок \U0001D11E");
    struct TCase {
        const char *Name;
        int Size;
        // Receives a check already resized to Size; the steps may resize it further, and the
        // comparison uses whatever size they leave.
        std::function<void(TTextsCheck &)> Run;
    };
    const TCase cases[] = {
        {"null and empty texts stay apart", 8,
         [](TTextsCheck &t) {
             // Rows 0 and 2 must end up empty, row 2 after having held a longer text. Rows 1, 3
             // and 4 must end up null, by a null write, a null overwrite and Erase. Rows 5 to 7
             // are not written and stay null.
             t.Set(0, QStringLiteral(""));
             t.Set(1, QString());
             t.Set(2, QStringLiteral("abc"));
             t.Set(2, QStringLiteral(""));
             t.Set(3, QStringLiteral("abc"));
             t.Set(3, QString());
             t.Set(4, QStringLiteral(""));
             t.Erase(4);
         }},
        {"overwritten by shorter and longer texts", 6,
         [](TTextsCheck &t) {
             for (int r = 0; r < 6; ++r)
                 t.Set(r, QStringLiteral("text %1").arg(r));
             // Row 1 goes from 6 characters to 1 and then to 12, so it first shrinks and then
             // outgrows both earlier lengths. Row 4 gets the very text it already holds.
             t.Set(1, QStringLiteral("t"));
             t.Set(2, QStringLiteral("a much longer text than before"));
             t.Set(1, QStringLiteral("text 1 again"));
             t.Set(4, QStringLiteral("text 4"));
             t.Set(5, QStringLiteral(""));
             t.Set(5, QStringLiteral("back"));
         }},
        {"many overwrites of a few rows", 50,
         [](TTextsCheck &t) {
             // Makes 20000 writes into 50 rows. The length runs from 1 to 40 and moves by 7 modulo
             // 40 each round, so a row's new text differs in length from the one it replaces.
             for (int round = 0; round < 400; ++round)
                 for (int r = 0; r < 50; ++r)
                     t.Set(r, QString(1 + (round * 7 + r) % 40, QChar(u'а' + r % 32)));
         }},
        {"rows emptied one by one", 20000,
         [](TTextsCheck &t) {
             for (int r = 0; r < 20000; ++r)
                 t.Set(r, QStringLiteral("row %1").arg(r));
             // Every third row goes by Erase and the rows just after them by a null write, which
             // leaves the texts of rows 2, 5, 8 and so on. Row 7 is one of those nulled, and it is
             // filled again at the end.
             for (int r = 0; r < 20000; r += 3)
                 t.Erase(r);
             for (int r = 1; r < 20000; r += 3)
                 t.Set(r, QString());
             t.Set(7, QStringLiteral("seven"));
         }},
        {"rows beyond the written top", 1000001,
         [](TTextsCheck &t) {
             // The size is 1000001, so this is the last row, written before any other. The later
             // writes come in below it, with large gaps between them.
             t.Set(1000000, QStringLiteral("total"));
             t.Set(300, QStringLiteral("far"));
             t.Set(301, QStringLiteral(""));
             // Fills around rows 300 and 301, which already hold a text and an empty text and must
             // keep them.
             for (int r = 0; r < 1000; ++r)
                 if (r != 300 && r != 301)
                     t.Set(r, QString::number(r));
             t.Set(300, QStringLiteral("far, longer now"));
             t.Erase(1000000);
             t.Set(999999, QStringLiteral("last"));
         }},
        {"shrunk and grown again", 10000,
         [](TTextsCheck &t) {
             for (int r = 0; r < 10000; ++r)
                 t.Set(r, QStringLiteral("r%1").arg(r));
             // Cuts rows 100 to 9999 and brings them back as null rows. The writes that follow hit
             // one returned row, 5000, and one that survived the cut, 50.
             t.Resize(100);
             t.Resize(10000);
             t.Set(5000, QStringLiteral("new"));
             t.Set(50, QStringLiteral("r50 changed"));
             // Going through size 0 drops everything, so of the ten new rows only row 3 may hold a
             // text.
             t.Resize(0);
             t.Resize(10);
             t.Set(3, QStringLiteral("three"));
         }},
        {"one-byte and two-byte texts, short and long, overwriting each other", 12,
         [&](TTextsCheck &t) {
             // Characters up to U+00FF fit in one byte and the others need two. The lengths stand
             // on both sides of 128 bytes: 63 and 64 two-byte characters take 126 and 128 bytes,
             // next to 127 and 128 one-byte ones.
             t.Set(0, QStringLiteral("é"));
             t.Set(1, cyrillic);
             t.Set(2, QString(200, u'x'));
             t.Set(3, QString(100, QChar(0x416)));
             t.Set(4, QStringLiteral("ÿ\u00A0\u00FF"));
             t.Set(5, QString(63, QChar(0x416)));
             t.Set(6, QString(64, QChar(0x416)));
             t.Set(7, QString(127, u'a'));
             t.Set(8, QString(128, u'a'));
             t.Set(9, astral);
             // U+0100 is the first character that no longer fits in one byte.
             t.Set(10, QString(1, QChar(0x100)));
             // From here on rows change kind: 200 one-byte characters give way to Cyrillic,
             // Cyrillic to "abc", and 100 two-byte characters to 300 one-byte ones.
             t.Set(2, cyrillic);
             t.Set(1, QStringLiteral("abc"));
             t.Set(3, QString(300, QChar(0xFF)));
             t.Set(7, QString(127, QChar(0x416)));
             t.Set(6, QStringLiteral("z"));
             t.Set(11, QStringLiteral(""));
             t.Set(11, QString(1, QChar(0x416)));
         }},
        {"one character past Latin-1 anywhere in a text", 200,
         [](TTextsCheck &t) {
             int row = 0;
             // Lengths 1 to 19 with the odd character at each position give 190 texts, so the 200
             // rows hold them without one overwriting another.
             for (int len = 1; len <= 19; ++len)
                 for (int at = 0; at < len; ++at) {
                     QString text(len, u'7');
                     // U+0100 has a low byte of zero and U+0416 does not, so a test that looked
                     // only at low bytes, or only at some positions, would show up here.
                     text[at] = QChar(at % 2 ? 0x100 : 0x416);
                     t.Set(row++ % 200, text);
                 }
         }},
        {"long texts, their rows far from the first of their group", 300,
         [](TTextsCheck &t) {
             // Each text has at least 1500 characters, and every fifth row is Cyrillic, so
             // one-byte and two-byte rows lie mixed.
             for (int r = 0; r < 300; ++r)
                 t.Set(r, QString(1500 + r, QChar(r % 5 ? u'a' + r % 26 : 0x430 + r % 32)));
             for (int r = 0; r < 300; r += 7)
                 t.Set(r, QString(3000 + r, u'z'));
             for (int r = 3; r < 300; r += 11)
                 t.Erase(r);
             // Drops the last 50 rows; growing to 400 afterwards brings them back empty along with
             // 100 new ones, and all 150 are then filled.
             t.Resize(250);
             for (int r = 0; r < 250; r += 5)
                 t.Set(r, QString::number(r));
             t.Resize(400);
             for (int r = 250; r < 400; ++r)
                 t.Set(r, QString(900, u'q'));
             // Compacted with every group spanning more than the short distances reach.
             for (int r = 0; r < 400; r += 2)
                 t.Set(r, QString(5000 + r, QChar(r % 4 ? u'k' : 0x416)));
             // Only the even rows keep their texts of 5000 characters and more. Row 5 is among
             // those erased, and gets a short text between long neighbours.
             for (int r = 1; r < 400; r += 2)
                 t.Erase(r);
             t.Set(5, QStringLiteral("five"));
         }},
        {"mixed texts rewritten until the block is compacted", 40,
         [&](TTextsCheck &t) {
             for (int round = 0; round < 300; ++round)
                 for (int r = 0; r < 40; ++r) {
                     // Lengths run from 0 to 149 and start with 0 in round 0, row 0, so empty
                     // texts are written too. A row is Cyrillic in one round out of three and
                     // Latin in the other two.
                     const int len = (round * 13 + r * 7) % 150;
                     t.Set(r, (round + r) % 3 == 0 ? QString(len, QChar(0x430 + r % 32))
                                                   : QString(len, QChar(u'a' + r % 26)));
                 }
         }},
        {"rows appended into groups emptied by compaction and past long texts", 20000,
         [](TTextsCheck &t) {
             for (int r = 0; r < 10000; ++r)
                 t.Set(r, QStringLiteral("row %1").arg(r));
             // Empties the last 50 rows first, then all but each hundredth of the rest, which
             // leaves 100 texts: rows 0, 100 and so on up to 9900.
             for (int r = 9950; r < 10000; ++r)
                 t.Erase(r);
             for (int r = 0; r < 9950; ++r)
                 if (r % 100 != 0)
                     t.Erase(r);
             t.Set(0, QStringLiteral("row 0, longer now"));
             // Appends 101 short texts, then 30 of 5000 characters, then 70 short ones that
             // alternate between one-byte and two-byte.
             for (int r = 10000; r <= 10100; ++r)
                 t.Set(r, QString::number(r));
             for (int r = 10101; r <= 10130; ++r)
                 t.Set(r, QString(5000, u'L'));
             for (int r = 10131; r <= 10200; ++r)
                 t.Set(r, r % 2 ? QStringLiteral("short") : QStringLiteral("ж"));
         }},
        {"Cyrillic and characters beyond the first plane", 5,
         [&](TTextsCheck &t) {
             t.Set(0, cyrillic);
             t.Set(1, astral);
             t.Set(2, astral + cyrillic);
             // Two units are exactly the surrogate pair of the first symbol, so the row holds one
             // whole character.
             t.Set(0, astral.left(2));
             t.Set(1, cyrillic.toLower());
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TTextsCheck t;
        t.Resize(c.Size);
        c.Run(t);
        const QStringList wrong = t.Wrong();
        // Shows at most ten of the differing rows, since a broken case could differ in thousands.
        EXPECT_TRUE(wrong.isEmpty()) << wrong.mid(0, 10).join(u'\n').toStdString();
    }
}

TEST(GridCellTexts, RowsRemovedAndInsertedKeepTheTextsOfTheOthers) {
    // Removed rows give their physical rows back; rows inserted later take them empty.
    const int n = 6000;
    TAdvStringGrid g;
    g.SetColCount(2);
    g.SetRowCount(n);
    for (int r = 0; r < n; ++r)
        g.SetCells(1, r, QStringLiteral("row %1").arg(r));
    // A text that is empty but not null, above the removed range. At the end it must still differ
    // from the cell below it, which was not written.
    g.SetCells(0, 2, QStringLiteral(""));
    // Takes out rows 10 to 4009, so the old row 4010 moves up to row 10.
    g.RemoveRows(10, 4000);
    ASSERT_EQ(g.RowCount(), n - 4000);
    EXPECT_EQ(g.Cells(1, 9), QStringLiteral("row 9"));
    EXPECT_EQ(g.Cells(1, 10), QStringLiteral("row 4010"));
    g.InsertRows(10, 4000);
    int wrong = 0;
    // Looks for null, not just empty: a removed text must not come back in a row that reuses its
    // place.
    for (int r = 10; r < 4010; ++r)
        wrong += !g.Cells(1, r).isNull();
    EXPECT_EQ(wrong, 0);
    for (int r = 10; r < 4010; ++r)
        g.SetCells(1, r, QStringLiteral("new %1").arg(r));
    // Removing and inserting 4000 rows at the same place cancel out, so outside rows 10 to 4009
    // each text again carries its own row number.
    for (int r = 0; r < n; ++r)
        wrong += g.Cells(1, r) != (r >= 10 && r < 4010 ? QStringLiteral("new %1").arg(r)
                                                       : QStringLiteral("row %1").arg(r));
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(g.Cells(0, 2).isEmpty());
    EXPECT_FALSE(g.Cells(0, 2).isNull());
    EXPECT_TRUE(g.Cells(0, 3).isNull());
}

// The row map gives the same rows whether it is still the identity or kept whole.
TEST(GridRowMap, KeepsItsRowsThroughAppendsInsertsRemovalsAndWrites) {
    using Platform::TRowMap;
    struct TCase {
        const char *Name;
        std::function<void(TRowMap &, std::vector<int> &)> Run;
    };
    // Each helper makes one change on the map and the same on the vector, so a case cannot let the
    // two drift apart. Append adds count consecutive values beginning at first.
    const auto append = [](TRowMap &m, std::vector<int> &w, int count, int first) {
        m.Append(count, first);
        for (int i = 0; i < count; ++i)
            w.push_back(first + i);
    };
    const auto insert = [](TRowMap &m, std::vector<int> &w, int pos, int count, int value) {
        m.insert(pos, count, value);
        w.insert(w.begin() + pos, size_t(count), value);
    };
    const auto remove = [](TRowMap &m, std::vector<int> &w, int pos, int count) {
        m.remove(pos, count);
        w.erase(w.begin() + pos, w.begin() + pos + count);
    };
    const TCase cases[] = {
        {"appended in order, cut at the end, appended again",
         [&](TRowMap &m, std::vector<int> &w) {
             // After the cut the map ends at 899, and the next append goes on at 900, so each
             // position still maps to itself through 950 rows.
             append(m, w, 1000, 0);
             remove(m, w, 900, 100);
             append(m, w, 50, 900);
         }},
        {"appended on other physical rows",
         [&](TRowMap &m, std::vector<int> &w) {
             append(m, w, 10, 0);
             // Position 10 now gives 40, so position and value part here. The last append
             // continues at 45, right after 44.
             append(m, w, 5, 40);
             append(m, w, 3, 45);
         }},
        {"inserted at the top and in the middle",
         [&](TRowMap &m, std::vector<int> &w) {
             append(m, w, 100, 0);
             // Puts three more sevens before the one already there. Duplicates matter for the
             // indexOf check below, which expects the first position.
             insert(m, w, 0, 3, 7);
             insert(m, w, 50, 2, 9);
             remove(m, w, 0, 1);
             // Removes the original 9 from position 11, so the first 9 left is an inserted one, at
             // position 29.
             remove(m, w, 10, 20);
         }},
        {"written, emptied and filled again",
         [&](TRowMap &m, std::vector<int> &w) {
             append(m, w, 20, 0);
             // Writes through the references that Ref returns, which breaks the plain order. After
             // the map has been emptied, the fill from 0 must show no trace of the swap.
             std::swap(m.Ref(3), m.Ref(17));
             std::swap(w[3], w[17]);
             remove(m, w, 0, 20);
             append(m, w, 8, 0);
             remove(m, w, 2, 3);
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRowMap m;
        std::vector<int> want;
        c.Run(m, want);
        ASSERT_EQ(m.size(), int(want.size()));
        std::vector<int> got;
        for (int i = 0; i < m.size(); ++i)
            got.push_back(m[i]);
        EXPECT_EQ(got, want);
        // std::find gives the first match, so for repeated values indexOf has to return the lowest
        // position.
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(m.indexOf(want[i]),
                      int(std::find(want.begin(), want.end(), want[i]) - want.begin()));
        // Neither -1 nor 1048576 is put into the map by any case, so both must be reported as not
        // found.
        EXPECT_EQ(m.indexOf(-1), -1);
        EXPECT_EQ(m.indexOf(1 << 20), -1);
    }
}
