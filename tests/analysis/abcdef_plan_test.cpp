/*
 * Loads the numbering plan built into the program and checks its structure, its answers for sample
 * numbers and the icons those answers name. Each plan test installs scripted dialogs, builds a
 * decoder and stops if loading raised a dialog. Lookups go either straight to that decoder or
 * through the static GetOperator, which needs the decoder registered first and its operator names
 * adjusted to give the expected names and icons. The registered pointer refers to a local object,
 * so the tests that set it clear it before they end.
 */
#include "analysis/abcdefdecoder.h"
#include "analysis/abcdefoperatornames.h"
#include "resources/resources.h"
#include "testkit/dialoganswerer.h"

#include <QImage>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Korimo::Classes::AbcDefDecoder;

// The plan embedded at build time.
TEST(AbcDefEmbeddedPlan, LoadsAndNamesMoscowAndMobileNumbers) {
    // Must exist before the decoder, so that a dialog raised while the plan loads is recorded and
    // its text becomes the failure message.
    TestKit::ScriptedDialogs dialogs;
    TAbcDefDecoder decoder(true);
    ASSERT_TRUE(dialogs.Log().isEmpty()) << dialogs.MessageTexts().join('\n').toStdString();
    ASSERT_GT(decoder.Operators().size(), 3);
    ASSERT_GT(decoder.RegOblast().size(), 50);
    ASSERT_GT(decoder.Codes().size(), 100);

    // sorted, not overlapping, every index within its list
    quint64 lastEnd = 0;
    // Comparing each begin with the previous end proves order and absence of overlap in one pass.
    // With lastEnd starting at 0, the first range must begin above 0. The index bounds are
    // inclusive: an index equal to its list's size passes.
    for (const TCodeRecord &r : decoder.Codes()) {
        ASSERT_GT(r.aCodeBegin, lastEnd);
        ASSERT_LE(r.aCodeBegin, r.aCodeEnd);
        ASSERT_LE(r.aOperatorIdx, decoder.Operators().size());
        ASSERT_LE(r.aReg_OblastIdx, decoder.RegOblast().size());
        ASSERT_LE(r.aReg_RayonIdx, decoder.RegRayons().size());
        ASSERT_LE(r.aReg_TownIdx, decoder.RegTowns().size());
        lastEnd = r.aCodeEnd;
    }

    AdjustOperatorNames(decoder.Operators());
    // Only EXPECT checks follow, and they let the test run on after a failure, so the reset at the
    // end is still reached. An ASSERT here could return early and leave a pointer to a destroyed
    // decoder.
    TAbcDefDecoder::SetRunDecoder(&decoder);
    const auto op = [](const char *number) {
        return TAbcDefDecoder::GetOperator(QString::fromLatin1(number), QStringLiteral("CALL"),
                                           Rtl::Currency());
    };

    // The samples mix a leading 8, a leading +7 and bare ten-digit numbers; all of them must be
    // looked up by the same last ten digits, here 4991234567.
    const TOperatorRegionIcon moscow = op("84991234567");
    EXPECT_EQ(moscow.Region, QStringLiteral("г. Москва"));
    EXPECT_FALSE(moscow.IsServiceOrShort);
    EXPECT_EQ(op("+74951234567").Region, QStringLiteral("г. Москва"));
    EXPECT_EQ(op("88121234567").Region, QStringLiteral("г. Санкт-Петербург"));

    const TOperatorRegionIcon bee = op("89031234567");
    EXPECT_EQ(bee.OperName, QStringLiteral("БиЛайн"));
    EXPECT_EQ(bee.icon, QStringLiteral("oper_bee"));
    const TOperatorRegionIcon mgf = op("79201234567");
    EXPECT_EQ(mgf.OperName, QStringLiteral("МегаФон"));
    EXPECT_EQ(mgf.icon, QStringLiteral("oper_mgf"));
    const TOperatorRegionIcon mts = op("9821234567");
    EXPECT_EQ(mts.OperName, QStringLiteral("МТС"));
    EXPECT_EQ(mts.icon, QStringLiteral("oper_mts"));

    TAbcDefDecoder::SetRunDecoder(nullptr);
}

// Moscow's city codes 495 and 499 name the city, 496 and 498 the region around it, in the
// spellings the plan gives both elsewhere.
TEST(AbcDefEmbeddedPlan, MoscowCityAndRegionCodes) {
    TestKit::ScriptedDialogs dialogs;
    TAbcDefDecoder decoder(true);
    ASSERT_TRUE(dialogs.Log().isEmpty()) << dialogs.MessageTexts().join('\n').toStdString();
    EXPECT_TRUE(decoder.RegOblast().contains(QStringLiteral("г. Москва")));
    EXPECT_TRUE(decoder.RegOblast().contains(QStringLiteral("Московская обл.")));
    struct Case {
        const char *number;
        const char *region;
    };
    // Includes both ends of a code, such as 4950000000 and 4959999999, so a range cut short at
    // either side shows up.
    const Case cases[] = {
        {"4950000000", "г. Москва"},        {"4951234567", "г. Москва"},
        {"84959999999", "г. Москва"},       {"+74991234567", "г. Москва"},
        {"4990000000", "г. Москва"},        {"4960000000", "Московская обл."},
        {"74961234567", "Московская обл."}, {"84969999999", "Московская обл."},
        {"4981234567", "Московская обл."},  {"+74989999999", "Московская обл."},
    };
    for (const Case &c : cases) {
        TOperatorRegion r;
        ASSERT_TRUE(decoder.GetRegionOperatorByPhoneNum(QString::fromLatin1(c.number), r))
            << c.number;
        EXPECT_EQ(r.Reg_Oblast, QString::fromUtf8(c.region)) << c.number;
    }
}

// The mobile ranges come from the regulator's registry, operators renamed as at start-up.
TEST(AbcDefEmbeddedPlan, MobileRangesOfTheRegistry) {
    TestKit::ScriptedDialogs dialogs;
    TAbcDefDecoder decoder(true);
    ASSERT_TRUE(dialogs.Log().isEmpty()) << dialogs.MessageTexts().join('\n').toStdString();
    // Counts ranges by their first number only, within the ten-digit numbers starting with 9. The
    // check is a lower bound, so a plan with more ranges still passes.
    const auto mobile =
        std::count_if(decoder.Codes().cbegin(), decoder.Codes().cend(), [](const TCodeRecord &r) {
            return r.aCodeBegin >= 9000000000ull && r.aCodeBegin <= 9999999999ull;
        });
    EXPECT_GE(mobile, 9000);

    AdjustOperatorNames(decoder.Operators());
    TAbcDefDecoder::SetRunDecoder(&decoder);
    struct Case {
        const char *number;
        const char *operName;
        const char *region;
        const char *icon;
    };
    // The boundary rows pin inclusive ends: 9000299999 belongs to one operator, 9000300000 to
    // 9000499999 to the next, and 9000500000 to the first operator again but in another region.
    const Case cases[] = {
        {"89161234567", "МТС", "г. Москва и Московская область", "oper_mts"},
        {"9851234567", "МТС", "г. Москва и Московская область", "oper_mts"},
        {"9031234567", "БиЛайн", "г. Москва и Московская область", "oper_bee"},
        {"9201234567", "МегаФон", "Ярославская обл.", "oper_mgf"},
        {"9521234567", "Т2 Мобайл", "Рязанская обл.", "oper_tele2"},
        // the registry writes this range's region "г. Москва * Московская область"
        {"9001400000", "Т2 Мобайл", "г. Москва и Московская область", "oper_tele2"},
        {"9010137200", "МиАТел", "г. Санкт-Петербург и Ленинградская область", "oper_common"},
        // the registry's range 900 0300000-0499999 and its neighbours
        {"9000299999", "Т2 Мобайл", "Челябинская обл.", "oper_tele2"},
        {"9000300000", "ЕКАТЕРИНБУРГ-2000", "Свердловская обл.", "oper_common"},
        {"9000499999", "ЕКАТЕРИНБУРГ-2000", "Свердловская обл.", "oper_common"},
        {"9000500000", "Т2 Мобайл", "Кемеровская обл.", "oper_tele2"},
    };
    for (const Case &c : cases) {
        const TOperatorRegionIcon r = TAbcDefDecoder::GetOperator(
            QString::fromLatin1(c.number), QStringLiteral("CALL"), Rtl::Currency());
        EXPECT_EQ(r.OperName, QString::fromUtf8(c.operName)) << c.number;
        EXPECT_EQ(r.Region, QString::fromUtf8(c.region)) << c.number;
        EXPECT_EQ(r.icon, QString::fromLatin1(c.icon)) << c.number;
    }
    TAbcDefDecoder::SetRunDecoder(nullptr);
}

// Every icon name the decoder and the start-up give has its bitmap.
TEST(AbcDefEmbeddedPlan, OperatorIcons) {
    // Reading and decoding are asserted separately, so a failure tells an absent resource from one
    // that is not a readable image.
    for (const char *name :
         {"oper_mts", "oper_bee", "oper_mgf", "oper_tele2", "oper_common", "oper_unknown",
          "oper_internet", "oper_service_payed", "oper_service_free"}) {
        QByteArray bytes;
        ASSERT_TRUE(
            Korimo::Resources::Read(QString::fromLatin1(name), QStringLiteral("BITMAP"), bytes))
            << name;
        QImage image;
        ASSERT_TRUE(image.loadFromData(bytes)) << name;
        EXPECT_EQ(image.size(), QSize(16, 16)) << name;
    }
}
