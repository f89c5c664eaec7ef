// The call readers of "Другие" beyond their file cases: the percentages, and a stop between two
// lines or rows that keeps the calls before it and shows nothing.
#include "readers/other/comstar_txt.h"
#include "readers/other/goodline_xls.h"
#include "readers/other/istline_xls.h"
#include "readers/other/mtt800_txt_var_1.h"
#include "readers/other/mtt800_txt_var_2.h"
#include "readers/other/skype_csv.h"
#include "testkit/dialogrecorder.h"
#include "testkit/readerkit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace Other = Korimo::Loaders::Other;
using Korimo::Loaders::ILoader;

namespace {

const QString Fixtures = QStringLiteral(TARVEXA_FIXTURES "/readers/other/");

struct ReaderCase {
    const char *file; // under the fixtures of the group
    std::function<std::unique_ptr<ILoader>()> make;
    QList<int> percents; // of a whole load
};

template <class T> std::function<std::unique_ptr<ILoader>()> Make() {
    return [] { return std::make_unique<T>(); };
}

} // namespace

TEST(OtherCallReaders, PercentagesAndAStopBetweenTwoLinesOrRows) {
    const ReaderCase cases[] = {
        // 5 lines, calls at 1..3: the whole part of i / 5 * 100, plus 1.
        {"comstar_txt/three_layouts.txt", Make<Other::Comstar_TXT::TLoader>(), {21, 41, 61}},
        {"mtt800_txt_var_1/calls.txt", Make<Other::MTT800_TXT_var_1::TLoader>(), {26, 51}},
        {"mtt800_txt_var_2/calls.txt", Make<Other::MTT800_TXT_var_2::TLoader>(), {26, 51}},
        {"skype_csv/durations_costs_and_services.csv",
         Make<Other::Skype_CSV::TLoader>(),
         {13, 26, 38, 51, 63, 76}},
        // 7 worksheet rows, calls at rows 3..6.
        {"goodline_xls/services_and_date_cells.xls",
         Make<Other::Goodline_XLS::TLoader>(),
         {43, 58, 72, 86}},
        // 5 worksheet rows are grid rows 1..5 of 6; calls at grid rows 2 and 4.
        {"istline_xls/seven_character_numbers.xls", Make<Other::IstLine_XLS::TLoader>(), {34, 67}},
    };
    for (const ReaderCase &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = Fixtures + QLatin1String(c.file);
        {
            const std::unique_ptr<ILoader> reader = c.make();
            TestKit::RecordingReceiver rx;
            rx.Attach(*reader);
            const TestKit::DialogRecorder dialogs;
            reader->LoadDetail(path);
            EXPECT_EQ(rx.Percents(), c.percents);
            EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
        }
        const std::unique_ptr<ILoader> reader = c.make();
        TestKit::RecordingReceiver rx;
        rx.Attach(*reader);
        rx.StopAfter(1);
        const TestKit::DialogRecorder dialogs;
        EXPECT_NO_THROW(reader->LoadDetail(path));
        EXPECT_EQ(rx.Percents(), c.percents.mid(0, 1));
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
    }
}
