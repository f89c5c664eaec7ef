/*
 * Runs the summary report window: it owns the report and its pages, starts builds and decides when
 * the window may really go. A build or other work can pump events while still on the call stack,
 * so a close or replacement arriving meanwhile is noted and carried out once that work has
 * returned. Such work is counted by BeginWork and EndWork, while a build tells its end through the
 * hook made in BuildHooks, which also starts the watch on the registry.
 */
#include "reports/svodreport.h"

#include "core/globals.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "forms/formmethods.h"
#include "forms/progress.h"
#include "platform/ini/memini.h"
#include "reports/svodchecked.h"
#include "reports/svodheader.h"
#include "reports/svodnavigation.h"
#include "reports/usetotalplataquestion.h"
#include "reports/warningmessage.h"
#include "storage/datbaseconnections.h"
#include "storage/tbase.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTimer>

namespace Korimo::Forms::SvodReport {

using Classes::Common::FormMethods;

namespace {

const QString FormSection = QStringLiteral("SvodTable: Form");

} // namespace

// FPages is built from FReport and FHooks, so both must stay declared before it in the class. The
// hooks are read from FHooks because the parameter has been moved from by then.
TfrmSvodReport::TfrmSvodReport(const TWindowContext &Context, QWidget *Owner, QWidget **MySelf,
                               TSvodReportHooks Hooks)
    : QWidget(Owner), FContext(Context), FMySelf(MySelf), FHooks(std::move(Hooks)),
      FReport(Context.DM, Context.Base, Context.Settings),
      FPages(FReport, *this, *this, {FHooks.Navigation, FHooks.Checked}) {
    if (FMySelf)
        *FMySelf = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Сводный отчет"));
    resize(1000, 640);

    FTimerViewChangesInReestr = new QTimer(this);
    FTimerViewChangesInReestr->setInterval(1000);
    connect(FTimerViewChangesInReestr, &QTimer::timeout, this,
            [this] { TimerViewChangesInReestrTimer(); });

    FormMethods::LoadFormPosition(FContext.IniFile, this, FormSection);
    if (FContext.Base)
        setWindowTitle(windowTitle() + QStringLiteral(": ") +
                       FContext.Base->CurrentDetailsCaption());
}

// Settings are saved here while the pages still exist, which covers a close and a direct delete
// alike. The opener's field is cleared only if it still points here, as it may already hold a
// newer window.
TfrmSvodReport::~TfrmSvodReport() {
    Dialogs::WarningBaseIsChanged::StopBaseChangedWatch(FTimerViewChangesInReestr,
                                                        FWarningMessageForm);
    SaveSettings();
    FReport.Clear();
    if (FMySelf && *FMySelf == this)
        *FMySelf = nullptr;
}

void TfrmSvodReport::SaveSettings() {
    Platform::TMemIniFile *ini = FContext.IniFile;
    if (!ini)
        return;
    FormMethods::SaveFormPosition(ini, this, FormSection);
    FPages.SaveSettings(*ini);
}

// Inside an MDI area the enclosing sub-window has to be hidden or deleted, or its empty frame
// would stay.
QWidget *TfrmSvodReport::HostWindow() {
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub;
    return this;
}

void TfrmSvodReport::FreeWhenIdle() {
    // A window being replaced shows no notice any more.
    Dialogs::WarningBaseIsChanged::StopBaseChangedWatch(FTimerViewChangesInReestr,
                                                        FWarningMessageForm);
    if (!FReport.Creating()) {
        // This deletes the object itself, so no member may be used afterwards.
        delete HostWindow();
        return;
    }
    // A running build still uses the members, so it is asked to stop and the window just hides;
    // the Ended hook deletes it.
    FReport.Stop();
    FFreeWhenIdle = true;
    HostWindow()->hide();
}

void TfrmSvodReport::BeginWork() {
    // Work may nest: an inner BeginWork must not wipe a stop already requested during the outer
    // work.
    if (FWorkDepth++ == 0)
        FWorkStopped = false;
}

void TfrmSvodReport::EndWork() {
    if (--FWorkDepth == 0 && FCloseWhenIdle) {
        FCloseWhenIdle = false;
        // TSvodWorkScope calls this from its destructor, where an escaping exception would end the
        // program.
        try {
            close();
        } catch (...) {
        }
    }
}

void TfrmSvodReport::closeEvent(QCloseEvent *event) {
    if (FWorkDepth > 0) {
        // The work is still on the stack: it stops, and the window closes once it returns.
        FWorkStopped = true;
        FCloseWhenIdle = true;
        event->ignore();
        return;
    }
    if (!FReport.Stopped()) {
        event->ignore();
        return;
    }
    if (FReport.Creating()) {
        // Stopped, but the build is still on the stack: the window goes when it returns.
        event->ignore();
        FreeWhenIdle();
        return;
    }
    Dialogs::WarningBaseIsChanged::StopBaseChangedWatch(FTimerViewChangesInReestr,
                                                        FWarningMessageForm);
    event->accept();
}

void TfrmSvodReport::FillReportList() {
    FPages.FillReportList();
}

void TfrmSvodReport::lbReportListClick() {
    FPages.Navigation().lbReportListClick();
}

// Hooks the opener left empty are not wrapped, so they stay unset for the build too and no empty
// function gets called.
TSvodBuildHooks TfrmSvodReport::BuildHooks() {
    TSvodBuildHooks hooks;
    if (FHooks.AskOperatorTotals)
        hooks.AskOperatorTotals = [this] { return FHooks.AskOperatorTotals(FContext, *this); };
    if (FHooks.OnPhoneBuilt)
        hooks.OnPhoneBuilt = [this](int Done) { FHooks.OnPhoneBuilt(FReport, Done); };
    hooks.Ended = [this] {
        if (FFreeWhenIdle) {
            // deleteLater rather than delete, because the build that calls this hook is still on
            // the stack.
            HostWindow()->deleteLater();
            return false;
        }
        FTimerViewChangesInReestr->start();
        return true;
    };
    return hooks;
}

void TfrmSvodReport::CreateReport(const QString &DateBegin, const QString &DateEnd,
                                  TSharedStringList Departments, TSharedStringList ByPhones,
                                  TSharedStringList ByServTypes, bool AddNDS, int BaseCallsCount) {
    const QStringList phones =
        FPages.CreateReport(DateBegin, DateEnd, std::move(Departments), std::move(ByPhones),
                            std::move(ByServTypes), AddNDS, BaseCallsCount, BuildHooks());
    if (phones.size() == 1 && FReport.Settings().IfOnePhoneThenAutoDetail)
        FPages.Navigation().ShowDetailForCurrentRow();
}

void TfrmSvodReport::TimerViewChangesInReestrTimer() {
    if (!FTimerViewChangesInReestr->isActive() ||
        !Dialogs::WarningBaseIsChanged::ReestrChangedAfter(FReport.CreateReportDateTime()))
        return;
    // Stopped before the notice is shown, so that it does not come again every second; the end of
    // the next build starts the timer anew.
    FTimerViewChangesInReestr->stop();
    Dialogs::WarningBaseIsChanged::ShowBaseChangedNotice(
        this, FWarningMessageForm,
        QStringLiteral("\r\nПроизошли изменения в базе данных.\r\nОтчет, возможно, стал НЕ "
                       "актуальным!\r\n"));
}

// Passes the same hooks as CreateReport, so the deferred free and the registry watch work here as
// well.
QStringList TfrmSvodReport::CreateAllReports() {
    return FPages.CreateAllReports(BuildHooks());
}

} // namespace Korimo::Forms::SvodReport
