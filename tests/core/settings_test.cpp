/*
 * Checks how TSettings moves between memory, an ini file and the program-wide values. The tests
 * fill an in-memory TMemIniFile or a TSettings object, run Load or Save, and compare fields,
 * derived getters and stored text. One test follows Apply out to the globals in Korimo and to
 * CommonMethods, so it has to put those globals back afterwards. Another follows the server
 * password, which sits inside the connection string in memory but under an entry of its own in the
 * ini.
 */
#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/settings.h"
#include "platform/db/connection.h"
#include "platform/ini/memini.h"

#include <gtest/gtest.h>

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::TRoundMinutes;
using Korimo::Classes::Common::TSettings;
using Korimo::Classes::Common::TWhatCostUseWithLimits;

namespace {

// The program-wide values the settings publish, restored after a test.
struct GlobalsScope {
    // The values are copied at construction, so an object of this type has to be declared before
    // the test's first write to any of the four globals.
    GlobalsScope()
        : rc(Korimo::RoundCost), cd(Korimo::CompareDigits), code(Korimo::CorrectCostCode),
          factor(Korimo::CorrectCostFactor) {}
    // Runs when the scope is left by whatever way, so a test that stops early still hands the old
    // values to the next one.
    ~GlobalsScope() {
        Korimo::RoundCost = rc;
        Korimo::CompareDigits = cd;
        Korimo::CorrectCostCode = code;
        Korimo::CorrectCostFactor = factor;
    }
    int rc, cd, code;
    Rtl::Currency factor;
};

} // namespace

// Two routes must lead to the same defaults: a new object, and an object with changed fields that
// is then loaded from an ini without entries. The second proves that Load writes the default for a
// missing key instead of leaving the field as it was.
TEST(Settings, DefaultsAreTheDialogsAndAnEmptyFileKeepsThem) {
    TSettings defaults;
    Platform::TMemIniFile ini;
    TSettings loaded;
    loaded.ServerBase = true;
    loaded.MDI = false;
    loaded.WorkDays.fill(false);
    loaded.Load(ini);
    for (const TSettings *s : {&defaults, &loaded}) {
        EXPECT_FALSE(s->ServerBase);
        EXPECT_EQ(s->LOCAL_Catalog, Korimo::WorkDir + QStringLiteral("Base/"));
        EXPECT_TRUE(s->MDI);
        // WorkDay counts from 1 while the WorkDays array counts from 0, so day 6 here is
        // WorkDays[5]. Hours need no shift; the default working hours are probed at both ends, 9
        // and 17 in, 18 out.
        EXPECT_TRUE(s->WorkDay(5));
        EXPECT_FALSE(s->WorkDay(6));
        EXPECT_TRUE(s->WorkHour(9));
        EXPECT_TRUE(s->WorkHour(17));
        EXPECT_FALSE(s->WorkHour(18));
        // Arguments outside the range answer false instead of reading past the arrays: day 0 lies
        // below the first day, hour 24 above the last hour, 23.
        EXPECT_FALSE(s->WorkDay(0));
        EXPECT_FALSE(s->WorkHour(24));
        EXPECT_EQ(s->CompareDigits, 10);
        EXPECT_EQ(s->RoundCost, 4);
        EXPECT_EQ(s->RoundMinutes, TRoundMinutes::After60);
        EXPECT_EQ(s->WhatCostUseWithLimits, TWhatCostUseWithLimits::Ask);
        EXPECT_EQ(s->MailPasswordKey, 47193);
        // With the correction switched off the code is -1 and the factor is the neutral 1.
        EXPECT_EQ(s->CorrectCostCode(), -1);
        EXPECT_EQ(s->CorrectCostFactor(), Rtl::Currency(1));
        EXPECT_EQ(s->GridGraphColor(), QColor(0xFF, 0x80, 0x00));
        EXPECT_EQ(s->DirectoryColor(QLatin1Char('S')), QColor(0xEA, 0xFF, 0xEA));
        EXPECT_EQ(s->ClientNumber, -1);
    }
}

// The loaded values are checked in a second object, so they can have arrived there only through
// the ini.
TEST(Settings, SaveAndLoadRoundTripEverySetting) {
    TSettings s;
    s.ServerBase = true;
    s.MSSQL_ConnectionString = QStringLiteral("host=db;dbname=reestr");
    s.LOCAL_Catalog = QStringLiteral("/data/Base/");
    // The low byte is red: 0x030201 splits into red 1, green 2 and blue 3, which the check on
    // DirectoryColor('K') expects as QColor(1, 2, 3).
    s.ColorKnown = 0x030201;
    s.IfOnePhoneThenAutoDetail = false;
    // Index 6 is the seventh day; it is stored under the key "Work Day 07" and read back with
    // WorkDay(7).
    s.WorkDays[6] = true;
    s.WorkHours[3] = true;
    s.CorrectCost = true;
    // The getter CorrectCostCode passes this operation on because CorrectCost is on; with it off
    // the answer would be -1.
    s.CorrectCostOperation = 1;
    s.CorrectCostConstant = 1.18;
    s.IgnoreEmptyAbonentAndNullCost = true;
    s.FixPhoneSotrud = true;
    s.CompareDigits = 7;
    s.RoundCost = 0;
    s.RoundMinutes = TRoundMinutes::Minutes;
    s.MailPasswordKey = 1234;
    s.WhatCostUseWithLimits = TWhatCostUseWithLimits::UseOperCost;
    Platform::TMemIniFile ini;
    s.Save(ini);
    // These three checks look at the raw text, since a round trip alone would also pass if Save
    // and Load changed their spelling together and could no longer read existing files.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Base"), QStringLiteral("Type"), QString()),
              QStringLiteral("MSSQL"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("SvodReport"), QStringLiteral("WhatCostUseWithLimits"),
                             QString()),
              QStringLiteral("UseOperCost"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Setup"), QStringLiteral("Work Day 07"), QString()),
              QStringLiteral("1"));

    TSettings r;
    r.Load(ini);
    EXPECT_TRUE(r.ServerBase);
    EXPECT_EQ(r.MSSQL_ConnectionString, s.MSSQL_ConnectionString);
    EXPECT_EQ(r.LOCAL_Catalog, s.LOCAL_Catalog);
    EXPECT_EQ(r.DirectoryColor(QLatin1Char('K')), QColor(1, 2, 3));
    EXPECT_FALSE(r.IfOnePhoneThenAutoDetail);
    EXPECT_TRUE(r.WorkDay(7));
    EXPECT_TRUE(r.WorkHour(3));
    EXPECT_EQ(r.CorrectCostCode(), 1);
    // Currency counts ten-thousandths, so 1.18 becomes the raw value 11800.
    EXPECT_EQ(r.CorrectCostFactor(), Rtl::Currency::FromRaw(11800));
    EXPECT_TRUE(r.IgnoreEmptyAbonentAndNullCost);
    EXPECT_TRUE(r.FixPhoneSotrud);
    EXPECT_EQ(r.CompareDigits, 7);
    EXPECT_EQ(r.RoundCost, 0);
    EXPECT_EQ(r.RoundMinutes, TRoundMinutes::Minutes);
    EXPECT_EQ(r.MailPasswordKey, 1234);
    EXPECT_EQ(r.WhatCostUseWithLimits, TWhatCostUseWithLimits::UseOperCost);
}

// Each case puts a single entry into an otherwise empty ini and looks at what Load made of it.
TEST(Settings, OddStoredValues) {
    struct Case {
        const char *section, *key, *value;
        void (*check)(const TSettings &);
    };
    // A factor of 0 or one that is no number falls back to 1. 0.00001 is less than one
    // ten-thousandth, so the Currency getter answers 1 and not 0. Operation 5 becomes 0. Letter
    // case matters for "minutes" and "mssql", which are not recognised, but not for "usecalccost".
    const Case cases[] = {
        {"Setup", "CorrectCostConstant", "0",
         [](const TSettings &s) { EXPECT_EQ(s.CorrectCostConstant, 1); }},
        {"Setup", "CorrectCostConstant", "abc",
         [](const TSettings &s) { EXPECT_EQ(s.CorrectCostConstant, 1); }},
        {"Setup", "CorrectCostConstant", "0.00001",
         [](const TSettings &s) { EXPECT_EQ(s.CorrectCostFactor(), Rtl::Currency(1)); }},
        {"Setup", "CorrectCostOperation", "5",
         [](const TSettings &s) { EXPECT_EQ(s.CorrectCostOperation, 0); }},
        {"Setup", "RoundMinutes", "minutes",
         [](const TSettings &s) { EXPECT_EQ(s.RoundMinutes, TRoundMinutes::After60); }},
        {"Setup", "RoundCost", "3", [](const TSettings &s) { EXPECT_EQ(s.RoundCost, 3); }},
        {"Setup", "MailPasswordKey", "70000",
         [](const TSettings &s) { EXPECT_EQ(s.MailPasswordKey, 47193); }},
        {"SvodReport", "WhatCostUseWithLimits", "usecalccost",
         [](const TSettings &s) {
             EXPECT_EQ(s.WhatCostUseWithLimits, TWhatCostUseWithLimits::UseCalcCost);
         }},
        {"Base", "Type", "mssql", [](const TSettings &s) { EXPECT_FALSE(s.ServerBase); }},
    };
    for (const Case &c : cases) {
        Platform::TMemIniFile ini;
        ini.WriteString(QString::fromLatin1(c.section), QString::fromLatin1(c.key),
                        QString::fromLatin1(c.value));
        // A new object for each case keeps a value loaded by one case from satisfying the check of
        // another.
        TSettings s;
        s.Load(ini);
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        c.check(s);
    }
}

TEST(Settings, ClientNumberIsReadOnlyWhenAskedAndNeverWritten) {
    Platform::TMemIniFile ini;
    ini.WriteInteger(QStringLiteral("Setup"), QStringLiteral("ClientNumber"), 139);
    TSettings s;
    s.Load(ini);
    EXPECT_EQ(s.ClientNumber, -1);
    s.LoadClientNumber(ini);
    EXPECT_EQ(s.ClientNumber, 139);
    // The entry now differs from the value in memory, so a Load that touched ClientNumber would
    // turn 139 into 7.
    ini.WriteInteger(QStringLiteral("Setup"), QStringLiteral("ClientNumber"), 7);
    s.Load(ini);
    EXPECT_EQ(s.ClientNumber, 139);
    // A second, empty ini is needed here, because the first already holds the key and would report
    // it whatever Save does.
    Platform::TMemIniFile out;
    s.Save(out);
    EXPECT_FALSE(out.ValueExists(QStringLiteral("Setup"), QStringLiteral("ClientNumber")));
}

TEST(Settings, ApplyPublishesTheDerivedValuesUntilTheObjectGoes) {
    GlobalsScope globals;
    // 3 is neither the neutral factor 1 nor the 2 used further down, so the check after the first
    // Apply can tell an untouched factor from a reset one.
    Korimo::CorrectCostFactor = Rtl::Currency(3);
    {
        TSettings s;
        s.CompareDigits = 7;
        s.RoundCost = 2;
        s.WorkDays[5] = true; // Saturday
        s.Apply();
        EXPECT_EQ(&TSettings::Current(), &s);
        EXPECT_EQ(Korimo::CompareDigits, 7);
        EXPECT_EQ(Korimo::RoundCost, 2);
        EXPECT_EQ(Korimo::CorrectCostCode, -1);
        EXPECT_EQ(Korimo::CorrectCostFactor, Rtl::Currency(3)); // off: the factor stays
        EXPECT_TRUE(CommonMethods::IsWorkWeekDay(6));

        // The second Apply on the same object switches the correction on: the code goes from -1 to
        // operation 0 and the factor from 3 to 2. Operation 0 multiplies, so the balance of 5 ends
        // as 10.
        s.CorrectCost = true;
        s.CorrectCostConstant = 2;
        s.Apply();
        EXPECT_EQ(Korimo::CorrectCostCode, 0);
        EXPECT_EQ(Korimo::CorrectCostFactor, Rtl::Currency(2));
        Rtl::Currency v(5);
        CommonMethods::CorrectBalanceByConstant(v);
        EXPECT_EQ(v, Rtl::Currency(10));

        // A copy is not the run's settings.
        const TSettings copy = s;
        EXPECT_EQ(&TSettings::Current(), &s);
    }
    // After s is destroyed Current must refer to a living object again; its Saturday is off, as by
    // default, and IsWorkWeekDay follows it.
    EXPECT_FALSE(TSettings::Current().WorkDays[5]);
    EXPECT_FALSE(CommonMethods::IsWorkWeekDay(6));
}

TEST(Settings, ServerPasswordIsKeptScrambledBesideTheConnectionString) {
    const QString base = QStringLiteral("Base");
    struct Case {
        const char *what;
        QString inMemory;   // the setting as the program uses it
        QString fileString; // what the file's connection string then holds
    };
    // The first password contains a quote and a blank, so it stands in quotes with the inner quote
    // escaped by a backslash; its real value is s3cr'et x.
    const QList<Case> cases = {
        {"plain", QStringLiteral("host=db port=5432 dbname=reestr user=u password='s3cr\\'et x'"),
         QStringLiteral("host=db port=5432 dbname=reestr user=u")},
        {"none", QStringLiteral("host=db dbname=reestr"), QStringLiteral("host=db dbname=reestr")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TSettings s;
        // Save writes this number too, so r, loaded from the same ini, works with the same one and
        // not with the default.
        s.MailPasswordKey = 4321;
        s.MSSQL_ConnectionString = c.inMemory;
        Platform::TMemIniFile ini;
        // A password left from before is removed when the string has none.
        ini.WriteString(base, QStringLiteral("MSSQL_Password"), QStringLiteral("old"));
        s.Save(ini);
        const QString stored = ini.ReadString(base, QStringLiteral("MSSQL_ConnectionString"), {});
        EXPECT_EQ(stored, c.fileString);
        EXPECT_FALSE(stored.contains(QStringLiteral("s3cr")));
        const QString scrambled = ini.ReadString(base, QStringLiteral("MSSQL_Password"), {});
        EXPECT_FALSE(scrambled.contains(QStringLiteral("s3cr")));
        // The two strings are equal just in the case without a password, so there the entry must
        // be empty, which also proves that "old" was removed.
        EXPECT_EQ(scrambled.isEmpty(), c.fileString == c.inMemory);
        TSettings r;
        r.Load(ini);
        QString password;
        // The loaded string is split again and its parts compared, which leaves open where Load
        // puts the password and how it quotes it.
        EXPECT_EQ(Platform::ConnectionStringWithoutPassword(r.MSSQL_ConnectionString, &password),
                  c.fileString);
        EXPECT_EQ(password, c.fileString == c.inMemory ? QString() : QStringLiteral("s3cr'et x"));
    }
    // A password written into the file's string by hand is used, and moved out at the next save.
    Platform::TMemIniFile ini;
    ini.WriteString(base, QStringLiteral("MSSQL_ConnectionString"),
                    QStringLiteral("host=db password=clear"));
    TSettings s;
    s.Load(ini);
    EXPECT_EQ(s.MSSQL_ConnectionString, QStringLiteral("host=db password=clear"));
    s.Save(ini);
    EXPECT_EQ(ini.ReadString(base, QStringLiteral("MSSQL_ConnectionString"), {}),
              QStringLiteral("host=db"));
    TSettings r;
    r.Load(ini);
    EXPECT_EQ(r.MSSQL_ConnectionString, QStringLiteral("host=db password=clear"));
}
