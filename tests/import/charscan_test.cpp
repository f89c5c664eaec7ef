/*
 * Checks four character scans: FindText must give the same answer as QStringView::indexOf, and the
 * other three are tried with a hit at each place of the text in turn. Lengths such as 7, 8, 9 and
 * 23 leave a scan that works in blocks of eight with no tail, a short tail or a long one. The
 * tests share no state and can run in any order.
 */
#include "import/charscan.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

using Korimo::Loaders::FindChar;
using Korimo::Loaders::FindText;
using Korimo::Loaders::HasSurrogate;
using Korimo::Loaders::HoldsAnyChar;

// The answers of QStringView::indexOf, also where a hit or a near miss straddles the eight
// characters compared at once.
TEST(CharScan, FindTextAnswersAsIndexOf) {
    struct Case {
        const char *what;
        QString text;
        QString word;
        qsizetype from;
    };
    const QString row = QStringLiteral("<td>Телефон номер</td><td>Сетевой ресурс</td>");
    // The row has 45 characters, with "<td>" at 0 and 22 and "</td>" at 17 and 40. So "<td>" from
    // 1 must give 22, and "</td><td>x" from 30 matches five characters at 40 and then has to stop,
    // because the text ends there.
    const QList<Case> cases = {
        {"at the start", row, QStringLiteral("<td>"), 0},
        {"after from", row, QStringLiteral("<td>"), 1},
        {"past the first eight", row, QStringLiteral("Сетевой ресурс"), 0},
        {"first character only", row, QStringLiteral("Сетевой номер"), 0},
        {"all but the last character", row, QStringLiteral("</td>!"), 0},
        {"at the very end", row, QStringLiteral("ресурс</td>"), 0},
        {"running past the end", row, QStringLiteral("</td><td>x"), 30},
        {"one character", row, QStringLiteral("С"), 0},
        {"absent", row, QStringLiteral("Абонентский"), 0},
        {"longer than the text", QStringLiteral("<td"), QStringLiteral("<td>"), 0},
        {"empty text", QString(), QStringLiteral("<td>"), 0},
        {"empty word", row, QString(), 5},
        {"empty word at the end", row, QString(), row.size()},
        {"from past the end", row, QStringLiteral("<td>"), row.size() + 3},
        {"cases differ", row, QStringLiteral("<TD>"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FindText(c.text, c.word, c.from), QStringView(c.text).indexOf(c.word, c.from));
    }
}

TEST(CharScan, FindCharAtEveryPlace) {
    // 21 characters are two blocks of eight and a tail of five. For the hit at 20 the last search
    // starts at 21, the length itself, and must still give -1.
    QString text(21, u'a');
    for (qsizetype at = 0; at < text.size(); ++at) {
        QString t = text;
        t[at] = u'ё';
        SCOPED_TRACE(at);
        EXPECT_EQ(FindChar(t, u'ё'), at);
        EXPECT_EQ(FindChar(t, u'ё', at), at);
        EXPECT_EQ(FindChar(t, u'ё', at + 1), -1);
    }
}

TEST(CharScan, HoldsAnyCharAtEveryPlace) {
    const QString set = QStringLiteral("ВЕА(ПИ");
    for (qsizetype size : {0, 7, 8, 9, 23}) {
        const QString plain(size, u'М');
        SCOPED_TRACE(size);
        EXPECT_FALSE(HoldsAnyChar(plain, set));
        EXPECT_FALSE(HoldsAnyChar(plain, QString()));
        for (qsizetype at = 0; at < size; ++at)
            for (const QChar c : set) {
                QString t = plain;
                t[at] = c;
                EXPECT_TRUE(HoldsAnyChar(t, set)) << at;
            }
    }
    // More characters than the wide compare takes.
    EXPECT_TRUE(HoldsAnyChar(QStringLiteral("..........z"), QStringLiteral("abcdefghiz")));
    // y is not among the ten characters, so a set longer than the wide compare must not cause a
    // false hit either.
    EXPECT_FALSE(HoldsAnyChar(QStringLiteral("..........y"), QStringLiteral("abcdefghiz")));
}

TEST(CharScan, HasSurrogateAtEveryPlace) {
    for (qsizetype size : {0, 3, 4, 8, 9, 17}) {
        const QString plain(size, u'ж');
        SCOPED_TRACE(size);
        EXPECT_FALSE(HasSurrogate(plain));
        for (qsizetype at = 0; at < size; ++at)
            for (const char16_t half : {u'\xD800', u'\xDBFF', u'\xDC00', u'\xDFFF'}) {
                QString t = plain;
                t[at] = QChar(half);
                EXPECT_TRUE(HasSurrogate(t)) << at;
            }
        // U+D7FF and U+E000 lie just outside the surrogate range D800 to DFFF, so a range check
        // that is off by one fails here.
        QString edges = plain;
        if (size > 0) {
            edges[0] = QChar(u'\xD7FF');
            edges[size - 1] = QChar(u'\xE000');
        }
        EXPECT_FALSE(HasSurrogate(edges));
    }
}
