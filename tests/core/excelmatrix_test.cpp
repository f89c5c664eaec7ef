/*
 * Reads workbooks through ExcelMatrix::LoadMatrixFromExcel and checks the size, the cell texts,
 * the progress reports and the errors. Input comes from fixture files and from workbooks written
 * on the spot into a temporary folder. Progress is observed by replacing the process-wide progress
 * factory for the length of a test. Rows, columns and sheets all count from 1.
 */
#include "core/excelmatrix.h"
#include "core/iprogress.h"
#include "core/txexception.h"
#include "platform/excel/workbook.h"
#include "platform/rtl/formatsettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using Korimo::Classes::Common::ExcelMatrix;
using Korimo::Classes::Exceptions::TxException;

namespace {

// The build has to define TARVEXA_FIXTURES as a string literal, because it is joined with
// "/excel/" at compile time.
const QString Fixtures = QStringLiteral(TARVEXA_FIXTURES "/excel/");
const QString MatrixGuid = QStringLiteral("{BA97FC75-BACC-4A57-8CB6-EAF2E262B3CD}");

// A written .xlsx with a used range of 4 rows and 12 columns.
QString WrittenXlsx(const QTemporaryDir &dir) {
    const QString path = dir.filePath(QStringLiteral("written.xlsx"));
    Platform::TWorkbook wb;
    Platform::TWorksheet &s = wb.AddSheet(QStringLiteral("Звонки"));
    s.SetText(1, 1, QStringLiteral("Дата"));
    // The day number 41830 is 10 July 2014 and the half is noon, which the table below expects as
    // "10.07.2014 12:00:00".
    s.SetDateTime(2, 1, 41830 + 0.5);
    s.SetNumber(2, 2, 3.75);
    // This single cell stretches the used range to row 4 and column 12; the cells in between stay
    // empty.
    s.SetText(4, 12, QStringLiteral("конец"));
    wb.SaveToFile(path);
    return path;
}

using Korimo::Classes::Common::IProgress;

// Installs a progress factory for one test and records what the progresses it made were told.
class RecordedProgress {
public:
    RecordedProgress() {
        // The installed factory holds a pointer to this object, so the object must stay where it
        // is until the destructor gives the old factory back.
        FOld = Korimo::Classes::Common::SetProgressFactory(
            [this](const Korimo::Classes::Common::TProgressStart &start) {
                Log << QStringLiteral("begin ") + start.Caption + QStringLiteral(" / ") +
                           start.Message;
                return std::make_unique<TRecording>(*this);
            });
    }
    ~RecordedProgress() { Korimo::Classes::Common::SetProgressFactory(std::move(FOld)); }

    QStringList Log;
    // Number of progress objects alive now; zero after a reading means that its progress was
    // destroyed, also when an exception ended it.
    int Open = 0;

private:
    // Reports go to the owner's log rather than being kept here, because this object is gone by
    // the time the test looks at them.
    class TRecording final : public IProgress {
    public:
        explicit TRecording(RecordedProgress &owner) : FOwner(owner) { ++FOwner.Open; }
        ~TRecording() override { --FOwner.Open; }
        void Progress(int Pos, int Max, const QString &Message, const QString &) override {
            FOwner.Log << QStringLiteral("%1/%2 %3").arg(Pos).arg(Max).arg(Message);
        }
        void Progress2(int, int) override {}
        void End() override {}
        bool *StopFlag() const override { return nullptr; }

    private:
        RecordedProgress &FOwner;
    };
    Korimo::Classes::Common::TProgressFactory FOld;
};

} // namespace

TEST(ExcelMatrix, ColumnRulesOnEveryFormat) {
    QTemporaryDir dir;
    const QString xls = Fixtures + QStringLiteral("basic.xls");
    const QString xml = Fixtures + QStringLiteral("basic_2003.xml");
    const QString xlsx = WrittenXlsx(dir);
    // The XML Spreadsheet under a name that says nothing of its format.
    const QString renamed = dir.filePath(QStringLiteral("счет.dat"));
    // Same contents under another extension: the reader has to tell the format from the data.
    ASSERT_TRUE(QFile::copy(xml, renamed));
    struct Case {
        QString file;
        int exact;
        int sheet;
        int rows;
        int cols;
        int probeRow, probeCol;
        QString probe;
    };
    // The exact argument sets the width when it is positive, even beyond the used range: the XML
    // sheet has 5 columns, yet 6 gives 6. With 0 or -1 the width is that of the used range, 14 in
    // the first sheet of basic.xls. The number of rows is not affected.
    const std::vector<Case> cases = {
        {xls, 10, 1, 5, 10, 5, 10, QStringLiteral("J5")},
        {xls, -1, 1, 5, 14, 1, 14, QStringLiteral("Последний")},
        {xls, 0, 1, 5, 14, 2, 2, QStringLiteral("09.07.2014")},
        {xls, 1, 1, 5, 1, 3, 1, QStringLiteral("Москва, исходящий")},
        {xls, -1, 2, 3, 2, 1, 1, QStringLiteral("Б1")},
        {xml, -1, 1, 4, 5, 3, 3, QStringLiteral("10.07.2014 13:05:09")},
        {renamed, 6, 1, 4, 6, 1, 3, QStringLiteral("12345")},
        {xlsx, -1, 1, 4, 12, 2, 1, QStringLiteral("10.07.2014 12:00:00")},
        {xlsx, 10, 1, 4, 10, 2, 2, QStringLiteral("3.75")},
    };
    const Rtl::TFormatSettings saved = Rtl::FormatSettings();
    // The text of a number follows this global setting, so it is fixed here for the "3.75" row and
    // restored after the loop.
    Rtl::FormatSettings().DecimalSeparator = QLatin1Char('.');
    RecordedProgress progress;
    for (const Case &c : cases) {
        const QString what =
            QStringLiteral("%1 exact %2 sheet %3").arg(c.file).arg(c.exact).arg(c.sheet);
        // Starting from an impossible value shows that the call really sets both results.
        int lastRow = -5;
        int lastCol = -5;
        const Platform::TValueMatrix m =
            ExcelMatrix::LoadMatrixFromExcel(c.file, lastRow, lastCol, c.exact, c.sheet);
        EXPECT_EQ(lastRow, c.rows) << what.toStdString();
        EXPECT_EQ(lastCol, c.cols) << what.toStdString();
        EXPECT_EQ(m.Rows(), lastRow) << what.toStdString();
        EXPECT_EQ(m.Cols(), lastCol) << what.toStdString();
        EXPECT_EQ(m.Text(c.probeRow, c.probeCol), c.probe) << what.toStdString();
    }
    Rtl::FormatSettings() = saved;
    // Each reading shows its progress and ends it.
    EXPECT_EQ(progress.Open, 0);
    // One entry for the start and two for the steps make three for each file read.
    ASSERT_EQ(progress.Log.size(), 3 * qsizetype(cases.size()));
    EXPECT_EQ(progress.Log.mid(0, 3),
              QStringList({QStringLiteral("begin Подготовка к загрузке данных / Инициализация"),
                           QStringLiteral("50/100 Открытие файла Excel"),
                           QStringLiteral("100/100 Подготовка к загрузке")}));
}

// A sheet without cells still gives a matrix of one row and one column, so callers can read cell
// (1, 1) without checking the size.
TEST(ExcelMatrix, EmptySheetIsCellA1) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.xlsx"));
    Platform::TWorkbook wb;
    wb.AddSheet(QStringLiteral("Пусто"));
    wb.SaveToFile(path);
    int lastRow = 0, lastCol = 0;
    const Platform::TValueMatrix m =
        ExcelMatrix::LoadMatrixFromExcel(path, lastRow, lastCol, -1, 1);
    EXPECT_EQ(lastRow, 1);
    EXPECT_EQ(lastCol, 1);
    EXPECT_TRUE(m.At(1, 1).IsEmpty());
}

TEST(ExcelMatrix, EveryFailureIsTheMatrixError) {
    QTemporaryDir dir;
    QFile xls(Fixtures + QStringLiteral("basic.xls"));
    ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
    const QByteArray bytes = xls.readAll();
    const QString cut = dir.filePath(QStringLiteral("cut.xls"));
    const QString text = dir.filePath(QStringLiteral("text.xls"));
    // One file is a real workbook cut to a third of its length, the other plain text with an .xls
    // name, so damage and a foreign format are told apart.
    for (const auto &[path, data] : {std::pair{cut, bytes.left(bytes.size() / 3)},
                                     std::pair{text, QByteArray("Номер;Дата\r\n1;2\r\n")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    struct Case {
        QString file;
        int sheet;
        QString cause; // what the workbook reader says of the file, after the matrix's text
    };
    const std::vector<Case> cases = {
        {dir.filePath(QStringLiteral("missing.xls")), 1,
         QStringLiteral("Файл не найден: ") + dir.filePath(QStringLiteral("missing.xls"))},
        {cut, 1, QStringLiteral("Книга Excel повреждена или не полностью записана: cut.xls")},
        {text, 1, QStringLiteral("Файл не является книгой Excel: text.xls")},
        {Fixtures + QStringLiteral("protected.xls"), 1,
         QStringLiteral("Книга Excel защищена паролем: protected.xls")},
        {Fixtures + QStringLiteral("basic.xls"), 3, QStringLiteral("В книге ")},
        {Fixtures + QStringLiteral("basic.xls"), 0, QStringLiteral("В книге ")},
    };
    RecordedProgress progress;
    for (const Case &c : cases) {
        int lastRow = 7, lastCol = 7;
        try {
            ExcelMatrix::LoadMatrixFromExcel(c.file, lastRow, lastCol, -1, c.sheet);
            ADD_FAILURE() << "no error for " << c.file.toStdString();
        } catch (const TxException &e) {
            const QString head =
                MatrixGuid + QStringLiteral("\r\nОшибка при загрузке матрицы из файла Excel\r\n");
            // The message has the GUID on its first line, the general text on the second and the
            // reader's own cause after that. Comparing only the start leaves room for more text
            // behind the cause.
            EXPECT_TRUE(e.Message().startsWith(head + c.cause)) << e.Message().toStdString();
            EXPECT_EQ(e.GUIDs(), QStringList{MatrixGuid});
        }
    }
    EXPECT_EQ(progress.Open, 0); // a failed reading ends its progress too
}
