// The call-detail window's workbook exports: the report workbook and the drill-down
// ("favourites") workbook.
#include "reports/phonedetail.h"

#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "forms/excelinfosheet.h"
#include "forms/gridcells.h"
#include "forms/gridexcel.h"
#include "forms/progress.h"
#include "platform/dialogs/dialogs.h"
#include "platform/excel/workbook.h"
#include "platform/grid/advstringgrid.h"
#include "platform/rtl/exception.h"
#include "reports/client139.h"
#include "reports/client151.h"
#include "reports/client175.h"
#include "reports/client175pages.h"
#include "reports/exportfiles.h"
#include "reports/phonedetailfulllist.h"
#include "reports/phonedetailgrouppages.h"
#include "reports/phonedetailsheets.h"
#include "storage/datbaseconnections.h"
#include "storage/tbase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QSet>

#include <memory>

namespace Korimo::Forms::PhoneDetail {

using Classes::Common::CommonMethods;
using Classes::Common::ExcelInfoSheet;
using Classes::Common::GridCells;
using Classes::Common::IProgress;
using Classes::Common::TAdvGridExcelIO;
using Classes::Common::TInsertInSheet;
using Korimo::Classes::Exceptions::TxException;
using Platform::TAdvStringGrid;

namespace {

const QString ThreeBlanks = QStringLiteral("   ");

// The writer of the report sheets: the grid from (StartRow, 1), every cell in "Arial Cyr" 10,
// durations "[h]:mm:ss", the number columns as text, and the operator column with three
// leading blanks in the rows below the fixed ones (the grid itself keeps its texts).
void SetUpWriter(TAdvGridExcelIO &io, TAdvStringGrid &grid, int startRow, const QSet<int> &textCols,
                 int operCol, IProgress *progress) {
    io.AdvStringGrid = &grid;
    io.GridStartRow = startRow;
    io.GridStartCol = 1;
    io.GridEndRow = -1;
    io.Options.ExportFormulas = false;
    io.Options.ExportWordWrapped = true;
    io.Options.ExportHardBorders = true;
    io.Options.ExportCellMargins = true;
    io.Options.ExportHTMLTags = false;
    io.Options.ExportRawRTF = false;
    io.Options.ExportHiddenRows = false;
    io.Options.ExportHiddenColumns = false;
    io.Options.UseExcelStandardColorPalette = false;
    io.OnCellFormat = [](int, int, int, int, const QString &, Platform::TCellFormat &f) {
        f.FontName = QStringLiteral("Arial Cyr");
        f.FontSize = 10;
    };
    io.OnDateTimeFormat = [](int col, int, const QString &value, QString &numFormat) {
        if (col >= 2 && value.contains(QLatin1Char(':')))
            numFormat = QStringLiteral("[h]:mm:ss");
    };
    io.OnExportColumnFormat = [textCols](int col, int, const QString &, bool &asString) {
        if (textCols.contains(col))
            asString = true;
    };
    const int fixedRows = grid.FixedRows();
    if (operCol >= 0)
        io.OnGetCellText = [operCol, fixedRows](int col, int row, QString &text) {
            if (col == operCol && row >= fixedRows)
                text.prepend(ThreeBlanks);
        };
    else
        io.OnGetCellText = nullptr;
    // Rows are reported as thinned, and at most every 50 ms but for the last one: a large
    // sheet would otherwise spend more time painting the window than writing.
    auto shown = std::make_shared<QElapsedTimer>();
    io.OnProgress = [progress, shown](int r, int t) {
        if (!progress || !(r < 1000 || t - r < 1000 || (t > 1000 && r % 100 == 0)))
            return;
        if (r != t && shown->isValid() && shown->elapsed() < 50)
            return;
        shown->start();
        progress->Progress(r, t + 1);
    };
}

void ShowAgain(IProgress *progress) {
    if (auto *form = dynamic_cast<Progress::TProgressForm *>(progress))
        form->Show();
}

} // namespace

void TfrmPhoneDetail::bnExportClick() {
    const QString caption = FContext.Base ? FContext.Base->CurrentDetailsCaption() : QString();
    // Client 175 writes under a name of its own, which is proposed as it will be written.
    const QString proposed =
        Customer_175 && FReport.PhoneSvod()
            ? CommonMethods::ChangeBadLettersInFileName(
                  TCustomer175::GetExcelFileName(*FReport.PhoneSvod()), QLatin1Char('_'))
            : ExportFiles::ProposedName(caption + QStringLiteral(" - ") + FReport.DetName(),
                                        FReport.AddNDS(), QStringLiteral(".xlsx"));
    std::optional<QString> chosen = ExportFiles::AskSaveName(this, proposed);
    if (!chosen)
        return;
    QString fileName = *chosen;
    // The export pumps events: a close meanwhile waits for its end.
    const TBuildScope scope(this);
    if (ExportToExcel(fileName) && !FCloseWhenBuilt)
        ExportFiles::OfferToOpen(fileName, this);
}

bool TfrmPhoneDetail::ExportToExcel(QString &FileName) {
    FIsExportToExcel = true;
    struct TReset {
        bool &Flag;
        ~TReset() { Flag = false; }
    } reset{FIsExportToExcel};
    if (Customer_175 && FReport.PhoneSvod()) {
        const QFileInfo target(FileName);
        FileName = target.dir().filePath(CommonMethods::ChangeBadLettersInFileName(
            TCustomer175::GetExcelFileName(*FReport.PhoneSvod()), QLatin1Char('_')));
    }
    if (!ExportFiles::MayReplace(FileName, this))
        return false;
    Platform::TWorkbook::Discard(FileName);
    std::unique_ptr<IProgress> progress;
    try {
        progress = ProgressFactory({QStringLiteral("Запись в Excel"),
                                    QStringLiteral("Запись детализации в Excel"), nullptr,
                                    QStringLiteral("Остановить формирование отчета?")});
        CommonMethods::wait(100);
        const bool one = IsOnePhoneReport();
        TAdvStringGrid *full = &FFullList->Grid();
        struct TSheet {
            const char *Name;
            const char *ProgressName;
            TAdvStringGrid *Grid;
            int OperCol;
            QSet<int> TextCols;
        };
        const TPhoneDetailGroupPages &G = *FGroups;
        const TSheet sheets[16] = {
            {"Информация о телефоне", "Информация о телефоне", FSheets->ASG_PhoneInfo(), -1, {}},
            {"Сводный отчет", "Сводный отчет", FSheets->ASG_Svod(), -1, {}},
            {"Полная детализация", "Полная", full, one ? 8 : 10, {one ? 4 : 6}},
            {"По абонентам", "По абонентам", G.ASG_ByAbonents(), 5, {1}},
            {"По абонентам и направлению",
             "По абонентам и направлению",
             G.ASG_ByAbonentsAndDirect(),
             5,
             {1}},
            {"Короткие и сервисные номера",
             "Короткие и сервисные номера",
             G.ASG_ByShortNumbers(),
             -1,
             {}},
            {"По операторам", "По операторам", G.ASG_ByOperator(), 1, {}},
            {"По регионам", "По регионам", G.ASG_ByRegion(), -1, {}},
            {"По операторам и регионам", "По операторам и регионам", G.ASG_ByOperAndReg(), 1, {}},
            {"По предприятию связи", "По предприятию связи", G.ASG_ByZonePC(), -1, {}},
            {"По внешней телефонной компании",
             "По внешней телефонной компании",
             G.ASG_ByZoneVTK(),
             -1,
             {}},
            {"По сервисам", "По сервисам", G.ASG_ByService(), -1, {}},
            {"Расход по дням", "Расход по дням", G.ASG_ByDays(), -1, {}},
            {"По дням и направлению", "По дням и направлению", G.ASG_ByDaysAndDirect(), -1, {}},
            {"По дням недели", "По дням недели", G.ASG_ByWeekDays(), -1, {}},
            {"По времени суток", "По времени суток", G.ASG_ByHours(), -1, {}},
        };
        Platform::TWorkbook &book = Platform::TWorkbook::Open(FileName);
        TAdvGridExcelIO io;
        bool stopped = false;
        for (int n = 1; n <= 16; ++n) {
            const TSheet &s = sheets[n - 1];
            progress->Progress(n, 16,
                               QStringLiteral("%1/%2: ").arg(n).arg(16) +
                                   QString::fromUtf8(s.ProgressName));
            // Sheets 1 and 2 from the grid's first row and column, the others below the
            // blank top row and right of the row numbers.
            SetUpWriter(io, *s.Grid, n <= 2 ? 0 : 1, s.TextCols, s.OperCol, progress.get());
            if (n <= 2)
                io.GridStartCol = 0;
            bool write = true;
            if (n == 3 && s.Grid->RowCount() > MaxExportRows) {
                progress->End();
                const QString limit = QString::number(MaxExportRows);
                const QString text =
                    QStringLiteral("Детализация содержит более %1 вызовов (а именно: %2)")
                        .arg(limit)
                        .arg(s.Grid->RowCount()) +
                    QStringLiteral("\r\n") +
                    QStringLiteral("Excel после экспорта не сможет отобразить такую "
                                   "детализацию.\r\n") +
                    QStringLiteral("\r\n") +
                    QStringLiteral("Да - экспортировать все в отдельный CSV-файл.\r\n") +
                    QStringLiteral("Нет - экспортировать только первые %1 строк").arg(limit);
                const Platform::MsgResult answer = Platform::Dialogs::MessageBox(
                    text, QStringLiteral("Вопрос: ") + limit, Platform::MsgIcon::None,
                    Platform::MsgButtons::YesNo, this);
                if (answer == Platform::MsgResult::Yes) {
                    write = false;
                    const std::optional<QString> csv = ExportFiles::AskSaveName(
                        this, ExportFiles::WithExt(FileName, QStringLiteral(".csv")),
                        QStringLiteral(".csv"));
                    if (csv)
                        GridCells::ExportAsgToCsv(*s.Grid, *csv);
                } else {
                    // The grid stays whole; only its first rows are written.
                    io.GridEndRow = MaxExportRows - 1;
                }
                ShowAgain(progress.get());
            }
            if (write)
                io.XLSExport(book, QString::fromUtf8(s.Name), -1, 0,
                             TInsertInSheet::InsertInSheet_Clear);
            if (n >= 3 && n <= 15 && FReport.Stopped()) {
                stopped = true;
                break;
            }
        }
        if (!stopped)
            ExcelInfoSheet::AppendInfoSheet(book, 3);
        const int client = Classes::Common::TSettings::Current().ClientNumber;
        if (!stopped && client == 139)
            ExportClient139Sheet(*this, book, progress.get());
        if (!stopped && Customer_175)
            Customer_175->ExportToExcel(progress.get(), book);
        if (!stopped && (client == 151 || client == 152) && FReport.PhoneSvod()) {
            progress->Progress(1, 13, QStringLiteral("0/13: Kestrin"));
            MergeClient151Workbook(
                book, Client151Values(*FReport.PhoneSvod(), FReport.AddNDS(),
                                      FContext.DM ? FContext.DM->ADOConnectionDetail : nullptr));
        }
        Platform::TWorkbook::Commit(FileName);
        progress.reset();
    } catch (const std::exception &e) {
        progress.reset();
        // The sheets built before the error are written as far as they go.
        try {
            Platform::TWorkbook::Commit(FileName);
        } catch (const std::exception &) {
        }
        throw TxException(QStringLiteral("Ошибка при экспорте в Excel"),
                          {QStringLiteral("{91BA037D-1525-4DAA-BD25-B9201714CC67}")}, e);
    }
    return true;
}

void TfrmPhoneDetail::bnExportChoosedAbonentsClick(TAdvStringGrid *ASG) {
    if (!ASG)
        return;
    std::optional<QString> chosen =
        ExportFiles::AskSaveName(this, QStringLiteral("Избранное.xlsx"));
    if (!chosen)
        return;
    const int operCol = IsOnePhoneReport() ? 8 : 10;
    // The export pumps events: a close meanwhile stops it and waits for its end.
    const TBuildScope scope(this);
    bool written = false;
    GridCells::AppendTextBefore(*ASG, operCol, ThreeBlanks);
    try {
        written = ExportFavoriteToExcel(*ASG, *chosen);
    } catch (...) {
        GridCells::DeleteTextBefore(*ASG, operCol, 3);
        throw;
    }
    GridCells::DeleteTextBefore(*ASG, operCol, 3);
    if (written && !FCloseWhenBuilt)
        ExportFiles::OfferToOpen(*chosen, this);
}

bool TfrmPhoneDetail::ExportFavoriteToExcel(TAdvStringGrid &ASG, const QString &FileName) {
    try {
        if (!ExportFiles::MayReplace(FileName, this))
            return false;
        Platform::TWorkbook::Discard(FileName);
        FReport.StopFlag() = false;
        std::unique_ptr<IProgress> progress = ProgressFactory(
            {QStringLiteral("Запись в Excel"), QStringLiteral("1/1 Детализация по выбранным"),
             &FReport.StopFlag(), QStringLiteral("Остановить формирование отчета?")});
        CommonMethods::wait(100);
        TAdvGridExcelIO io;
        // The drill-down grids carry the full list's layout: its number columns are text.
        const QSet<int> textCols = IsOnePhoneReport() ? QSet<int>{4} : QSet<int>{3, 6};
        SetUpWriter(io, ASG, 0, textCols, -1, progress.get());
        Platform::TWorkbook &book = Platform::TWorkbook::Open(FileName);
        try {
            io.XLSExport(book, QStringLiteral("Детализация"), -1, 0,
                         TInsertInSheet::InsertInSheet_Clear);
        } catch (...) {
            Platform::TWorkbook::Discard(FileName);
            throw;
        }
        Platform::TWorkbook::Commit(FileName);
    } catch (const std::exception &e) {
        throw TxException(Rtl::ExceptionMessage(e),
                          {QStringLiteral("{437B5752-16A6-468B-8145-E4E67A32727B}")}, e);
    }
    return true;
}

} // namespace Korimo::Forms::PhoneDetail
