/*
 * Checks LowerText against written-out results and against QString::toLower, so the two must agree
 * on each sample. A second test requires text with nothing to lower to come back without a copy.
 */
#include "import/lowertext.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

using Korimo::Loaders::LowerText;

TEST(LowerText, LowersAsQtDoes) {
    struct Case {
        const char *what;
        QString text;
        QString expected;
    };
    // Cyrillic needs two offsets: А to Я lie 0x20 below their small letters, Ѐ to Џ 0x50, so Ё
    // (U+0401) becomes ё (U+0451).
    const QList<Case> cases = {
        {"ASCII", QStringLiteral("GPRS-Internet 12"), QStringLiteral("gprs-internet 12")},
        {"basic Cyrillic", QStringLiteral("Исходящий ВЫЗОВ"), QStringLiteral("исходящий вызов")},
        {"Ё and ё", QStringLiteral("ЁЖИК ёж"), QStringLiteral("ёжик ёж")},
        {"Ѐ to Џ", QStringLiteral("ЀЂЃЄЅІЇЈЉЊЋЌЍЎЏ"), QStringLiteral("ѐђѓєѕіїјљњћќѝўџ")},
        {"no capitals", QStringLiteral("звонок sms"), QStringLiteral("звонок sms")},
        {"Greek after Cyrillic", QStringLiteral("Звонок ΑΒΓ"), QStringLiteral("звонок αβγ")},
        {"Latin-1", QStringLiteral("ÄÖÜ Straße"), QStringLiteral("äöü straße")},
        {"a character outside the tables only", QStringLiteral("№ 5"), QStringLiteral("№ 5")},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LowerText(c.text), c.expected);
        EXPECT_EQ(LowerText(c.text), c.text.toLower());
    }
}

TEST(LowerText, TextWithoutCapitalsIsShared) {
    const QString text = QStringLiteral("исходящий 123");
    // Equal data pointers mean that the result shares the argument's buffer.
    EXPECT_EQ(LowerText(text).constData(), text.constData());
}
