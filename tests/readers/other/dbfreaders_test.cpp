// The dBase table readers beyond their fixture cases: a missing file, a stop between records,
// the percentages, and the table file closed on every path.
#include "readers/other/orange_dbf.h"
#include "readers/other/sovintel_dbf.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <memory>

using Korimo::Loaders::ILoader;

namespace {

const QString DbfreadersFixtures = QStringLiteral(TARVEXA_FIXTURES "/readers/other/");

// Any name other than "orange_dbf" gives the Sovintel reader, so rows for another reader need a
// branch of their own here, or they would run against the wrong loader.
std::unique_ptr<ILoader> MakeReader(const QString &folder) {
    if (folder == QLatin1String("orange_dbf"))
        return std::make_unique<Korimo::Loaders::Other::Orange_DBF::TLoader>();
    return std::make_unique<Korimo::Loaders::Other::Sovintel_DBF::TLoader>();
}

// How many descriptors of this process refer to the file.
int OpenDescriptors(const QString &path) {
    // The path is resolved through symbolic links so that it can equal a link target under /proc.
    const QString target = QFileInfo(path).canonicalFilePath();
    int n = 0;
    // Linux keeps one symbolic link here per open descriptor. Where /proc is absent the list is
    // empty and the count is 0.
    for (const QFileInfo &fd :
         QDir(QStringLiteral("/proc/self/fd"))
             .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == target)
            ++n;
    return n;
}

struct RunCase {
    const char *folder;
    const char *file;
    int stopAfter; // -1: no stop
    QList<int> percents;
    int boxes;
};

} // namespace

TEST(DbfReaders, StopsPercentagesAndTheTableClosedOnEveryPath) {
    // The percentages are whole numbers with the fraction cut off: 33, 66, 100 are thirds. A row
    // that expects a box expects no 100, because the load ends at the failure.
    const RunCase cases[] = {
        {"orange_dbf", "calls_in_cp866.dbf", -1, {33, 66, 100}, 0},
        {"orange_dbf", "calls_in_cp866.dbf", 1, {33}, 0},
        {"orange_dbf", "bad_logical_after_good_records.dbf", -1, {25, 50}, 1},
        {"sovintel_dbf", "calls.dbf", -1, {25, 50, 75, 100}, 0},
        {"sovintel_dbf", "calls.dbf", 2, {25, 50}, 0},
        {"sovintel_dbf", "cut_short.dbf", -1, {20, 40}, 1},
        {"sovintel_dbf", "memo_field.dbf", -1, {}, 1},
    };
    for (const RunCase &c : cases) {
        const QString what = QStringLiteral("%1/%2 stop %3").arg(c.folder, c.file).arg(c.stopAfter);
        const QString path =
            DbfreadersFixtures + QLatin1String(c.folder) + QLatin1Char('/') + QLatin1String(c.file);
        ASSERT_TRUE(QFileInfo::exists(path)) << what.toStdString();
        const std::unique_ptr<ILoader> reader = MakeReader(QLatin1String(c.folder));
        TestKit::RecordingReceiver rx;
        rx.Attach(*reader);
        int openDuringLoad = 0;
        if (c.stopAfter > 0)
            rx.StopAfter(c.stopAfter);
        // The receiver sees the table open while the load runs.
        const auto callback = rx.Callback();
        // The wrapper counts descriptors first and then hands the record to the receiver's own
        // callback, so percentages and stops still work. It captures locals by reference, which
        // live until the end of this iteration and so outlast the load.
        reader->SetInitProperies(
            &rx.Processing, [&](const Korimo::Types::TCallRec *rec, int percent) {
                // Keeping the highest count means that a table opened twice at once would give 2
                // and fail the check for 1.
                openDuringLoad = std::max(openDuringLoad, OpenDescriptors(path));
                callback(rec, percent);
            });
        const TestKit::DialogRecorder dialogs;
        reader->LoadDetail(path);
        EXPECT_EQ(rx.Percents(), c.percents) << what.toStdString();
        EXPECT_EQ(dialogs.MessageTexts().size(), c.boxes) << what.toStdString();
        // Descriptors are counted only inside the callback, so a load that delivers nothing, such
        // as memo_field.dbf, leaves the count at 0.
        if (!c.percents.isEmpty()) {
            EXPECT_EQ(openDuringLoad, 1) << what.toStdString();
        }
        // The reader is still alive here, so the load itself must have closed the table; its
        // destructor cannot have done it.
        EXPECT_EQ(OpenDescriptors(path), 0) << what.toStdString();
    }
}

TEST(DbfReaders, AMissingFileShowsTheFileOpenError) {
    const TestKit::FixtureDir dir;
    const QString missing = dir.Path(QStringLiteral("missing.dbf"));
    for (const char *folder : {"orange_dbf", "sovintel_dbf"}) {
        const std::unique_ptr<ILoader> reader = MakeReader(QLatin1String(folder));
        TestKit::RecordingReceiver rx;
        rx.Attach(*reader);
        const TestKit::DialogRecorder dialogs;
        reader->LoadDetail(missing);
        EXPECT_TRUE(rx.Records().isEmpty()) << folder;
        // arg() puts the path in place of both %1 marks, and both readers must give the same text.
        EXPECT_EQ(dialogs.MessageTexts(),
                  QStringList{QStringLiteral("Ошибка во время загрузки файла \"%1\", строка 1:\r\n"
                                             "Cannot open file \"%1\". No such file or directory")
                                  .arg(missing)})
            << folder;
    }
}
