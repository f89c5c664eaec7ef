// The number keys the call-detail build groups counterparts by, and the packed dates of its
// stored rows.

#include "analysis/phonedetailbuild.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

using Korimo::Classes::PhoneDetail::PhoneNumberKey;
using Korimo::Classes::PhoneDetail::TPhoneDetailBuild;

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

TEST(PhoneDetailPackedDate, PacksDatesOfItsRangeAndLeavesOthersWide) {
    // Dates that pack come back whole, in the order of their values.
    const qint64 packed[] = {0,
                             19700101000000,
                             19700101000001,
                             19991231235959,
                             20240229120000,
                             20260504101500,
                             20261231235959,
                             21021231235959};
    quint32 previous = 0;
    for (const qint64 d : packed) {
        const quint32 p = TPhoneDetailBuild::PackDate(d);
        EXPECT_NE(p, TPhoneDetailBuild::WideDate) << d;
        EXPECT_EQ(TPhoneDetailBuild::UnpackDate(p), d) << d;
        if (d != 0) {
            EXPECT_GT(p, previous) << d;
        }
        previous = p;
    }
    // Outside the packed years, or a field out of its range.
    for (const qint64 d : {qint64(19691231235959), qint64(21030101000000), qint64(99991231235959),
                           qint64(20260504101560), qint64(20260504106000), qint64(20260504241500),
                           qint64(20260500101500), qint64(20260532101500), qint64(20261304101500),
                           qint64(20260004101500), qint64(-20260504101500), qint64(1)})
        EXPECT_EQ(TPhoneDetailBuild::PackDate(d), TPhoneDetailBuild::WideDate) << d;
}
