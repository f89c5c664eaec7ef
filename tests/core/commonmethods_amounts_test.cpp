/*
 * Checks how the common helpers turn operators' texts into amounts, phone numbers, service names,
 * charged durations, directory names and quoted lists. Most tests walk a table of inputs and
 * expected results, and amounts are compared as exact raw integers, not as floating point. The
 * cleaning of amount texts is also checked against a slower reference written here. Some helpers
 * read process-wide settings: the format settings, the cost correction and the settings file. A
 * test that changes one of these saves it first and puts it back, so that the order of the tests
 * does not matter.
 */
#include "core/commonmethods.h"
#include "platform/ini/memini.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"

#include <gtest/gtest.h>

using Korimo::Classes::Common::CommonMethods;
using Rtl::Currency;

namespace {

// A raw value counts ten-thousandths, so 12345600 stands for 1234.56 and 1 for 0.0001. Building
// expected values this way keeps the parser under test out of them.
Currency Raw(qint64 raw) {
    return Currency::FromRaw(raw);
}

// Comma and dot both serve as decimal separator, ordinary and non-breaking spaces are dropped, and
// a doubled separator counts as one, so "1..5" gives 15000. Digits past the fourth decimal are
// rounded: "12.34567" is 123456.7 ten-thousandths and becomes 123457. An exact half goes to the
// even neighbour, so 1.5 and 2.5 ten-thousandths both become 2. MyStrToFloat must agree in each
// case.
TEST(CommonMethodsAmounts, MyStrToCurrReadsOperatorAmounts) {
    const QString nbsp(QChar(0x00A0));
    struct Case {
        QString text;
        qint64 raw;
    };
    const std::vector<Case> cases = {
        {"1 234,56", 12345600},
        {"1" + nbsp + "234,56", 12345600},
        {"1 234" + nbsp + ",56", 12345600},
        {"-1 234,56", -12345600},
        {"+5", 50000},
        {" 7 ", 70000},
        {"0,5", 5000},
        {"1..5", 15000},
        {"1,,5", 15000},
        {"12.34567", 123457},
        {"0.00005", 0}, // half to even
        {"0.00015", 2}, // half to even
        {"0.00025", 2}, // half to even
        {"-0.00015", -2},
        {"100", 1000000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CommonMethods::MyStrToCurr(c.text), Raw(c.raw));
        EXPECT_EQ(CommonMethods::MyStrToFloat(c.text), Raw(c.raw));
    }
}

// A thousands dot is not understood: "1.234,56" turns into "1.234.56", which has two separators.
// Three dots shrink only to two, so "1...5" fails where "1..5" passes. Empty and blank texts count
// as no number, not as zero.
TEST(CommonMethodsAmounts, NoNumberRaisesOrGivesDefault) {
    // This is -0.0077, which none of the texts could be read as, so getting it back proves that
    // the default was used.
    const Currency def = Raw(-77);
    for (const QString text : {"1.234,56", "1...5", "abc", "12a", "", " ", "1-2", "--1"}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_THROW(CommonMethods::MyStrToCurr(text), Rtl::EConvertError);
        EXPECT_EQ(CommonMethods::MyStrToCurrDef(text, def), def);
        EXPECT_EQ(CommonMethods::MyStrToFloatDef(text, def), def);
    }
    // A readable text must win over the default, also with spaces around it.
    EXPECT_EQ(CommonMethods::MyStrToCurrDef("3,5", def), Raw(35000));
    EXPECT_EQ(CommonMethods::MyStrToFloatDef(" -2 ", def), Raw(-20000));
}

// The cleaning step done pass by pass, as a reference for the one-pass form.
QString CleanedStepByStep(const QString &str) {
    QString s = str;
    // Commas turn into dots first, so that mixed pairs such as ",." are shortened by the later
    // step as well.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    // Spaces go before the pairs are shortened: "1. .5" becomes "1..5" and then "1.5".
    s.remove(QLatin1Char(' '));
    // This is a single pass from left to right over pairs that do not overlap, and its result is
    // not searched again. Three dots become two, and four also become two.
    s.replace(QStringLiteral(".."), QStringLiteral("."));
    s.remove(QLatin1Char(' '));
    // Non-breaking spaces go only after the pairs were shortened. Dots parted by one therefore
    // stay two: "1.", the space and ".5" end as "1..5", which is no number. Moving this step up
    // would make such a text readable.
    s.remove(QChar(0x00A0));
    return s;
}

// The texts are chosen where the order of the steps shows: runs of one to five separators,
// separators parted by either kind of space, and tabs, exponents and non-Latin digits. No result
// is written down for them; the reference and the strict parser decide what is expected.
TEST(CommonMethodsAmounts, OnePassCleaningMatchesStepByStep) {
    const QString nb(QChar(0x00A0));
    const QStringList texts = {"",
                               ".",
                               "..",
                               "...",
                               "....",
                               ".....",
                               ",",
                               ",,",
                               ",.,",
                               ". .",
                               "1. .5",
                               "1 ..5",
                               "1." + nb + ".5",
                               "1," + nb + ",5",
                               nb + "1" + nb,
                               "1...5",
                               "1....5",
                               "1.,.,5",
                               "1 , 5",
                               "  ",
                               nb,
                               "12",
                               "12.5",
                               "-1 234,5",
                               "1.2.3",
                               "0..0..1",
                               "1.. .5",
                               "5,",
                               ",5",
                               "1e3",
                               "1,5e-2",
                               "--1",
                               "1" + nb + nb + "2",
                               "1.\t5",
                               "١٢",
                               "1 ,, 2,,,3"};
    for (const QString &t : texts) {
        SCOPED_TRACE(t.toStdString());
        const QString cleaned = CleanedStepByStep(t);
        Currency expected;
        // The cleaned text uses a dot, so it is read with the invariant settings. If it can be
        // read, MyStrToCurr must give the same value, and otherwise it must raise.
        if (Rtl::TryStrToCurr(cleaned, expected, Rtl::TFormatSettings::Invariant())) {
            EXPECT_EQ(CommonMethods::MyStrToCurr(t), expected);
        } else {
            try {
                CommonMethods::MyStrToCurr(t);
                // Reached only if the call above did not raise. It records the failure and lets
                // the loop go on to the next text.
                ADD_FAILURE() << "no raise";
            } catch (const Rtl::EConvertError &e) {
                // The message names the cleaned text.
                EXPECT_TRUE(e.Message().contains(cleaned));
            }
        }
    }
}

TEST(CommonMethodsAmounts, DecimalSeparatorDoesNotFollowTheProcessFormat) {
    Rtl::TFormatSettings saved = Rtl::FormatSettings();
    // FormatSettings returns a reference to the settings of the whole process, so this assignment
    // takes effect everywhere until it is undone.
    Rtl::FormatSettings().DecimalSeparator = QLatin1Char(',');
    const Currency v = CommonMethods::MyStrToCurrDef("12,5", Raw(0));
    // The settings are put back before the check, so even a failed check leaves them restored for
    // the tests that follow.
    Rtl::FormatSettings() = saved;
    EXPECT_EQ(v, Raw(125000));
}

// Display rounds differently from parsing: an exact half moves away from zero, so -2.5 shows as
// -3. The rounding is done in one step from the stored value: 0.0045 shows as 0.00, whereas going
// through 0.005 would give 0.01. ToFixed and Format must agree.
TEST(CommonMethodsAmounts, DisplayRoundingIsHalfAwayFromZero) {
    struct Case {
        QString text;
        int decimals;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"0,125", 2, "0.13"}, {"-0,125", 2, "-0.13"}, {"2,5", 0, "3"},
        {"-2,5", 0, "-3"},    {"0,0045", 2, "0.00"},  {"1,0005", 3, "1.001"},
    };
    for (const auto &c : cases) {
        const Currency v = CommonMethods::MyStrToCurr(c.text);
        EXPECT_EQ(v.ToFixed(c.decimals), c.shown) << c.text.toStdString();
        // The asterisk takes the number of decimals from the first argument, and the amount
        // follows as the second.
        EXPECT_EQ(Rtl::Format("%.*f", {c.decimals, v}), c.shown) << c.text.toStdString();
    }
}

// The correction is driven by two globals, which the test overwrites for each case. The fixture
// keeps their values from before the test and restores them afterwards, also when a check fails.
class CostCorrection : public ::testing::Test {
protected:
    void SetUp() override {
        code = Korimo::CorrectCostCode;
        factor = Korimo::CorrectCostFactor;
    }
    void TearDown() override {
        Korimo::CorrectCostCode = code;
        Korimo::CorrectCostFactor = factor;
    }
    int code = 0;
    Currency factor;
};

// Code 1 divides by the factor, 0 multiplies by it and -1 leaves the amount alone. In raw units
// the factor 11800 is 1.18, so dividing 1180000 gives 1000000. Results keep four decimals: 1
// divided by 3 gives 3333.
TEST_F(CostCorrection, MultipliesDividesOrLeaves) {
    struct Case {
        int code;
        qint64 factorRaw;
        qint64 in;
        qint64 out;
    };
    const std::vector<Case> cases = {
        {1, 11800, 1180000, 1000000},  // 118.00 / 1.18
        {0, 11800, 1000000, 1180000},  // 100.00 * 1.18
        {-1, 11800, 1180000, 1180000}, // off
        {1, 0, 1180000, 1180000},      // a zero factor counts as 1
        {1, 30000, 10000, 3333},       // four decimals
        {0, 11800, -10001, -11801},    // -1.0001 * 1.18 = -1.180118
    };
    for (const auto &c : cases) {
        Korimo::CorrectCostCode = c.code;
        Korimo::CorrectCostFactor = Raw(c.factorRaw);
        Currency v = Raw(c.in);
        // The amount is changed in place, so v is a fresh copy for each case.
        CommonMethods::CorrectBalanceByConstant(v);
        EXPECT_EQ(v, Raw(c.out)) << c.code << " " << c.factorRaw << " " << c.in;
    }
}

// Separators are dropped only if what remains is a number that fits a signed 64-bit integer;
// otherwise the text comes back untouched, spaces included. 9223372036854775807 is the largest
// that fits, so the number one higher keeps its spaces. The cleaned text is returned and not the
// number, which is why "0012" keeps its zeros. PhoneNumTo10 then takes the last ten characters of
// that result, be they digits or not.
TEST(CommonMethodsPhones, CleaningAndLastTen) {
    struct Case {
        QString in;
        QString sql;
        QString ten;
    };
    const std::vector<Case> cases = {
        {"+7 (812) 000-11-22", "78120001122", "8120001122"},
        {"8 800 ABC-11-22", "8 800 ABC-11-22", " ABC-11-22"},
        {"(495)123", "495123", "495123"},
        {"0012", "0012", "0012"},
        {"---", "---", "---"},
        {"", "", ""},
        {"9223372036854775807", "9223372036854775807", "6854775807"},
        {"9 223 372 036 854 775 808", "9 223 372 036 854 775 808", "54 775 808"},
        {"12345678901234567890", "12345678901234567890", "1234567890"},
        {"+7 912 ЯЯЯ", "+7 912 ЯЯЯ", "+7 912 ЯЯЯ"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(CommonMethods::SpravPhoneNumToSQLPhoneNum(c.in), c.sql);
        EXPECT_EQ(CommonMethods::PhoneNumTo10(c.in), c.ten);
    }
}

// Call categories are compared exactly, so "call" is refused. Charges are recognised by "_PLATA"
// anywhere in the text and in any case, and the underscore is required: "PLATA" alone is not a
// charge.
TEST(CommonMethodsCategories, CallsChargesAndNames) {
    for (const QString s : {"CALL", "SMS", "INTERNET", "OTHER"})
        EXPECT_TRUE(CommonMethods::IsItCall(s)) << s.toStdString();
    for (const QString s : {"call", "ABON_PLATA", "", "PLATA"})
        EXPECT_FALSE(CommonMethods::IsItCall(s)) << s.toStdString();
    EXPECT_TRUE(CommonMethods::IsItPlata("abon_plata"));
    EXPECT_TRUE(CommonMethods::IsItPlata("X_Plata_Y"));
    EXPECT_FALSE(CommonMethods::IsItPlata("PLATA"));
    // The expected value is computed by a plain search, so near misses such as "_PLAT" or a
    // full-width underscore need no hand-written answer.
    for (const QString s :
         {"ABON_PLATA", "x_plata", "_PLAT", "", "ОПЛАТА_PLATA", "＿PLATA", "a_b_plAta", "_"})
        EXPECT_EQ(CommonMethods::IsItPlata(s),
                  s.contains(QLatin1String("_PLATA"), Qt::CaseInsensitive))
            << s.toStdString();

    struct Case {
        QString prep;
        QString name;
    };
    const QString service = "Услуга оператора";
    // A category that is no charge keeps the service name it came with, and so does DETAIL_PLATA.
    // Known charges get a fixed name, matched in capitals only. That is why "abon_plata" still
    // counts as a charge but falls through to the name for unknown ones.
    const std::vector<Case> cases = {
        {"CALL", service},
        {"PLATA", service},
        {"ABON_PLATA", "Абон.плата"},
        {"OTHER_PLATA", "Прочие платежи"},
        {"TOTAL_PLATA", "Полные затраты (из детализации)"},
        {"CALLS_PLATA", "Платежи за вызовы"},
        {"NDS_PLATA", "НДС"},
        {"DETAIL_PLATA", service},
        {"abon_plata", "Неизвестная абон.плата"},
        {"ROUM_PLATA", "Неизвестная абон.плата"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommonMethods::ServicePrepToHumanServiceName(c.prep, service), c.name)
            << c.prep.toStdString();

    EXPECT_EQ(CommonMethods::DirectionToStr("O"), "исх.");
    EXPECT_EQ(CommonMethods::DirectionToStr("I"), "вх.");
    EXPECT_EQ(CommonMethods::DirectionToStr("i"), "");
}

// Up to 3 seconds cost nothing, and from 4 on a full first minute is charged. After that the two
// modes part: CalcRound_After60 counts exact seconds, while CalcRound_Minutes rounds up to whole
// minutes. A call of 61 seconds gives 61 in one and 120 in the other.
TEST(CommonMethodsCategories, MinuteRoundingBothModes) {
    struct Case {
        int seconds;
        int after60;
        int minutes;
    };
    const std::vector<Case> cases = {
        {-5, 0, 0},   {0, 0, 0},     {3, 0, 0},       {4, 60, 60},     {59, 60, 60},
        {60, 60, 60}, {61, 61, 120}, {120, 120, 120}, {121, 121, 180}, {3599, 3599, 3600},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CommonMethods::CalcRound_After60(c.seconds), c.after60) << c.seconds;
        EXPECT_EQ(CommonMethods::CalcRound_Minutes(c.seconds), c.minutes) << c.seconds;
    }
}

TEST(CommonMethodsDirectories, NamesAndColoursFromSettings) {
    Platform::TMemIniFile ini;
    // The blanks around the name are there on purpose: the result is expected without them.
    ini.WriteString("Custom Phones Sparav", "Name_1", "  Такси ");
    // The stored number holds red in its lowest byte, so 255 must come out as pure red, not blue.
    ini.WriteInteger("Custom Phones Sparav", "Color_3", 255);
    Platform::TMemIniFile *saved = Korimo::IniFile;
    Korimo::IniFile = &ini;

    EXPECT_EQ(CommonMethods::PhoneSpravName("S"), "Сотрудники");
    EXPECT_EQ(CommonMethods::PhoneSpravName("P"), "Партнеры");
    EXPECT_EQ(CommonMethods::PhoneSpravName("K"), "Известные");
    // Directory 1 has a name in the settings and 2 has none, so 2 falls back to a name made from
    // its number. Codes that stand for no directory, such as "8" or "-", give an empty name and no
    // error.
    EXPECT_EQ(CommonMethods::PhoneSpravName("1"), "Такси");
    EXPECT_EQ(CommonMethods::PhoneSpravName("2"), "Доп. справочник 2");
    EXPECT_EQ(CommonMethods::PhoneSpravName("-"), "");
    EXPECT_EQ(CommonMethods::PhoneSpravName(""), "");
    EXPECT_EQ(CommonMethods::PhoneSpravName("8"), "");

    EXPECT_EQ(CommonMethods::PhoneSpravColor("3"), QColor(255, 0, 0));
    // A directory without a stored colour is white, and so is the empty code.
    EXPECT_EQ(CommonMethods::PhoneSpravColor("4"), QColor(255, 255, 255));
    EXPECT_EQ(CommonMethods::PhoneSpravColor("S"), QColor(0xEA, 0xFF, 0xEA));
    EXPECT_EQ(CommonMethods::PhoneSpravColor(""), QColor(255, 255, 255));
    Korimo::IniFile = saved;
}

// A quote inside an item is doubled as SQL expects, and items are joined with a comma and a space.
// An empty list gives an empty text, without any quotes.
TEST(CommonMethodsLists, QuotedStrings) {
    EXPECT_EQ(CommonMethods::QuotedStrings({}), "");
    EXPECT_EQ(CommonMethods::QuotedStrings({"1"}), "'1'");
    EXPECT_EQ(CommonMethods::QuotedStrings({"O'Brien", "Отдел"}), "'O''Brien', 'Отдел'");
}

} // namespace
