// Report programs of the script corpus run on the custom reports page over the loaded detail.

#include "svodpages_probe.h"
#include "svodreport_kit.h"
#include "svodstand_kit.h"

#include "platform/codepage/codepage.h"
#include "platform/db/query.h"
#include "platform/editor/codeeditor.h"
#include "platform/grid/advstringgrid.h"
#include "reports/svodcustom.h"
#include "testkit/dialoganswerer.h"
#include "testkit/printers.h"

#include <QFile>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {

using Korimo::Forms::SvodReport::SvodChild;
using Korimo::Forms::SvodReport::TSvodCustomReports;
using Korimo::Forms::SvodReport::TSvodGridKind;

// Runs a report program from the fixture files through the custom reports page, on a real detail
// database. The test loads the program into the editor, queues the number it will ask for,
// executes it, and then checks three results: the grid it filled, its last message and the costs
// left in the detail. The runs build on each other, since the first changes the data that the
// later ones read.
inline void PrintTo(const QStringList &l, std::ostream *os) {
    *os << '[' << l.join(QStringLiteral("] [")).toStdString() << ']';
}

// Reads the program as UTF-8. A file that cannot be opened marks the test as failed, but the
// function still returns.
QString CorpusReport(const char *name) {
    QFile f(QStringLiteral(TARVEXA_FIXTURES "/pascal/reports/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return Platform::CodePage::DecodeText(f.readAll(), Platform::TextEncoding::Utf8);
}

// Turns each row into one text with its cells joined by "|", so a whole grid compares as a short
// list.
QStringList GridRows(const Platform::TAdvStringGrid &g) {
    QStringList rows;
    for (int r = 0; r < g.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < g.ColCount(); ++c)
            cells << g.Cells(c, r);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The internal calls report asks for a number, locates and filters its calls of the period and
// writes their cost back as 0; a second run finds nothing left to change.
TEST(SvodCustomCorpus, InternalCallsReportLocatesFiltersAndEditsTheDetail) {
    SvodReportKit::Env env;
    TestKit::ScriptedDialogs dialogs;
    env.MakeStandardDetail();
    auto w = std::make_unique<SvodStandKit::TStand>(env.Context());
    // The period covers May 2026, which leaves the April call to this number out of reach of the
    // program.
    w->CreateReport(QStringLiteral("20260501"), QStringLiteral("20260531"), SvodReportKit::List(),
                    SvodReportKit::List(), SvodReportKit::List(), false, 0);
    TSvodCustomReports &p = *w->CustomReportsPage();
    dialogs.AnswerInput(QStringLiteral("Внутренние звонки"));
    p.bnCustomReport_CreateNewClick();
    SvodChild<Platform::TCodeEditor>(p, "ScriptEditor")
        ->SetText(CorpusReport("internalcalls.txpas"));
    // Queries the detail directly and without a period, so the April call is listed first, ahead
    // of the two in May.
    const auto costs = [&] {
        Platform::TADOQuery q(env.DM->ADOConnectionReestr);
        q.SetSQL(QStringLiteral("select Cost from Detail where AbonentPrep = '9031234567' "
                                "order by CallDateTime"));
        QStringList out;
        for (q.Open(); !q.Eof(); q.Next())
            out << q.Fields(0).AsString();
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(costs(), QStringLiteral("3,2,2.5"));

    // Queued for the program's own prompt for a number, which appears during the run.
    dialogs.AnswerInput(QStringLiteral("9031234567"));
    p.bnCustomReport_ExecuteClick();
    ASSERT_EQ(SvodChild<QListWidget>(p, "lbCompilerErrors")
                  ->item(SvodChild<QListWidget>(p, "lbCompilerErrors")->count() - 1)
                  ->text(),
              QStringLiteral("Succesfully executed"));
    EXPECT_EQ(GridRows(*SvodGrid(w->Tables(), TSvodGridKind::Custom)),
              (QStringList{QStringLiteral("Телефон|Дата|Было|Стало"),
                           QStringLiteral("9160000001|20260501|2.00|0.00"),
                           QStringLiteral("9160000001|20260504|2.50|0.00")}));
    // The two May calls cost 2.00 and 2.50, hence 4.50.
    EXPECT_EQ(dialogs.MessageTexts().last(), QStringLiteral("Бесплатных звонков: 2 на сумму 4.50"));
    // The April call is outside the period and keeps its cost.
    EXPECT_EQ(costs(), QStringLiteral("3,0,0"));

    // Both May costs are now 0, so the same number gives a grid with nothing but its heading.
    dialogs.AnswerInput(QStringLiteral("9031234567"));
    p.bnCustomReport_ExecuteClick();
    EXPECT_EQ(GridRows(*SvodGrid(w->Tables(), TSvodGridKind::Custom)),
              QStringList{QStringLiteral("Телефон|Дата|Было|Стало")});
    EXPECT_EQ(dialogs.MessageTexts().last(), QStringLiteral("Бесплатных звонков: 0 на сумму 0.00"));

    // A number without calls ends in its own message and leaves the costs as they were.
    dialogs.AnswerInput(QStringLiteral("4950000000"));
    p.bnCustomReport_ExecuteClick();
    EXPECT_EQ(dialogs.MessageTexts().last(),
              QStringLiteral("Звонков на номер 4950000000 за период нет"));
    EXPECT_EQ(costs(), QStringLiteral("3,0,0"));
}

} // namespace
