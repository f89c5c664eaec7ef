// The number keys the call-detail build groups counterparts by.

#include "analysis/phonedetailbuild.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

using Korimo::Classes::PhoneDetail::PhoneNumberKey;

TEST(PhoneNumberKey, EqualForEqualTextsOnlyAndZeroForOtherTexts) {
    // Numbers of digits: every text its own key, leading zeros and lengths kept apart.
    const QStringList numbers = {"0",
                                 "00",
                                 "000",
                                 "1",
                                 "01",
                                 "10",
                                 "611",
                                 "0611",
                                 "00611",
                                 "06110",
                                 "4951234567",
                                 "84951234567",
                                 "74951234567",
                                 "12345678901234567",
                                 "99999999999999999",
                                 "00000000000000000",
                                 "10000000000000000"};
    QHash<quint64, QString> seen;
    for (const QString &n : numbers) {
        const quint64 key = PhoneNumberKey(n);
        EXPECT_NE(key, 0u) << n.toStdString();
        EXPECT_FALSE(seen.contains(key))
            << n.toStdString() << " and " << seen.value(key).toStdString();
        seen.insert(key, n);
        EXPECT_EQ(PhoneNumberKey(QString(n)), key); // the same text again
    }
    // Any other text is grouped by itself.
    for (const char *text : {"", "+74951234567", "8 495 123", "MEGAF", "611a", "-611",
                             "123456789012345678", "\xd9\xa1\xd9\xa2" /* Arabic-Indic digits */})
        EXPECT_EQ(PhoneNumberKey(QString::fromUtf8(text)), 0u) << text;
}
