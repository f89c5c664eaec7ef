// Reader tests from files. Layout:
//
//   tests/fixtures/readers/<group>/<reader>/reader.txt      the reader's display name (UTF-8)
//   tests/fixtures/readers/<group>/<reader>/<case>.<ext>    an input file, handed to LoadDetail
//   tests/fixtures/readers/<group>/<reader>/<case>/         or a folder when a reader needs
//                                                           several files: LoadDetail gets
//                                                           <case>/<case>.<ext>, the rest lies
//                                                           beside it
//   tests/fixtures/readers/<group>/<reader>/<case>.expected what the load must give
//   tests/fixtures/readers/<group>/<reader>/<case>.settings optional: settings in the form of
//                                                           the settings file ([Setup]
//                                                           "ClientNumber" included), in force
//                                                           for this case only
//   tests/fixtures/readers/<group>/<reader>/<case>.today    optional: the date yyyymmdd that
//                                                           the program's clock gives while
//                                                           the case runs
//   tests/fixtures/readers/<group>/<reader>/<case>.plugin   optional: files, one a line and
//                                                           relative to the reader's folder,
//                                                           that the case's open-file dialogs
//                                                           get in order (a reader that asks
//                                                           for a script); the files named
//                                                           are no cases themselves
//
// <group> is the reader's source folder (mts, beeline, ..., other; universal for the universal
// readers) and <reader> the base name of its source file (prepared_txt for
// Universal::Prepared_TXT). The reader is created by its display name from the registry and
// loads the case with a processing flag that stays true; the result, written as
// TestKit::ReaderRunText describes (records, "----boxes----", box texts, "----raised----"),
// must equal the .expected file exactly.
//
// To write or rewrite .expected files from what the readers give now, for a human to review
// before committing:
//
//   TARVEXA_WRITE_EXPECTED=1 ./test_readers --gtest_filter='ReaderFixtures/*prepared_txt*'

#include "core/clock.h"
#include "core/settings.h"
#include "import/loaderscollection.h"
#include "platform/ini/memini.h"
#include "readers/loaderregistry.h"
#include "testkit/readercase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <iostream>
#include <vector>

using Korimo::Loaders::TLoadersCollection;

namespace {

const QString ReaderFile = QStringLiteral("reader.txt");
const QString ExpectedSuffix = QStringLiteral(".expected");
const QString SettingsSuffix = QStringLiteral(".settings");
const QString OpenFilesSuffix = QStringLiteral(".plugin");
const QString TodaySuffix = QStringLiteral(".today");

QString FixturesRoot() {
    return QStringLiteral(TARVEXA_FIXTURES "/readers");
}

struct FixtureCase {
    QString folder;     // <group>/<reader>
    QString readerName; // from reader.txt
    QString input;      // the path handed to LoadDetail; empty when the case folder lacks it
    QString expected;
    QString settings;      // <case>.settings when present
    QString today;         // <case>.today when present
    QStringList openFiles; // from <case>.plugin: the answers of the open-file dialogs
    std::string testName;
};

void PrintTo(const FixtureCase &c, std::ostream *os) {
    *os << QDir(FixturesRoot()).relativeFilePath(c.expected).toStdString();
}

QString ReaderfixturesReadUtf8(const QString &path, bool *ok = nullptr) {
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? QString::fromUtf8(f.readAll()) : QString();
}

QFileInfoList Entries(const QString &dir, QDir::Filters filters) {
    return QDir(dir).entryInfoList(filters | QDir::NoDotAndDotDot, QDir::Name);
}

// The file a folder case hands to the reader: <case>/<case>.<ext>.
QString FolderCaseInput(const QFileInfo &folder) {
    QStringList found;
    for (const QFileInfo &f : Entries(folder.filePath(), QDir::Files))
        if (f.completeBaseName() == folder.fileName())
            found.append(f.filePath());
    return found.size() == 1 ? found.first() : QString();
}

std::string TestName(const QString &text) {
    std::string name;
    for (const QChar c : text)
        name += (c.isLetterOrNumber() && c.unicode() < 128) ? char(c.unicode()) : '_';
    return name;
}

// The files a case's <case>.plugin names, as absolute paths.
QStringList OpenFilesOfCase(const QString &readerDir, const QString &caseName) {
    QStringList files;
    const QString list =
        ReaderfixturesReadUtf8(readerDir + QLatin1Char('/') + caseName + OpenFilesSuffix);
    for (const QString &line : list.split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        if (!name.isEmpty())
            files.append(QDir::cleanPath(QDir(readerDir).absoluteFilePath(name)));
    }
    return files;
}

// Every file some case's .plugin names in a reader's folder.
QSet<QString> OpenFileAnswers(const QString &readerDir) {
    QSet<QString> all;
    for (const QFileInfo &f : Entries(readerDir, QDir::Files))
        if (f.fileName().endsWith(OpenFilesSuffix))
            for (const QString &name : OpenFilesOfCase(readerDir, f.completeBaseName()))
                all.insert(name);
    return all;
}

std::vector<FixtureCase> FindCases() {
    std::vector<FixtureCase> cases;
    QSet<std::string> names;
    for (const QFileInfo &group : Entries(FixturesRoot(), QDir::Dirs)) {
        for (const QFileInfo &reader : Entries(group.filePath(), QDir::Dirs)) {
            const QString folder = group.fileName() + QLatin1Char('/') + reader.fileName();
            const QString readerName =
                ReaderfixturesReadUtf8(reader.filePath() + QLatin1Char('/') + ReaderFile).trimmed();
            const QSet<QString> answers = OpenFileAnswers(reader.filePath());
            for (const QFileInfo &entry : Entries(reader.filePath(), QDir::Files | QDir::Dirs)) {
                if (entry.fileName() == ReaderFile || entry.fileName().endsWith(ExpectedSuffix) ||
                    entry.fileName().endsWith(SettingsSuffix) ||
                    entry.fileName().endsWith(OpenFilesSuffix) ||
                    entry.fileName().endsWith(TodaySuffix) ||
                    answers.contains(QDir::cleanPath(entry.absoluteFilePath())))
                    continue;
                FixtureCase c;
                c.folder = folder;
                c.readerName = readerName;
                const QString caseName =
                    entry.isDir() ? entry.fileName() : entry.completeBaseName();
                c.input = entry.isDir() ? FolderCaseInput(entry) : entry.filePath();
                c.expected = reader.filePath() + QLatin1Char('/') + caseName + ExpectedSuffix;
                const QString settings =
                    reader.filePath() + QLatin1Char('/') + caseName + SettingsSuffix;
                if (QFileInfo::exists(settings))
                    c.settings = settings;
                const QString today = reader.filePath() + QLatin1Char('/') + caseName + TodaySuffix;
                if (QFileInfo::exists(today))
                    c.today = today;
                c.openFiles = OpenFilesOfCase(reader.filePath(), caseName);
                std::string name = TestName(folder + QLatin1Char('_') + entry.fileName());
                for (int n = 2; names.contains(name); ++n)
                    name = TestName(folder + QLatin1Char('_') + entry.fileName()) + '_' +
                           std::to_string(n);
                names.insert(name);
                c.testName = name;
                cases.push_back(c);
            }
        }
    }
    return cases;
}

// The settings of a case, in force while it runs; the defaults again afterwards.
class CaseSettings {
public:
    explicit CaseSettings(const QString &fileName) {
        if (fileName.isEmpty())
            return;
        const Platform::TMemIniFile ini(fileName);
        FSettings.Load(ini);
        FSettings.LoadClientNumber(ini);
        FSettings.Apply();
        FApplied = true;
    }
    ~CaseSettings() {
        static const Korimo::Classes::Common::TSettings defaults;
        if (FApplied)
            defaults.Apply();
    }

private:
    Korimo::Classes::Common::TSettings FSettings;
    bool FApplied = false;
};

// The date of a case's .today file on the program's clock while the case runs.
class CaseToday {
public:
    explicit CaseToday(const QString &fileName) {
        if (fileName.isEmpty())
            return;
        FDate = QDate::fromString(ReaderfixturesReadUtf8(fileName).trimmed(),
                                  QStringLiteral("yyyyMMdd"));
        Korimo::Core::SetTodayForTests(FDate);
    }
    ~CaseToday() { Korimo::Core::SetTodayForTests(QDate()); }
    bool Valid(const QString &fileName) const { return fileName.isEmpty() || FDate.isValid(); }

private:
    QDate FDate;
};

class ReaderFixtures : public testing::TestWithParam<FixtureCase> {};

TEST_P(ReaderFixtures, LoadGivesTheExpectedText) {
    const FixtureCase &c = GetParam();
    ASSERT_FALSE(c.readerName.isEmpty())
        << c.folder.toStdString() << ": no display name in " << ReaderFile.toStdString();
    ASSERT_FALSE(c.input.isEmpty()) << "the case folder of " << c.expected.toStdString()
                                    << " holds no single file named after the folder";

    TLoadersCollection collection(Korimo::Loaders::RegisteredLoaders());
    const TLoadersCollection::TLoaderInfo *info = collection.FindLoader(c.readerName);
    ASSERT_NE(info, nullptr) << "no registered reader is named \"" << c.readerName.toStdString()
                             << "\" (" << c.folder.toStdString() << "/reader.txt)";

    const CaseSettings settings(c.settings);
    const CaseToday today(c.today);
    ASSERT_TRUE(today.Valid(c.today)) << c.today.toStdString() << " holds no date yyyymmdd";
    const TestKit::ReaderRun run = TestKit::RunReader(*info->Loader, c.input, c.openFiles);
    EXPECT_TRUE(run.otherDialogs.isEmpty())
        << "a reader opened a dialog other than a message box: "
        << run.otherDialogs.join(QStringLiteral(", ")).toStdString();
    const QString actual = TestKit::ReaderRunText(run, c.input);

    if (qEnvironmentVariableIntValue("TARVEXA_WRITE_EXPECTED") == 1) {
        QFile f(c.expected);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << c.expected.toStdString();
        f.write(actual.toUtf8());
        std::cout << "wrote " << c.expected.toStdString() << "\n";
        return;
    }
    bool found = false;
    const QString expected = ReaderfixturesReadUtf8(c.expected, &found);
    ASSERT_TRUE(found) << "missing " << c.expected.toStdString()
                       << "; TARVEXA_WRITE_EXPECTED=1 writes it from the actual output";
    EXPECT_TRUE(expected == actual) << c.expected.toStdString() << " differs:\n"
                                    << TestKit::LineDiff(expected, actual).toStdString();
}

INSTANTIATE_TEST_SUITE_P(, ReaderFixtures, testing::ValuesIn(FindCases()),
                         [](const testing::TestParamInfo<FixtureCase> &info) {
                             return info.param.testName;
                         });

// An .expected file whose input was renamed or removed would never be checked.
TEST(ReaderFixtureLayout, EveryExpectedFileBelongsToOneCase) {
    QSet<QString> expected;
    for (const FixtureCase &c : FindCases()) {
        // a.txt and a.html would share a.expected.
        EXPECT_FALSE(expected.contains(c.expected))
            << "two inputs share " << c.expected.toStdString();
        expected.insert(c.expected);
    }
    int folders = 0;
    for (const QFileInfo &group : Entries(FixturesRoot(), QDir::Dirs)) {
        for (const QFileInfo &reader : Entries(group.filePath(), QDir::Dirs)) {
            ++folders;
            EXPECT_TRUE(QFileInfo::exists(reader.filePath() + QLatin1Char('/') + ReaderFile))
                << reader.filePath().toStdString();
            for (const QFileInfo &f : Entries(reader.filePath(), QDir::Files)) {
                if (f.fileName().endsWith(ExpectedSuffix)) {
                    EXPECT_TRUE(expected.contains(f.filePath()))
                        << f.filePath().toStdString() << " has no input beside it";
                }
            }
        }
    }
    EXPECT_GT(folders, 0) << "no reader fixtures under " << FixturesRoot().toStdString();
}

} // namespace
