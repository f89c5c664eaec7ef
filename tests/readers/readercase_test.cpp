/*
 * Checks the test kit's own text output, which fixture comparisons depend on. A scripted loader
 * sends records through the callback, shows message boxes and then throws; RunReader gathers all
 * of this into a run, and ReaderRunText writes it as records, boxes and raised message, in that
 * order. The expected text is spelled out in full, so a change to the columns or separators has to
 * be made here too. LineDiff is checked separately on short texts.
 */
#include "core/txexception.h"
#include "import/customloader.h"
#include "platform/dialogs/dialogs.h"
#include "testkit/readercase.h"

#include <gtest/gtest.h>

using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::TCallRec;

namespace {

// Delivers two records, shows two boxes and raises, as a failing reader might.
class ScriptedLoader : public Korimo::Loaders::TCustomLoader {
public:
    ScriptedLoader() {
        SetLoaderInfo(QStringLiteral("t"), QStringLiteral("01.01.2014"), QString(),
                      QStringLiteral("*.txt"), QStringLiteral("*.txt|*.txt"));
    }
    void LoadDetail(const QString &FileName) override {
        TCallRec rec;
        rec.PhoneNum = QStringLiteral("9161234567");
        rec.Duration = 61;
        rec.Service = QStringLiteral("Звонок");
        // Raw currency counts ten-thousandths, so -5000 is written as -0.5000.
        rec.Cost = Rtl::Currency::FromRaw(-5000);
        LoadCallBack(&rec, 10);
        LoadCallBack(nullptr, 20); // progress only: not a record
        // Empties the fields set above, so the second line shows how unset ones are written: blank
        // for texts, 0 for the duration.
        rec.Clear();
        rec.Cost = Rtl::Currency::FromRaw(1234567891);
        // The same object is sent again with new contents, so the run must have copied the first
        // record when it was delivered.
        LoadCallBack(&rec, 30);
        Platform::Dialogs::Error(QStringLiteral("Файл \"") + FileName +
                                     QStringLiteral("\":\r\nстрока 2"),
                                 QStringLiteral("Ошибка"));
        Platform::Dialogs::Information(QStringLiteral("готово"), QString());
        // Thrown last, so the run must keep the records and boxes that came before the exception.
        throw TxException(QStringLiteral("Не удалось: ") + FileName,
                          {QStringLiteral("{00000000-0000-0000-0000-000000000001}")});
    }
};

} // namespace

TEST(ReaderCaseText, RecordsBoxesAndRaisedMessageAsWritten) {
    ScriptedLoader loader;
    const QString file = QStringLiteral("/data/bill.txt");
    const TestKit::ReaderRun run = TestKit::RunReader(loader, file);
    // The file's path becomes {FILE} in boxes and in the raised message, which keeps the text
    // independent of the folder. The \r\n in the box becomes \n, box titles are left out, and the
    // GUID stands on a line before its message.
    EXPECT_EQ(TestKit::ReaderRunText(run, file).toStdString(),
              QStringLiteral(
                  "PhoneNum\tCallDateTime\tAbonent\tAbonentPrep\tDuration\tDirection\tCallType\t"
                  "Service\tServicePrep\tSubService\tZonePC\tZoneVTK\tlocal_MG_roum\tCost\n"
                  "9161234567\t\t\t\t61\t\t\tЗвонок\t\t\t\t\t\t-0.5000\n"
                  "\t\t\t\t0\t\t\t\t\t\t\t\t\t123456.7891\n"
                  "----boxes----\n"
                  "Файл \"{FILE}\":\nстрока 2\n"
                  "----\n"
                  "готово\n"
                  "----raised----\n"
                  "{00000000-0000-0000-0000-000000000001}\nНе удалось: {FILE}\n")
                  .toStdString());
    // Message boxes do not count as other dialogs.
    EXPECT_TRUE(run.otherDialogs.isEmpty());
}

TEST(ReaderCaseText, LineDiffMarksOnlyTheChangedLines) {
    // Equal texts give an empty string, without even the header lines.
    EXPECT_EQ(TestKit::LineDiff(QStringLiteral("a\nb\n"), QStringLiteral("a\nb\n")), QString());
    const QString diff = TestKit::LineDiff(QStringLiteral("h\n1\n2\n3\n4\n5\n6\n7\n"),
                                           QStringLiteral("h\n1\n2\nx\t3\n4\n5\n6\n7\n8\n"), 1);
    EXPECT_EQ(diff.toStdString(), QStringLiteral("--- expected\n+++ actual\n"
                                                 "@@ expected line 3, actual line 3 @@\n"
                                                 " 2\n-3\n+x→3\n 4\n"
                                                 "@@ expected line 8, actual line 8 @@\n"
                                                 " 7\n+8\n"
                                                 "(tabs shown as →, CR as ␍)\n")
                                      .toStdString());
}
