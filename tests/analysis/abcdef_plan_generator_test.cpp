// The plan generator (src/resources/abcdef/make_plan.py) run on a small package and registry.
#include "analysis/abcdefdecoder.h"
#include "testkit/dialoganswerer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Korimo::Classes::AbcDefDecoder;

namespace {

const char *const kHeader = "\xEF\xBB\xBF"
                            "АВС/ DEF;От;До;Емкость;Оператор;Регион;ИНН\r\n";

struct TGenerated {
    // Stays -1 when the generator did not exit normally, so a crash cannot pass for success.
    int exitCode = -1;
    QString errors;
    QByteArray text; // the plan text; empty when none was written
    bool zipWritten = false;
};

// An empty array also succeeds, as 0 bytes written equals size 0; the empty __init__.py relies on
// this.
bool WriteFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// One run of the generator over a package of the given carrier and geocoding tables (Python
// dict literals) and the registry bytes; runs go on side by side until finished.
class TGeneratorRun {
public:
    // Lays out a Python package with one table module for carriers and one for geocoding, writes
    // the registry beside it and starts the generator without waiting for it. The checks are
    // EXPECT because the ASSERT macros cannot be used in a constructor.
    explicit TGeneratorRun(const QByteArray &registry, const char *carriers = "{}",
                           const char *geo = "{}") {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        EXPECT_FALSE(python.isEmpty());
        EXPECT_TRUE(FDir.isValid());
        const QString package = FDir.filePath(QStringLiteral("fakenumbers"));
        EXPECT_TRUE(QDir().mkpath(package + QStringLiteral("/carrierdata")));
        EXPECT_TRUE(QDir().mkpath(package + QStringLiteral("/geodata")));
        EXPECT_TRUE(WriteFile(package + QStringLiteral("/__init__.py"), QByteArray()));
        EXPECT_TRUE(WriteFile(package + QStringLiteral("/carrierdata/__init__.py"),
                              QByteArray("CARRIER_DATA = ") + carriers + "\n"));
        EXPECT_TRUE(WriteFile(package + QStringLiteral("/geodata/__init__.py"),
                              QByteArray("GEOCODE_DATA = ") + geo + "\n"));
        const QString registryFile = FDir.filePath(QStringLiteral("DEF-9xx.csv"));
        EXPECT_TRUE(WriteFile(registryFile, registry));
        FZip = FDir.filePath(QStringLiteral("plan.zip"));
        FText = FDir.filePath(QStringLiteral("plan.txt"));
        // The arguments go as a list and not through a shell, so paths with blanks need no
        // quoting.
        FProc.start(python,
                    {QStringLiteral(TARVEXA_SOURCE_DIR "/src/resources/abcdef/make_plan.py"),
                     QStringLiteral("--package-dir"), package, QStringLiteral("--registry"),
                     registryFile, QStringLiteral("--output"), FZip, QStringLiteral("--text"),
                     FText});
    }

    // Waits up to two minutes, then reads the results into a value that does not depend on the
    // temporary folder. This lets the tests call Finish on a temporary TGeneratorRun, whose folder
    // is deleted at the end of the statement.
    TGenerated Finish() {
        TGenerated out;
        EXPECT_TRUE(FProc.waitForFinished(120000));
        out.exitCode = FProc.exitStatus() == QProcess::NormalExit ? FProc.exitCode() : -1;
        out.errors = QString::fromUtf8(FProc.readAllStandardError());
        QFile plan(FText);
        if (plan.open(QIODevice::ReadOnly))
            out.text = plan.readAll();
        out.zipWritten = QFile::exists(FZip);
        return out;
    }

private:
    // Declared before FProc and so destroyed after it: the QProcess destructor ends a generator
    // that is still running before the folder is removed.
    QTemporaryDir FDir;
    QProcess FProc;
    QString FZip, FText;
};

QByteArray Registry(const QByteArray &lines) {
    return QByteArray(kHeader) + lines;
}

} // namespace

// Registry ranges replace the package's numbers they cover; the rest of the package stays.
TEST(AbcDefPlanGenerator, RegistryWinsOverThePackage) {
    // The registry covers 9160000000 to 9160999999 and 9162000000 to 9162999999, while the package
    // gives all of 916 to MTS. The plan must therefore cut the package's range around them,
    // leaving 9161 and 9163 to 9169. The 900 rows hold one number each and try how names are
    // shortened: the legal form and the outer quotes go, but "ИК" and the quotes after it stay.
    const TGenerated g =
        TGeneratorRun(
            Registry(
                "916;0;999999;1000000;\"ПАО \"\"Мобильные ТелеСистемы\"\"\";"
                "г. Москва и Московская область;7740000076\r\n"
                "916;2000000;2999999;1000000;\"ООО \"\"Т2 Мобайл\"\"\";Тверская обл.;7743895280\r\n"
                "900;1;1;1;ФГУП «ГРЧЦ»;Российская Федерация;7706228218\r\n"
                "900;2;2;1;\"Акционерное общество \"\"АТОМДАТА\"\"\";Тульская обл.;7706228218\r\n"
                "900;3;3;1;\"ООО ИК \"\"СИБИНТЕК\"\"\";Тульская обл.;7706228218\r\n"
                "900;4;4;1;МегаФон;Тульская обл.;7812014560\r\n"),
            "{'7916': {'en': 'MTS'}, '7903': {'ru': 'ООО Билайн'}}",
            "{'7495': {'ru': 'г. Москва'}, '7916': {'ru': 'Москва'}}")
            .Finish();
    // Fatal, with the generator's own errors as the message, since without a plan the lookups
    // below would say nothing useful.
    ASSERT_EQ(g.exitCode, 0) << g.errors.toStdString();
    ASSERT_TRUE(g.zipWritten);

    TestKit::ScriptedDialogs dialogs;
    TAbcDefDecoder decoder(true, g.text);
    ASSERT_TRUE(dialogs.Log().isEmpty()) << dialogs.MessageTexts().join('\n').toStdString();
    // The ranges must ascend without touching each other's numbers. With an overlap the answer
    // would depend on which range is listed first.
    quint64 lastEnd = 0;
    for (const TCodeRecord &r : decoder.Codes()) {
        ASSERT_GT(r.aCodeBegin, lastEnd);
        ASSERT_LE(r.aCodeBegin, r.aCodeEnd);
        lastEnd = r.aCodeEnd;
    }

    struct Case {
        const char *number;
        const char *operName; // nullptr: not found
        const char *region;
    };
    // The rows probe both ends of each cut: 9160999999 is the registry's last number and
    // 9161000000 the package's first. The numbers within a code are filled up to seven digits, so
    // code 900 with number 1 is 9000000001. 4951234567 has a region but no carrier, hence the
    // empty operator name.
    const Case cases[] = {
        {"9160000000", "Мобильные ТелеСистемы", "г. Москва и Московская область"},
        {"9160999999", "Мобильные ТелеСистемы", "г. Москва и Московская область"},
        {"9161000000", "MTS", "Москва"},
        {"9161999999", "MTS", "Москва"},
        {"9162000000", "Т2 Мобайл", "Тверская обл."},
        {"9162999999", "Т2 Мобайл", "Тверская обл."},
        {"9163000000", "MTS", "Москва"},
        {"9169999999", "MTS", "Москва"},
        {"9031234567", "Билайн", ""},
        {"4951234567", "", "г. Москва"},
        {"9000000001", "ГРЧЦ", "Российская Федерация"},
        {"9000000002", "АТОМДАТА", "Тульская обл."},
        {"9000000003", "ИК \"СИБИНТЕК\"", "Тульская обл."},
        {"9000000004", "МегаФон", "Тульская обл."},
        {"9000000005", nullptr, ""},
        {"9171234567", nullptr, ""},
    };
    for (const Case &c : cases) {
        TOperatorRegion r;
        const bool found = decoder.GetRegionOperatorByPhoneNum(QString::fromLatin1(c.number), r);
        // Also covers the rows with nullptr, which must not be found; their r has nothing to
        // compare.
        ASSERT_EQ(found, c.operName != nullptr) << c.number;
        if (!found)
            continue;
        EXPECT_EQ(r.OperInfo.OperName, QString::fromUtf8(c.operName)) << c.number;
        EXPECT_EQ(r.Reg_Oblast, QString::fromUtf8(c.region)) << c.number;
    }
}

// Each region has one spelling in the plan, whichever the registry or the package wrote; an
// area written with its region is the range's district or town.
TEST(AbcDefPlanGenerator, EachRegionHasOneSpelling) {
    // Every registry row takes a block of a thousand numbers, so the row starting at 3000 is
    // looked up as 9160003000. The package adds code 343 with "Свердловская обл", without the full
    // stop, to be matched with the registry's spelling.
    const TGenerated g =
        TGeneratorRun(Registry("916;0;999;1000;МТС;г. Москва * Московская область;1\r\n"
                               "916;1000;1999;1000;МТС;Москва и Московская область;1\r\n"
                               "916;2000;2999;1000;МТС;г. Москва и Московская область;1\r\n"
                               "916;3000;3999;1000;МТС;Московская область * Москва|Московская "
                               "область * Москва;1\r\n"
                               "916;4000;4999;1000;МТС;г. Сочи|Краснодарский край;1\r\n"
                               "916;5000;5999;1000;МТС;Краснодарский край;1\r\n"
                               "916;6000;6999;1000;МТС;Корякский округ|Камчатский край;1\r\n"
                               "916;7000;7999;1000;МТС;Сургутский район * г. Сургут;1\r\n"
                               "916;8000;8999;1000;МТС;Ханты - Мансийский - Югра АО;1\r\n"
                               "916;9000;9999;1000;МТС;Свердловская обл.;1\r\n"),
                      "{}", "{'7343': {'ru': 'Свердловская обл'}}")
            .Finish();
    ASSERT_EQ(g.exitCode, 0) << g.errors.toStdString();
    TestKit::ScriptedDialogs dialogs;
    TAbcDefDecoder decoder(true, g.text);
    ASSERT_TRUE(dialogs.Log().isEmpty()) << dialogs.MessageTexts().join('\n').toStdString();

    // A sorted copy, because the order of regions in the plan is not what is tested. The ten rows
    // and the package entry must shrink to five names; "г. Москва и Московская область" comes last
    // as its small letter sorts after the capitals.
    QStringList regions = decoder.RegOblast();
    regions.sort();
    EXPECT_EQ(regions,
              (QStringList{"Камчатский край", "Краснодарский край", "Свердловская обл.",
                           "Ханты-Мансийский АО - Югра", "г. Москва и Московская область"}));
    struct Case {
        const char *number;
        const char *region;
        const char *district;
        const char *town;
    };
    // In "г. Сочи|Краснодарский край" the part after the bar is the region and the part before it
    // the town, while "Корякский округ" goes to the district. "Сургутский район * г. Сургут" names
    // no region: it gets its region from the generator and is kept whole as the district.
    const Case cases[] = {
        {"9160000000", "г. Москва и Московская область", "", ""},
        {"9160001000", "г. Москва и Московская область", "", ""},
        {"9160002000", "г. Москва и Московская область", "", ""},
        {"9160003000", "г. Москва и Московская область", "", ""},
        {"9160004000", "Краснодарский край", "", "г. Сочи"},
        {"9160005000", "Краснодарский край", "", ""},
        {"9160006000", "Камчатский край", "Корякский округ", ""},
        {"9160007000", "Ханты-Мансийский АО - Югра", "Сургутский район * г. Сургут", ""},
        {"9160008000", "Ханты-Мансийский АО - Югра", "", ""},
        {"9160009000", "Свердловская обл.", "", ""},
        {"3431234567", "Свердловская обл.", "", ""},
    };
    for (const Case &c : cases) {
        TOperatorRegion r;
        ASSERT_TRUE(decoder.GetRegionOperatorByPhoneNum(QString::fromLatin1(c.number), r))
            << c.number;
        EXPECT_EQ(r.Reg_Oblast, QString::fromUtf8(c.region)) << c.number;
        EXPECT_EQ(r.Reg_Rayon, QString::fromUtf8(c.district)) << c.number;
        EXPECT_EQ(r.Reg_Town, QString::fromUtf8(c.town)) << c.number;
    }
}

// The package's Russian names of Moscow's codes come crosswise (495 the region, 496 the city):
// the plan names 495 and 499 the city and 496 and 498 the region; a longer prefix keeps its town.
TEST(AbcDefPlanGenerator, MoscowCodesNameTheCityAndTheRegion) {
    // The registry row is for code 916 and has no part in the lookups; the answers come from the
    // package's geocoding table alone.
    const TGenerated g =
        TGeneratorRun(Registry("916;0;999;1000;МТС;Тверская обл.;1\r\n"), "{}",
                      "{'7495': {'ru': 'Московская обл.'}, '7496': {'ru': 'г. Москва'}, "
                      "'7498': {'ru': 'Московская обл.'}, '7499': {'ru': 'г. Москва'}, "
                      "'749651': {'ru': 'Одинцово'}}")
            .Finish();
    ASSERT_EQ(g.exitCode, 0) << g.errors.toStdString();
    TestKit::ScriptedDialogs dialogs;
    TAbcDefDecoder decoder(true, g.text);
    ASSERT_TRUE(dialogs.Log().isEmpty()) << dialogs.MessageTexts().join('\n').toStdString();
    struct Case {
        const char *number;
        const char *region;
        const char *town;
    };
    // Prefix 749651 covers 4965100000 to 4965199999. The number just before it, 4965099999, has
    // the region without a town, while 4965100000 has the town "Одинцово" and still the region of
    // 496.
    const Case cases[] = {
        {"4950000000", "г. Москва", ""},       {"4959999999", "г. Москва", ""},
        {"4991234567", "г. Москва", ""},       {"4960000000", "Московская обл.", ""},
        {"4965099999", "Московская обл.", ""}, {"4965100000", "Московская обл.", "Одинцово"},
        {"4981234567", "Московская обл.", ""},
    };
    for (const Case &c : cases) {
        TOperatorRegion r;
        ASSERT_TRUE(decoder.GetRegionOperatorByPhoneNum(QString::fromLatin1(c.number), r))
            << c.number;
        EXPECT_EQ(r.Reg_Oblast, QString::fromUtf8(c.region)) << c.number;
        EXPECT_EQ(r.Reg_Town, QString::fromUtf8(c.town)) << c.number;
    }
}

// A malformed registry line stops the generator with the file and line named; no plan is
// written.
TEST(AbcDefPlanGenerator, MalformedRegistryLineIsAnError) {
    const QByteArray good = "916;0;999999;1000000;\"ПАО \"\"МТС\"\"\";Москва;7740000076\r\n";
    struct Case {
        QByteArray registry;
        int line;
        // A fragment the error text must contain, which makes sure the row was refused for the
        // intended fault and not for another.
        const char *reason;
    };
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBF"
                    "DEF;От;До;Емкость;Оператор;Регион;ИНН\r\n") +
             good,
         1, "header"},
        {Registry("916;0;999999;1000000;\"ПАО \"\"МТС\"\"\";Москва\r\n"), 2, "6 fields"},
        {Registry("91a;0;999999;1000000;МТС;Москва;1\r\n"), 2, "code"},
        {Registry("495;0;999999;1000000;МТС;Москва;1\r\n"), 2, "code"},
        {Registry("916;x;999999;1000000;МТС;Москва;1\r\n"), 2, "first number"},
        {Registry("916;0;10000000;10000001;МТС;Москва;1\r\n"), 2, "last number"},
        {Registry("916;999999;0;1000000;МТС;Москва;1\r\n"), 2, "after the last"},
        {Registry("916;0;999999;999999;МТС;Москва;1\r\n"), 2, "capacity"},
        {Registry("916;0;999999;1000000;;Москва;1\r\n"), 2, "no operator"},
        {Registry("916;0;999999;1000000;\"ООО \"МТС\";Москва;1\r\n"), 2, "quoting"},
        {Registry(good + "916;999999;1000000;2;МТС;Москва;1\r\n"), 3, "overlaps the one of line 2"},
        {Registry(good + "\r\n916;1000000;1000000;1;МТС;Москва;1\r\n"), 3, "0 fields"},
        {Registry(good + "916;1000000;1000000;1;\xFF;Москва;1\r\n"), 3, "UTF-8"},
        {Registry(good + "916;1000000;1000000;1;ООО ☎;Москва;1\r\n"), 3, "Windows-1251"},
        {Registry(good + "916;1000000;1000000;1;МТС;//Москва;1\r\n"), 3, "a line of the plan"},
        {Registry(good + "916;1000000;1000000;1;\"М\rТС\";Москва;1\r\n"), 3, "a line of the plan"},
    };
    // Held by pointer, since QProcess can be neither copied nor moved. All runs are started before
    // the first is waited for, so they work side by side.
    std::vector<std::unique_ptr<TGeneratorRun>> runs;
    for (const Case &c : cases)
        runs.push_back(std::make_unique<TGeneratorRun>(c.registry));
    for (size_t i = 0; i < runs.size(); ++i) {
        const Case &c = cases[i];
        const TGenerated g = runs[i]->Finish();
        const std::string what = c.registry.toStdString();
        EXPECT_NE(g.exitCode, 0) << what;
        // The message must begin the position with the registry's file name and line, for example
        // "DEF-9xx.csv:3: ".
        EXPECT_TRUE(g.errors.contains(QStringLiteral("DEF-9xx.csv:%1: ").arg(c.line)))
            << what << g.errors.toStdString();
        EXPECT_TRUE(g.errors.contains(QString::fromUtf8(c.reason))) << g.errors.toStdString();
        // Neither output may exist after an error; text is also empty when the plan file is
        // missing.
        EXPECT_FALSE(g.zipWritten) << what;
        EXPECT_TRUE(g.text.isEmpty()) << what;
    }
}
