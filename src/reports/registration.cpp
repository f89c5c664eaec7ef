/*
 * Describes the summary report window to the shell's window table and then lets the phone detail
 * window register itself. The bitmaps are initialised first, ahead of any window the factory may
 * build.
 */
#include "reports/registration.h"

#include "reports/phonedetailregistration.h"
#include "reports/svodreport.h"
#include "reports/usetotalplataquestion.h"
#include "shell/mainform.h"
#include "shell/reportservices.h"
#include "shell/windowtable.h"

// The report windows' bitmaps (buttons, menu items, filter and check images).
static void InitReportBitmaps() {
    // Q_INIT_RESOURCE declares a function in the scope where it is expanded, so it must stand
    // outside every namespace; inside Korimo::Reports the link would fail.
    Q_INIT_RESOURCE(svodbitmaps);
}

namespace Korimo::Reports {

void RegisterReportWindows() {
    InitReportBitmaps();
    using namespace Korimo::Forms;
    TWindowKind svod;
    svod.Id = SvodReport::SvodReportWindowId();
    svod.MenuPlace = TMenuPlace::None; // the load window opens it
    svod.MenuCaption = QStringLiteral("Сводный отчет");
    svod.TabImage = Main::TfrmMain::tiSvodReport;
    svod.Single = false;
    svod.Factory = [](const TWindowContext &Context, QWidget *Owner) -> QWidget * {
        SvodReport::TSvodReportHooks hooks;
        hooks.AskOperatorTotals = &Dialogs::UseTotalPlataQuestion::TfrmUseTotalPlataQuestion::Ask;
        return new SvodReport::TfrmSvodReport(Context, Owner, nullptr, std::move(hooks));
    };
    TWindowTable::Register(std::move(svod));
    PhoneDetail::RegisterPhoneDetailWindow();
}

} // namespace Korimo::Reports
