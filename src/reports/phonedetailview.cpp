// View commands of the call-detail window: page switching, hide zero, the per-day chart, the
// drawing mode, the watch over the directories and closing on Escape.

#include "reports/phonedetail.h"

#include "core/txexception.h"
#include "platform/rtl/sysutils.h"
#include "reports/client175pages.h"
#include "reports/phonedetaildaychart.h"
#include "reports/phonedetailfind.h"
#include "reports/phonedetailfulllist.h"
#include "reports/phonedetailgrouppages.h"
#include "reports/phonedetailmenu.h"
#include "reports/phonedetailsheets.h"
#include "reports/warningmessage.h"
#include "storage/storagevalues.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace Korimo::Forms::PhoneDetail {

using Korimo::Classes::Exceptions::TxException;

// Needs the page control, the buttons, the chart and the timer to exist already, as it connects to
// all of them.
void TfrmPhoneDetail::CreateView() {
    FbnShowMarks->setToolTip(QStringLiteral("Показывать значения на графике"));
    FbnHideZero->setToolTip(QStringLiteral("Скрыть с нулевыми расходами"));
    FbnOnlyDigits->setToolTip(QStringLiteral("Показывать только значения"));
    FbnOnlyGraph->setToolTip(QStringLiteral("Показывать только графики"));
    FbnWideGraph->setToolTip(QStringLiteral("Показывать значения и широкие графики"));
    FbnTightGraph->setToolTip(QStringLiteral("Показывать значения и узкие графики"));

    connect(FPageControlMain, &QTabWidget::currentChanged, this,
            [this] { PageControlMainChange(); });
    // toggled also fires when code changes the button, so the chart follows that as well; clicked
    // reports the user's clicks.
    connect(FbnShowMarks, &QToolButton::toggled, FDayChart, &TPhoneDetailDayChart::SetShowMarks);
    connect(FbnShowMarks, &QToolButton::clicked, this, [this] { bnShowMarksClick(); });
    // Uses clicked, not toggled: SetHideZero sets this button's check itself and would be entered
    // again through toggled.
    connect(FbnHideZero, &QToolButton::clicked, this, [this] { bnHideZeroClick(); });
    for (QToolButton *b : {FbnOnlyDigits, FbnOnlyGraph, FbnWideGraph, FbnTightGraph})
        connect(b, &QToolButton::clicked, this, [this] { bnDrawCellMethodClick(); });
    connect(FTimerViewChangesInReestr, &QTimer::timeout, this,
            [this] { TimerViewChangesInReestrTimer(); });
    // The context limits Escape to the times when the focus is in this window or one of its
    // children. FKeysActive is read at the key press, so it can change after the connection is
    // made.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (FKeysActive)
            close();
    });
}

// Handles an Escape that arrives as an ordinary key event, under the same condition as the
// shortcut; all other keys go on to QWidget.
void TfrmPhoneDetail::keyPressEvent(QKeyEvent *event) {
    if (FKeysActive && event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmPhoneDetail::PageControlMainChange() {
    // QTabWidget also reports a change while pages are being added or removed, when there may be
    // no current page or the chart and the search do not exist yet.
    QWidget *page = FPageControlMain->currentWidget();
    if (!page || !FDayChart || !FFind)
        return;
    // The chart is filled on each switch to its page.
    if (page == FtsByDaysGraph)
        FDayChart->Fill();
    {
        // Selects the list row whose stored pointer is the new page. The blocker keeps this from
        // coming back as if the user had picked the row.
        const QSignalBlocker block(FlbDetails);
        for (int i = 0; i < FlbDetails->count(); ++i)
            if (FlbDetails->item(i)->data(Qt::UserRole).value<void *>() == page) {
                FlbDetails->setCurrentRow(i);
                break;
            }
    }
    auto show = [this](bool draw, bool hide, bool find) {
        for (QToolButton *b : {FbnOnlyDigits, FbnOnlyGraph, FbnWideGraph, FbnTightGraph})
            b->setVisible(draw);
        FbnHideZero->setVisible(hide);
        FFind->SetVisible(find);
    };
    // Both are called for each new page before a branch is chosen, so both are told of it
    // whichever branch wins.
    const bool group = FGroups->ShowPage(page) != nullptr;
    const bool list = FFullList->ShowPage(page);
    if (page == FSheets->tsPhoneInfo() || page == FSheets->tsSvodReport()) {
        FActivePage = nullptr;
        show(false, false, false);
    } else if (list) {
        FActivePage = FFullList;
        show(true, true, true);
    } else if (page == FtsByDaysGraph) {
        FActivePage = nullptr;
        show(false, true, false);
    } else if (FCustomer175 && FCustomer175->GetActiveASG()) {
        // Tested before group, so when both apply the client 175 pages become the active ones. The
        // pointer may be empty, hence the check in front of the call.
        FActivePage = FCustomer175.get();
        show(false, false, true);
    } else if (group) {
        FActivePage = FGroups;
        show(true, true, true);
    }
    // Gets null for the two sheets and the chart, where the search is hidden as well.
    FFind->SetTarget(FActivePage);
}

void TfrmPhoneDetail::bnHideZeroClick() {
    SetHideZero(FbnHideZero->isChecked());
}

// The one place that spreads the setting, so the menu item, button, label, list, groups and chart
// agree whoever changes it.
void TfrmPhoneDetail::SetHideZero(bool Value) {
    try {
        FMenu->nHideZero()->setChecked(Value);
        FbnHideZero->setChecked(Value);
        FlblZerroHided->setVisible(Value);
        FFullList->SetHideZero(Value);
        FGroups->SetHideZero(Value);
        FDayChart->SetHideZero(Value);
    } catch (const std::exception &e) {
        throw TxException(QString(), {QStringLiteral("{092B74CE-B325-4C3A-A412-ED4D3788416F}")},
                          &e);
    }
}

void TfrmPhoneDetail::bnShowMarksClick() {
    FDayChart->SetShowMarks(FbnShowMarks->isChecked());
}

// The mode is not stored but read from the buttons; 0 is the result when none of these three is
// checked, as with "Показывать только значения".
int TfrmPhoneDetail::GetDrawCellMethod() const {
    if (FbnOnlyGraph->isChecked())
        return 1;
    if (FbnWideGraph->isChecked())
        return 2;
    if (FbnTightGraph->isChecked())
        return 3;
    return 0;
}

void TfrmPhoneDetail::bnDrawCellMethodClick() {
    // The sheets and the chart set no active page, so there is nothing to redraw there.
    if (FActivePage)
        FActivePage->Redraw();
}

void TfrmPhoneDetail::TimerViewChangesInReestrTimer() {
    // Once per build: the first notice stops the watch until the next build.
    if (!FTimerViewChangesInReestr->isActive())
        return;
    const QDateTime changed = Korimo::LastReestrBaseChanged;
    // Only a change later than the build counts: for a report built at 10:00, a change at 10:05
    // gives the notice and one at 9:50 or at 10:00 does not. An invalid time means that there is
    // no change to compare with.
    if (!changed.isValid() || FReport.CreateReportDateTime() >= Rtl::QDateTimeToDateTime(changed))
        return;
    // Stopped before the notice is shown, so a timeout that arrives meanwhile cannot bring up a
    // second one.
    FTimerViewChangesInReestr->stop();
    Dialogs::WarningBaseIsChanged::ShowBaseChangedNotice(
        this, FWarningMessageForm,
        QStringLiteral("\r\nПроизошли изменения в базе данных.\r\nДетализация, возможно, стала "
                       "НЕ актуальной!\r\n"));
}

} // namespace Korimo::Forms::PhoneDetail
