// The call rows of the Rostelecom HTML bill along the first choices against the layouts'
// expressions: a row found so has the expression's groups, on the bill's rows and on near
// misses made of them one change at a time.

#include "readers/rostelecom/htmlrows.h"
#include "readers/rostelecom/linepattern.h"

#include "testkit/nearmisses.h"

#include <gtest/gtest.h>

#include <array>

using namespace Korimo::Loaders::Rostelecom::HTML;
using Korimo::Loaders::Rostelecom::TLinePattern;

namespace {

constexpr std::array<TRowLayout, 3> Layouts = {TRowLayout::A, TRowLayout::B, TRowLayout::C};

int GroupsOf(TRowLayout layout) {
    return layout == TRowLayout::C ? 6 : 7;
}

const char *NameOf(TRowLayout layout) {
    return layout == TRowLayout::A ? "A" : layout == TRowLayout::B ? "B" : "C";
}

// Rows of each layout as bills hold them, and lines close to them.
const char16_t *const Rows[] = {
    // A
    u"<td class=\"d\">01.07.2014</td><td>00:00:00</td><td>x</td><td>Исходящий</td>"
    u"<td>4952000000</td><td>0</td><td align=\"right\">0.00</td></tr>",
    u"<td>01.07.2014</td><td>10:00:00</td><td></td><td></td><td></td><td></td><td>1.5<",
    u"<td a=\">\">01.07.2014</td><td b=\">x\">10:00:00</td><td>a</td><td>b</td><td>c</td>"
    u"<td>12</td><td>x>1.5<",
    u"<td>01.07.2014</td><td>10:00:00</td><td>a</td><td>b</td><td>c</td><td>12x</td>"
    u"<td>1</td><td>2.5<",
    u"<td>x>01.07.2014</td><td>01.07.2014</td><td>10:00:00</td><td>a</td><td>b</td>"
    u"<td>c</td><td>7</td><td>2.5</td>",
    u"<td>01.07.2014</td><td>10:00:00</td><td>a</td><td>b</td><td>c</td><td>7</td><td>2.</td>"
    u"<td>3.25<",
    // B
    u"<td>02.07.2014</td><td>01:01:01</td><td/><td>Междугородный<i>Тула<b>84871000001<b>1"
    u"<b>1.01</td></tr>",
    u"<td>02.07.2014</td><td>01:01:01</td><td/><td><i><b><b>1<b>1.01<",
    u"<td>02.07.2014</td><td>01:01:01</td><td/><td>a<i>b<b>c<b>x<b>1<b>1.01<",
    u"<td>02.07.2014</td><td>01:01:01x</td><td>01:01:01</td><td/><td>a<i>b<b>c<b>1<b>1.01<",
    u"<td>02.07.2014</td><td>01:01:01</td><td/><td>a<i>b<b>c<b>1<b>1.<b>2.02<",
    // C
    u"<td>GPRS-Интернет</td><td>internet.rt.ru</td><td>03.07.2014 2:02:02</td><td>2</td>"
    u"<td>2.02</td></tr>",
    u"<td>GPRS</td><td>net</td><td>03.07.2014 12:02:02</td><td>2</td><td>2.02<",
    u"<td>GPRS</td><td>net</td><td>03.07.2014 123:02:02</td><td>03.07.2014 1:02:02</td>"
    u"<td>2</td><td>2.02<",
    u"<td>a</td><td>b</td><td>03.07.2014 1:02:02</td><td>x</td><td>5</td><td>2.02<",
    u"<td>a</td><td>b</td><td>03.07.2014 1:02:02x</td><td>03.07.2014 01:02:02</td><td>5</td>"
    u"<td>7.5<",
    u"<td></td><td></td><td>03.07.2014 1:02:02</td><td>5</td><td>1</td><td>7.5<",
};

// Characters that begin, end or split the parts of the layouts.
const QStringView Marks = u"<>/\"tdi. :0x\t";

// True when the first choices found the row; then the expression must find the same groups.
bool ExpectAsExpression(TRowLayout layout, TLinePattern &expression, const QString &line) {
    TRowGroups row;
    if (!FirstChoiceRow(layout, line, row))
        return false;
    EXPECT_TRUE(expression.Exec(line)) << NameOf(layout) << ": " << line.toStdString();
    for (int g = 1; g <= GroupsOf(layout); ++g) {
        const QStringView mine = row.Group[g];
        EXPECT_EQ(mine.data() - line.constData() + 1, expression.MatchPos(g))
            << NameOf(layout) << " group " << g << ": " << line.toStdString();
        EXPECT_EQ(mine.size(), expression.MatchLen(g))
            << NameOf(layout) << " group " << g << ": " << line.toStdString();
    }
    return true;
}

TEST(RostelecomHtmlRows, TheBillsRowsAreFoundAlongTheFirstChoices) {
    // The first of each layout's rows is how the bill writes it.
    const std::array<int, 3> firstRow = {0, 6, 11};
    for (size_t k = 0; k < Layouts.size(); ++k) {
        TLinePattern expression(RowExpression(Layouts[k]));
        EXPECT_TRUE(
            ExpectAsExpression(Layouts[k], expression, QString::fromUtf16(Rows[firstRow[k]])))
            << NameOf(Layouts[k]);
    }
}

TEST(RostelecomHtmlRows, NearMissesFoundAlongTheFirstChoicesHaveTheExpressionsGroups) {
    int found = 0, lines = 0;
    for (const TRowLayout layout : Layouts) {
        TLinePattern expression(RowExpression(layout));
        for (const char16_t *text : Rows) {
            const QString row = QString::fromUtf16(text);
            found += ExpectAsExpression(layout, expression, row);
            ++lines;
            TestKit::ForEachOneChange(row, Marks, [&](const QString &changed) {
                found += ExpectAsExpression(layout, expression, changed);
                ++lines;
            });
        }
    }
    // Many changed rows are still found so, which keeps the comparison from being empty.
    EXPECT_GT(found, lines / 20) << found << " of " << lines;
}

// LineMarks against the plain searches it stands for.
TLineMarks PlainMarks(const QString &line) {
    TLineMarks marks;
    marks.Header = line.contains(u"абонент Тел");
    marks.Total = line.contains(u"Всего по абоненту:<");
    if (!line.startsWith(u"<td"))
        return marks;
    int cells = 0;
    bool empty = false;
    for (qsizetype p = 3; p < line.size(); ++p) {
        cells += QStringView(line).sliced(p).startsWith(u"</td><td");
        empty = empty || QStringView(line).sliced(p).startsWith(u"<td/><td");
    }
    marks.May.A = cells >= 6;
    marks.May.B = cells >= 1 && empty;
    marks.May.C = cells >= 4;
    return marks;
}

void ExpectPlainMarks(const QString &line) {
    const TLineMarks mine = LineMarks(line), plain = PlainMarks(line);
    EXPECT_EQ(mine.Header, plain.Header) << line.toStdString();
    EXPECT_EQ(mine.Total, plain.Total) << line.toStdString();
    EXPECT_EQ(mine.May.A, plain.May.A) << line.toStdString();
    EXPECT_EQ(mine.May.B, plain.May.B) << line.toStdString();
    EXPECT_EQ(mine.May.C, plain.May.C) << line.toStdString();
}

TEST(RostelecomHtmlRows, LineMarksAreThoseOfThePlainSearches) {
    // Each mark at every place of lines of many lengths, cut at every length (a mark cut by
    // the line's end), after and before Cyrillic and ASCII filler, with and without the row's
    // start; and runs of cells around the counts the layouts need.
    const QStringView marks[] = {u"</td><td", u"<td/><td", u"абонент Тел", u"Всего по абоненту:<",
                                 u"<td/>",    u"</td>",    u"абонент",     u"Всего"};
    const QStringView fillers[] = {u"x", u"Ё", u"ё", u"<", u"а", u"В"};
    ExpectPlainMarks(QString());
    for (const QStringView start : {QStringView(), QStringView(u"<td"), QStringView(u"<t")})
        for (const QStringView filler : fillers)
            for (const QStringView mark : marks)
                for (int before = 0; before <= 18; ++before) {
                    QString line = start.toString();
                    for (int k = 0; k < before; ++k)
                        line += filler;
                    line += mark;
                    for (int k = 0; k < 18; ++k)
                        line += filler;
                    for (qsizetype n = 0; n <= line.size(); ++n)
                        ExpectPlainMarks(line.first(n));
                }
    for (int cells = 0; cells <= 8; ++cells)
        for (int lead = 0; lead <= 9; ++lead)
            for (const bool empty : {false, true}) {
                QString line = QStringLiteral("<td");
                line += QString(lead, u'ё');
                for (int k = 0; k < cells; ++k)
                    line += (k % 2 ? u">x</td><td" : u"</td><td");
                if (empty)
                    line += u"><td/><td";
                for (qsizetype n = 0; n <= line.size(); ++n)
                    ExpectPlainMarks(line.first(n));
                // The row's start itself a mark: not counted.
                ExpectPlainMarks(QStringLiteral("<td/><td") + line.sliced(3));
            }
    for (const char16_t *row : Rows)
        ExpectPlainMarks(QString::fromUtf16(row));
}

} // namespace
