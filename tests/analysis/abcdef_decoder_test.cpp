/*
 * Checks how a numbering plan text is loaded and how phone numbers are then turned into an
 * operator, a region and an icon. One group of tests looks numbers up in a plan file through a
 * fixture, which shortens the operator names and registers its decoder as the one the static
 * GetOperator uses. The other group joins PlanHead, RangeA and RangeB into small plans in memory
 * and loads them through Load, which collects the error dialogs. The registered decoder is state
 * shared by the whole process, so a test that sets it must leave it cleared for the next one.
 */
#include "analysis/abcdefdecoder.h"
#include "analysis/abcdefoperatornames.h"
#include "platform/zip/zip.h"
#include "testkit/dialoganswerer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Korimo::Classes::AbcDefDecoder;
using Rtl::Currency;

namespace {

// ASSERT_TRUE cannot be used in a function that returns a value, so a file that does not open is
// recorded as a failure and the caller goes on with an empty plan.
QByteArray FixturePlan() {
    QFile f(QStringLiteral(TARVEXA_FIXTURES "/analysis/abcdef_plan.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The decoder of the run over the hand-made plan, operators renamed as at start-up.
class AbcDefRun : public ::testing::Test {
protected:
    // The plan is loaded inside the constructor, so the dialog log is checked right after it; a
    // fatal failure here skips the test body. The names are adjusted before the decoder is
    // registered, so GetOperator answers with the short ones, such as "МТС".
    void SetUp() override {
        FDecoder = std::make_unique<TAbcDefDecoder>(true, FixturePlan());
        ASSERT_TRUE(FDialogs.Log().isEmpty()) << FDialogs.MessageTexts().join('\n').toStdString();
        AdjustOperatorNames(FDecoder->Operators());
        TAbcDefDecoder::SetRunDecoder(FDecoder.get());
    }
    // Runs while FDecoder is still alive, and also after a fatal failure in SetUp, so the pointer
    // to this test's decoder does not stay registered.
    void TearDown() override { TAbcDefDecoder::SetRunDecoder(nullptr); }

    // Declared ahead of FDecoder, so it exists before the plan is loaded and is destroyed after
    // the decoder.
    TestKit::ScriptedDialogs FDialogs;
    std::unique_ptr<TAbcDefDecoder> FDecoder;
};

} // namespace

TEST_F(AbcDefRun, LoadsSectionsSkippingComments) {
    ASSERT_EQ(FDecoder->Operators().size(), 5);
    EXPECT_EQ(FDecoder->RegOblast(),
              QStringList({"Московская обл.", "г. Москва", "Свердловская обл", "Регион|с чертой"}));
    EXPECT_EQ(FDecoder->RegRayons(), QStringList({"Одинцовский р-н"}));
    EXPECT_EQ(FDecoder->RegTowns(), QStringList({"Одинцово", "Екатеринбург"}));
    ASSERT_EQ(FDecoder->Codes().size(), 8);
    // Both ends of a range belong to it: 4950000000 to 4950999999 is one million numbers. The
    // indexes count from 1, so 1 is the first entry of a list, here "Московская обл.",
    // "Одинцовский р-н" and "Одинцово".
    const TCodeRecord &r = FDecoder->Codes().at(2);
    EXPECT_EQ(r.aCodeBegin, 4950000000ull);
    EXPECT_EQ(r.aCodeEnd, 4950999999ull);
    EXPECT_EQ(r.aOperatorIdx, 1);
    EXPECT_EQ(r.aReg_OblastIdx, 1);
    EXPECT_EQ(r.aReg_RayonIdx, 1);
    EXPECT_EQ(r.aReg_TownIdx, 1);
}

TEST_F(AbcDefRun, GetOperatorCases) {
    struct Case {
        const char *number;
        const char *servicePrep;
        // Zero gives a short or service number the free name and icon, a nonzero amount the paid
        // ones. The sign does not matter: "11" with -10000 is paid too.
        qint64 costRaw;
        bool serviceOrShort;
        const char *operName;
        const char *region;
        const char *icon;
    };
    // A number outside the plan is named by its leading digits: "1234567890" gives "123",
    // "81234567890" keeps its 8 and gives "8123", and "5" gives an empty name. "Unknown" is
    // recognised in both spellings and stays unknown even with a cost. "INTERNET" wins over the
    // short number "0611" and its cost, but it is compared exactly, so "internet" goes to the
    // plan.
    const Case cases[] = {
        // mobile numbers, with and without country code or 8 prefix
        {"9161234567", "CALL", 0, false, "МТС", "", "oper_mts"},
        {"79161234567", "CALL", 0, false, "МТС", "", "oper_mts"},
        {"89161234567", "SMS", 0, false, "МТС", "", "oper_mts"},
        {"+79161234567", "CALL", 0, false, "МТС", "", "oper_mts"},
        {"791612345670", "CALL", 0, false, "МТС", "", "oper_mts"}, // "7" + ten digits + "0"
        {"9031234567", "CALL", 0, false, "БиЛайн", "", "oper_bee"},
        {"89211234567", "CALL", 0, false, "МегаФон", "", "oper_mgf"},
        {"9520000000", "CALL", 0, false, "Вотек Мобайл (TELE2)", "", "oper_tele2"},
        {"9520000999", "CALL", 0, false, "Вотек Мобайл (TELE2)", "", "oper_tele2"}, // last one
        // geographic numbers; a mobile operator's fixed line is marked
        {"84950234567", "CALL", 0, false, "МТС (стац.)",
         "Московская обл., Одинцовский р-н, Одинцово", "oper_common"},
        {"74991234567", "CALL", 0, false, "ООО \"Городская связь\"", "г. Москва", "oper_common"},
        {"3433123456", "CALL", 0, false, "ООО \"Городская связь\"",
         "Свердловская обл, Екатеринбург", "oper_common"},
        {"3434000001", "CALL", 0, false, "Вотек Мобайл (TELE2)", "Регион|с чертой", "oper_tele2"},
        // short and service numbers
        {"0611", "CALL", 0, true, "Короткий номер", "", "oper_service_free"},
        {"0611", "CALL", 25000, true, "Короткий номер (платный)", "", "oper_service_payed"},
        {"11", "CALL", -10000, true, "Короткий номер (платный)", "", "oper_service_payed"},
        {"MEGAF", "SMS", 0, true, "Сервисный номер", "", "oper_service_free"},
        {"Tele2Info", "SMS", 0, true, "Сервисный номер", "", "oper_service_free"},
        {"Bank-Info-Service", "SMS", 5000, true, "Сервисный номер (платный)", "",
         "oper_service_payed"},
        // unknown numbers
        {"9520001000", "CALL", 0, false, "952", "", "oper_unknown"}, // just past a range
        {"1234567890", "CALL", 0, false, "123", "", "oper_unknown"},
        {"81234567890", "CALL", 0, false, "8123", "", "oper_unknown"},
        {"5", "CALL", 0, false, "", "", "oper_unknown"},
        {"", "CALL", 0, false, "", "", "oper_unknown"},
        {"UNKNOWN", "CALL", 0, false, "UNKNOWN", "UNKNOWN", "oper_unknown"},
        {"Unknown", "CALL", 15000, false, "UNKNOWN", "UNKNOWN", "oper_unknown"},
        // internet rows never reach the plan
        {"9161234567", "INTERNET", 0, false, "Internet", "", "oper_internet"},
        {"0611", "INTERNET", 10000, false, "Internet", "", "oper_internet"},
        {"9161234567", "internet", 0, false, "МТС", "", "oper_mts"},
    };
    // the second pass answers from the cache
    for (int pass = 0; pass < 2; ++pass) {
        // The table repeats numbers with another cost or service, such as "0611" free, paid and as
        // internet. An answer remembered under the number alone would therefore fail in one of the
        // rows.
        for (const Case &c : cases) {
            // The cost is part of the trace because the number alone does not tell the repeated
            // rows apart.
            SCOPED_TRACE(::testing::Message() << "pass " << pass << ", number \"" << c.number
                                              << "\", cost " << c.costRaw);
            const TOperatorRegionIcon r = TAbcDefDecoder::GetOperator(
                QString::fromUtf8(c.number), QString::fromUtf8(c.servicePrep),
                Currency::FromRaw(c.costRaw));
            EXPECT_EQ(r.IsServiceOrShort, c.serviceOrShort);
            EXPECT_EQ(r.OperName, QString::fromUtf8(c.operName));
            EXPECT_EQ(r.Region, QString::fromUtf8(c.region));
            EXPECT_EQ(r.icon, QString::fromUtf8(c.icon));
        }
    }
}

// Uses a second decoder built without the cache and without AdjustOperatorNames, so the operator
// keeps the plan's long name and an empty icon. The misses are a number just below code 916, one
// of zeros, and "916999999", which has nine digits.
TEST_F(AbcDefRun, LookupWithoutCacheAndInternationalNumbers) {
    TAbcDefDecoder plain(false, FixturePlan());
    TOperatorRegion r;
    ASSERT_TRUE(plain.GetRegionOperatorByPhoneNum(QStringLiteral("9169999999"), r));
    EXPECT_EQ(r.OperInfo.OperName, QStringLiteral("Мобильные ТелеСистемы")); // not renamed
    EXPECT_EQ(r.OperInfo.Icon, QString());
    EXPECT_FALSE(plain.GetRegionOperatorByPhoneNum(QStringLiteral("9159999999"), r));
    EXPECT_FALSE(plain.GetRegionOperatorByPhoneNum(QStringLiteral("0000000000"), r));
    EXPECT_FALSE(plain.GetRegionOperatorByPhoneNum(QStringLiteral("916999999"), r));

    // an international number and the domestic one with the same last ten digits
    for (TAbcDefDecoder *d : {&plain, FDecoder.get()}) {
        // The numbers share the last ten digits 9161234567. A cache keyed by those digits would
        // hand the international answer to the domestic number in the first pass, or the domestic
        // one to the international number in the second.
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_TRUE(d->GetRegionOperatorByPhoneNum(QStringLiteral("+449161234567"), r));
            EXPECT_EQ(r.OperInfo.OperName, QStringLiteral("Международный"));
            EXPECT_TRUE(r.Reg_Oblast.isEmpty());
            ASSERT_TRUE(d->GetRegionOperatorByPhoneNum(QStringLiteral("9161234567"), r));
            EXPECT_NE(r.OperInfo.OperName, QStringLiteral("Международный"));
            ASSERT_TRUE(d->GetRegionOperatorByPhoneNum(QStringLiteral("89161234567"), r));
            EXPECT_NE(r.OperInfo.OperName, QStringLiteral("Международный"));
        }
    }
}

// Names are replaced in place, so the result has the order and length of the input. Several
// spellings fall together as "МТС" or "БиЛайн", "Вотек Мобайл" gains the suffix "(TELE2)" while
// "Tele2" does not, and a name without a match stays as it is with the icon "oper_common".
TEST(AbcDefOperatorNames, RenamesAndIcons) {
    TOperators ops;
    for (const char *name :
         {"Мобильные ТелеСистемы", "МобильныеТелеСистемы", "MTS", "Вымпел-Коммуникации", "Билайн",
          "МегаФон", "Кемеровская Мобильная Связь", "Вотек Мобайл", "Tele2", "Т2 Мобайл", "МОТИВ",
          "Мегафон", "ОАО МТТ"})
        ops.append(TOperator{QString::fromUtf8(name), QString()});
    AdjustOperatorNames(ops);
    const QList<QPair<QString, QString>> expected = {
        {"МТС", "oper_mts"},
        {"МТС", "oper_mts"},
        {"МТС", "oper_mts"},
        {"БиЛайн", "oper_bee"},
        {"БиЛайн", "oper_bee"},
        {"МегаФон", "oper_mgf"},
        {"Кемеровская Мобильная Связь (TELE2)", "oper_tele2"},
        {"Вотек Мобайл (TELE2)", "oper_tele2"},
        {"Tele2", "oper_tele2"},
        {"Т2 Мобайл", "oper_tele2"},
        {"МОТИВ", "oper_common"},
        {"Мегафон", "oper_common"}, // compared exactly
        {"ОАО МТТ", "oper_common"},
    };
    // Must be fatal: the loop below uses the index of ops to read expected.
    ASSERT_EQ(ops.size(), expected.size());
    for (int i = 0; i < ops.size(); ++i) {
        EXPECT_EQ(ops[i].OperName, expected[i].first) << i;
        EXPECT_EQ(ops[i].Icon, expected[i].second) << i;
    }
}

namespace {

const QByteArray PlanHead = QByteArrayLiteral("Oper One\r\nOper Two\r\n\r\n"
                                              "Region A\r\n\r\n"
                                              "\r\n"
                                              "Town A\r\n\r\n");
// The fields are the first number, the count, and the operator, region, district and town indexes,
// where 0 means none. The count 100 makes the range 9000000000 to 9000000099.
const QByteArray RangeA = QByteArrayLiteral("9000000000\t     100\t   1\t   1\t   0\t   1\r\n");
const QByteArray RangeB = QByteArrayLiteral("9100000000\t     100\t   2\t   0\t   0\t   0\r\n");

struct LoadResult {
    QStringList messages;
    QStringList captions;
    std::unique_ptr<TAbcDefDecoder> decoder;
};

// The dialogs object has to exist before the decoder, which reports load errors from its
// constructor. Texts and captions are copied out because the object ends with this function, while
// the decoder is handed to the caller.
LoadResult Load(const QByteArray &plan) {
    LoadResult res;
    TestKit::ScriptedDialogs dialogs;
    res.decoder = std::make_unique<TAbcDefDecoder>(false, plan);
    res.messages = dialogs.MessageTexts();
    for (const auto &e : dialogs.Log()) {
        res.captions.append(e.caption);
        EXPECT_EQ(e.icon, Platform::MsgIcon::Error);
    }
    return res;
}

bool Finds(TAbcDefDecoder &d, const char *number) {
    TOperatorRegion r;
    return d.GetRegionOperatorByPhoneNum(QString::fromLatin1(number), r);
}

} // namespace

TEST(AbcDefLoad, ErrorsNameTheLineAndKeepWhatWasRead) {
    struct Case {
        const char *what;
        QByteArray plan;
        int line; // 0: loads without error
    };
    // Indexes are checked against the lists of PlanHead: operator 3 of two and town 2 of one are
    // errors. In the last case the two comment lines push the bad line from 10 to 12.
    const Case cases[] = {
        {"good plan", PlanHead + RangeA + RangeB, 0},
        {"no final line end", PlanHead + RangeA + RangeB.chopped(2), 0},
        {"LF line ends", QByteArray(PlanHead + RangeA + RangeB).replace("\r\n", "\n"), 0},
        {"empty line among the ranges", PlanHead + RangeA + "\r\n" + RangeB, 10},
        {"blank line among the ranges", PlanHead + RangeA + "   \r\n" + RangeB, 10},
        {"letter in the count",
         PlanHead + RangeA + "9100000000\t     1x0\t   2\t   0\t   0\t   0\r\n", 10},
        {"letter in the first number",
         PlanHead + RangeA + "91000O0000\t     100\t   2\t   0\t   0\t   0\r\n", 10},
        {"short line", PlanHead + RangeA + "9100000000\t     100\t   2\r\n", 10},
        {"operator index beyond the list",
         PlanHead + RangeA + "9100000000\t     100\t   3\t   0\t   0\t   0\r\n", 10},
        {"town index beyond the list",
         PlanHead + RangeA + "9100000000\t     100\t   1\t   1\t   0\t   2\r\n", 10},
        {"comments count as lines",
         "// head\r\n" + PlanHead + "// ranges\r\n" + RangeA + "9100000000\t\r\n", 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LoadResult res = Load(c.plan);
        if (c.line == 0) {
            EXPECT_TRUE(res.messages.isEmpty());
            EXPECT_TRUE(Finds(*res.decoder, "9100000099"));
        } else {
            // Fatal, because at(0) below needs an entry.
            ASSERT_EQ(res.messages.size(), 1);
            EXPECT_EQ(res.messages.at(0),
                      QStringLiteral("Ошибка при загрузке кодов городов на строке: ") +
                          QString::number(c.line));
            EXPECT_EQ(res.captions.at(0), QStringLiteral("Загрузка кодов городов"));
            // Loading ends at the first bad line instead of skipping it: in the two blank line
            // cases a correct RangeB follows and is still not found.
            EXPECT_FALSE(Finds(*res.decoder, "9100000000"));
        }
        // what was read before the error stays
        EXPECT_EQ(res.decoder->Operators().size(), 2);
        EXPECT_TRUE(Finds(*res.decoder, "9000000000"));
        EXPECT_TRUE(Finds(*res.decoder, "9000000099"));
        EXPECT_FALSE(Finds(*res.decoder, "9000000100"));
    }
}

// 9000000050 lies in the second line (Oper Two, no region) and in RangeA (Oper One, Region A). The
// empty region confirms that the earlier line answered. The last line has a count of 0 and loads
// without a message.
TEST(AbcDefLoad, UnsortedPlanIsSearchedInPlanOrder) {
    // overlapping ranges out of order: the first listed wins
    LoadResult res = Load(PlanHead + RangeB + "9000000000\t     100\t   2\t   0\t   0\t   0\r\n" +
                          RangeA + "9000000050\t       0\t   1\t   0\t   0\t   0\r\n");
    ASSERT_TRUE(res.messages.isEmpty());
    TOperatorRegion r;
    ASSERT_TRUE(res.decoder->GetRegionOperatorByPhoneNum(QStringLiteral("9000000050"), r));
    EXPECT_EQ(r.OperInfo.OperName, QStringLiteral("Oper Two"));
    EXPECT_TRUE(r.Reg_Oblast.isEmpty());
    EXPECT_TRUE(Finds(*res.decoder, "9100000000"));
}

TEST(AbcDefLoad, PlanFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        TestKit::ScriptedDialogs dialogs;
        auto d = TAbcDefDecoder::CreateFromFile(false, dir.filePath(QStringLiteral("none.zip")));
        EXPECT_EQ(dialogs.MessageTexts(),
                  QStringList({QStringLiteral("Ошибка при загрузке кодов городов на строке: 1")}));
        EXPECT_TRUE(d->Operators().isEmpty());
        EXPECT_FALSE(Finds(*d, "9000000000"));
    }
    {
        TestKit::ScriptedDialogs dialogs;
        // The same function also takes the plan as plain text, not zipped.
        auto d = TAbcDefDecoder::CreateFromFile(
            true, QStringLiteral(TARVEXA_FIXTURES "/analysis/abcdef_plan.txt"));
        EXPECT_TRUE(dialogs.Log().isEmpty());
        EXPECT_EQ(d->Codes().size(), 8);
    }
    {
        const QString zip = dir.filePath(QStringLiteral("plan.zip"));
        Platform::Zip::ZipBytes(FixturePlan(), QStringLiteral("PhoneCodeDecoder.txt"), zip);
        TestKit::ScriptedDialogs dialogs;
        auto d = TAbcDefDecoder::CreateFromFile(true, zip);
        EXPECT_TRUE(dialogs.Log().isEmpty());
        EXPECT_EQ(d->Operators().value(4).OperName, QStringLiteral("ООО \"Городская связь\""));
        EXPECT_TRUE(Finds(*d, "9161234567"));
    }
}

// Without a registered decoder GetOperator still answers, with the unknown icon. Registration does
// not take ownership, so a decoder on the stack can be used, and its destruction clears the
// registration. The region text leaves out the empty district: "Region A, Town A".
TEST(AbcDefRunDecoder, NoDecoderAndDestroyedDecoder) {
    TAbcDefDecoder::SetRunDecoder(nullptr);
    EXPECT_EQ(TAbcDefDecoder::GetOperator(QStringLiteral("9161234567"), QStringLiteral("CALL"),
                                          Currency())
                  .icon,
              QStringLiteral("oper_unknown"));
    {
        TAbcDefDecoder d(true, PlanHead + RangeA);
        TAbcDefDecoder::SetRunDecoder(&d);
        EXPECT_EQ(TAbcDefDecoder::GetOperator(QStringLiteral("9000000001"), QStringLiteral("CALL"),
                                              Currency())
                      .Region,
                  QStringLiteral("Region A, Town A"));
    }
    EXPECT_EQ(TAbcDefDecoder::RunDecoder(), nullptr);
}
