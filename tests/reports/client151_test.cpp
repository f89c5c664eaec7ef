/*
 * Checks the sheet that client 151's export puts in front of the workbook, with the phone's owner,
 * the invoice, private calls, totals and report date. A test stores the standard calls and builds
 * the summaries, then Export opens a window, writes the file and reads the first sheet back. VAT
 * enters in two places, the summaries' factor and the window's addNds flag, and the tests keep
 * them in step: factor 1 goes with false, 1.18 with true.
 */
#include "phonedetail_kit.h"

#include "core/settings.h"
#include "platform/excel/excelreader.h"
#include "platform/excel/workbook.h"
#include "reports/client151.h"
#include "storage/customertables.h"

#include <QDate>
#include <QTemporaryDir>

using namespace PhoneDetailKit;
using Korimo::Classes::Common::TSettings;
using Korimo::Forms::PhoneDetail::TfrmPhoneDetail;
using Platform::TExcelReader;
using Platform::TSheetData;

namespace {

class TClient151Test : public TClientDetailTest {
protected:
    void SetUp() override {
        TClientDetailTest::SetUp();
        UseClient(151);
    }
    // Builds the summaries with a chosen source of totals and a chosen VAT factor. It needs the
    // calls stored by MakeDetail. Assigning Svods destroys the previous collection, so a pointer
    // got from SvodOf before must be fetched again.
    void Summaries(bool operatorTotals, Rtl::Currency nds) {
        Svods = std::make_unique<Svod::TPhoneSvodCollection>();
        Platform::TADOQuery reestr(DM.ADOConnectionReestr);
        Svod::OpenSvodReestr(reestr, Korimo::CompareDigits);
        auto rows = Svod::OpenSvodRows(DM.ADOConnectionDetail, Base, QString(), QString());
        Svod::TSvodBuildParams p;
        p.UseTotalPlataFromDetail = operatorTotals;
        p.NDS_FACTOR = nds;
        Svod::BuildPhoneSvods(*Svods, reestr, *rows, p);
    }
    TSheetData Export(bool addNds, const QString &name) {
        TfrmPhoneDetail &w = NewWindow();
        w.ShowDetailByOnePhone(QStringLiteral("Иванов"), QString::fromLatin1(PhoneA), QString(),
                               QString(), addNds, SvodOf(QString::fromLatin1(PhoneA)));
        QString file = Out.filePath(name);
        EXPECT_TRUE(w.Export().ExportToExcel(file));
        TExcelReader r(file);
        const QStringList names = r.SheetNames();
        EXPECT_GE(names.size(), 4);
        // An ASSERT cannot leave a function that returns a value, so the length is tested again
        // before the names are compared.
        if (names.size() >= 4) {
            EXPECT_EQ(
                names.mid(0, 4),
                (QStringList{QString::fromUtf8(Korimo::Forms::PhoneDetail::Client151SheetName),
                             QStringLiteral("Полная детализация"),
                             QStringLiteral("Информация о телефоне"),
                             QStringLiteral("Сводный отчет")}));
        }
        const TSheetData full = r.ReadSheet(2);
        EXPECT_EQ(full.TabColor, Platform::ExcelColorIndex(14));
        return r.ReadSheet(1);
    }
    QTemporaryDir Out;
};

} // namespace

TEST_P(TClient151Test, SheetComesFirstWithInvoiceAndLimit) {
    MakeDetail(StandardCalls());
    {
        // The writer lives only in this block and is gone before the summaries and the export use
        // the same connection.
        Korimo::Storage::TCustomerWriter c(*DM.ADOConnectionDetail,
                                           Korimo::Storage::TCustomerTable::Customer_151_152);
        c.StoreCustomerField(QStringLiteral("Дата счета"), QStringLiteral("31.05.2026"));
        c.StoreCustomerField(QStringLiteral("Номер счета"), QStringLiteral("A-17"));
        // The same field is stored a second time on purpose: the sheet is expected to show the
        // first value, A-17.
        c.StoreCustomerField(QStringLiteral("Номер счета"), QStringLiteral("second"));
    }
    Summaries(false, Rtl::Currency(1));
    Svod::TPhoneSvod *s = SvodOf(QString::fromLatin1(PhoneA));
    ASSERT_TRUE(s);
    const TSheetData d = Export(false, QStringLiteral("a.xlsx"));
    EXPECT_EQ(d.Value(10, 3).ToString(), s->SotrudName());
    EXPECT_EQ(d.Value(12, 3).ToString(), s->PhoneNum);
    EXPECT_EQ(d.Value(16, 3).ToString(), QStringLiteral("A-17"));
    EXPECT_EQ(d.Value(17, 3).ToString(), QStringLiteral("31.05.2026"));
    EXPECT_EQ(d.Value(28, 4).ToString(), QStringLiteral("2")); // limit type "F"
    EXPECT_NEAR(d.Value(22, 4).Number, s->na_sotrudnika_with_abon_and_other().ToDouble(), 1e-4);
    // Neither the summaries nor the window added VAT here, so the sheet's total is the summary's
    // total times 1.18, while the private calls above are taken as they are.
    EXPECT_NEAR(d.Value(29, 4).Number,
                s->TotalMoneyCalculated_with_abon_and_other().ToDouble() * 1.18, 1e-4);
    EXPECT_EQ(d.Value(1, 1).ToString(), QStringLiteral("ЗАО \"Kestrin\""));
    // None of the filled cells may still show the template's placeholder.
    for (int row : {10, 12, 16, 17})
        EXPECT_NE(d.Value(row, 3).ToString(), QStringLiteral("<%VALUE%>")) << row;
}

TEST_P(TClient151Test, WithoutClientTableTheInvoiceCellsAreEmpty) {
    MakeDetail(StandardCalls());
    Summaries(false, Rtl::Currency(1));
    // Nothing was stored for the client, so both invoice cells must come out blank and not keep
    // the placeholder.
    const TSheetData d = Export(false, QStringLiteral("b.xlsx"));
    EXPECT_TRUE(d.Value(16, 3).ToString().isEmpty());
    EXPECT_TRUE(d.Value(17, 3).ToString().isEmpty());
}

// The totals of a report with VAT already carry it; the choice of operator totals is the
// summary's own.
TEST_P(TClient151Test, TotalsFollowTheReportsVatAndTheSummarysOperatorTotals) {
    MakeDetail(StandardCalls());
    const Rtl::Currency vat = Rtl::Currency::FromRaw(11800);
    Summaries(false, vat);
    Svod::TPhoneSvod *s = SvodOf(QString::fromLatin1(PhoneA));
    ASSERT_TRUE(s);
    // With a total of zero the comparison below would hold however VAT was applied.
    ASSERT_NE(s->TotalMoneyCalculated_with_abon_and_other(), Rtl::Currency());
    const TSheetData d = Export(true, QStringLiteral("c.xlsx"));
    EXPECT_NEAR(d.Value(29, 4).Number, s->TotalMoneyCalculated_with_abon_and_other().ToDouble(),
                1e-4);
    // The total keeps the VAT it already has, but the private calls are shown without it and are
    // therefore divided by 1.18.
    EXPECT_NEAR(d.Value(22, 4).Number, (s->na_sotrudnika_with_abon_and_other() / vat).ToDouble(),
                1e-4);

    Summaries(true, Rtl::Currency(1));
    // Summaries has just replaced the collection, so the old pointer must not be used any more.
    s = SvodOf(QString::fromLatin1(PhoneA));
    const auto v = Korimo::Forms::PhoneDetail::Client151Values(*s, false, DM.ADOConnectionDetail);
    EXPECT_EQ(v.Total, s->total_plata() * vat);
}

// The business line and the total without VAT are the template's formulas over the written
// total and private calls, the report date is its date formula; each cell carries the value
// its formula gives.
TEST_P(TClient151Test, BusinessLineTotalWithoutVatAndReportDateAreFormulas) {
    MakeDetail(StandardCalls());
    Summaries(false, Rtl::Currency(1));
    Svod::TPhoneSvod *s = SvodOf(QString::fromLatin1(PhoneA));
    ASSERT_TRUE(s);
    const TSheetData d = Export(false, QStringLiteral("d.xlsx"));
    const double total = d.Value(29, 4).Number;
    const double privateCalls = d.Value(22, 4).Number;
    ASSERT_GT(total, 0);
    // With a total of 118 and private calls of 40, row 23 would hold 118 / 1.18 = 100 and row 21
    // the business part, 100 - 40 = 60.
    EXPECT_NEAR(d.Value(23, 4).Number, total / 1.18, 1e-4);
    EXPECT_NEAR(d.Value(21, 4).Number, total / 1.18 - privateCalls, 1e-4);
    // A date is stored as the number of days since 1899-12-30, so 2026-05-09 would be 46151.
    EXPECT_EQ(d.Value(14, 3), Platform::TExcelValue::FromDateTime(
                                  double(QDate(1899, 12, 30).daysTo(QDate::currentDate()))));

    // Fills a workbook in memory to look at the formulas themselves; the checks above saw only
    // their values.
    Platform::TWorkbook book;
    book.AddSheet(QStringLiteral("Полная детализация"));
    Korimo::Forms::PhoneDetail::MergeClient151Workbook(
        book, Korimo::Forms::PhoneDetail::Client151Values(*s, false, DM.ADOConnectionDetail));
    const Platform::TWorksheet &sheet = book.Sheet(1);
    EXPECT_EQ(sheet.Formula(14, 3), QStringLiteral("=TODAY()"));
    EXPECT_EQ(sheet.Formula(23, 4), QStringLiteral("=D29/1.18"));
    EXPECT_EQ(sheet.Formula(21, 4), QStringLiteral("=D23-D22"));
}

TARVEXA_BACKENDS(TClient151Test);
