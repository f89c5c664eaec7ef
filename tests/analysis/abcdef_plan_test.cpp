#include "analysis/abcdefdecoder.h"
#include "analysis/abcdefoperatornames.h"
#include "resources/resources.h"
#include "testkit/dialoganswerer.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace Korimo::Classes::AbcDefDecoder;

// The plan embedded at build time.
TEST(AbcDefEmbeddedPlan, LoadsAndNamesMoscowAndMobileNumbers) {
    TestKit::ScriptedDialogs dialogs;
    TAbcDefDecoder decoder(true);
    ASSERT_TRUE(dialogs.Log().isEmpty()) << dialogs.MessageTexts().join('\n').toStdString();
    ASSERT_GT(decoder.Operators().size(), 3);
    ASSERT_GT(decoder.RegOblast().size(), 50);
    ASSERT_GT(decoder.Codes().size(), 100);

    // sorted, not overlapping, every index within its list
    quint64 lastEnd = 0;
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
    TAbcDefDecoder::SetRunDecoder(&decoder);
    const auto op = [](const char *number) {
        return TAbcDefDecoder::GetOperator(QString::fromLatin1(number), QStringLiteral("CALL"),
                                           Rtl::Currency());
    };

    const TOperatorRegionIcon moscow = op("84991234567");
    EXPECT_EQ(moscow.Region, QStringLiteral("г. Москва"));
    EXPECT_FALSE(moscow.IsServiceOrShort);
    EXPECT_TRUE(op("+74951234567").Region.startsWith(QStringLiteral("Московская")));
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

// Every icon name the decoder and the start-up give has its bitmap.
TEST(AbcDefEmbeddedPlan, OperatorIcons) {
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
