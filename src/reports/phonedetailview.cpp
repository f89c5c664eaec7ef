// View commands of the call-detail window: page switching, hide zero, the per-day chart, the
// drawing mode, the watch over the directories and closing on Escape.

#include "reports/phonedetail.h"

#include "core/txexception.h"
#include "forms/gridcells.h"
#include "platform/chart/barchart.h"
#include "platform/dialogs/dialogs.h"
#include "platform/grid/advstringgrid.h"
#include "platform/grid/cellvalue.h"
#include "platform/grid/gridfilter.h"
#include "platform/rtl/sysutils.h"
#include "reports/client175pages.h"
#include "reports/phonedetaildaychart.h"
#include "reports/phonedetailfind.h"
#include "reports/phonedetailfulllist.h"
#include "reports/phonedetailgrouppages.h"
#include "reports/phonedetailsheets.h"
#include "reports/warningmessage.h"
#include "storage/storagevalues.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace Korimo::Forms::PhoneDetail {

using Classes::Common::GridCells;
using Korimo::Classes::Exceptions::TxException;

void TfrmPhoneDetail::CreateView() {
    bnShowMarks->setToolTip(QStringLiteral("Показывать значения на графике"));
    bnHideZero->setToolTip(QStringLiteral("Скрыть с нулевыми расходами"));
    bnOnlyDigits->setToolTip(QStringLiteral("Показывать только значения"));
    bnOnlyGraph->setToolTip(QStringLiteral("Показывать только графики"));
    bnWideGraph->setToolTip(QStringLiteral("Показывать значения и широкие графики"));
    bnTightGraph->setToolTip(QStringLiteral("Показывать значения и узкие графики"));

    connect(PageControlMain, &QTabWidget::currentChanged, this,
            [this] { PageControlMainChange(); });
    connect(bnShowMarks, &QToolButton::toggled, FDayChart, &TPhoneDetailDayChart::SetShowMarks);
    connect(bnShowMarks, &QToolButton::clicked, this, [this] { bnShowMarksClick(); });
    connect(bnHideZero, &QToolButton::clicked, this, [this] { bnHideZeroClick(); });
    for (QToolButton *b : {bnOnlyDigits, bnOnlyGraph, bnWideGraph, bnTightGraph})
        connect(b, &QToolButton::clicked, this, [this] { bnDrawCellMethodClick(); });
    connect(TimerViewChangesInReestr, &QTimer::timeout, this,
            [this] { TimerViewChangesInReestrTimer(); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (FKeysActive)
            close();
    });
}

void TfrmPhoneDetail::keyPressEvent(QKeyEvent *event) {
    if (FKeysActive && event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmPhoneDetail::PageControlMainChange() {
    QWidget *page = PageControlMain->currentWidget();
    if (!page || !FDayChart || !FFind)
        return;
    if (page == tsByDaysGraph)
        FDayChart->Fill();
    {
        const QSignalBlocker block(lbDetails);
        for (int i = 0; i < lbDetails->count(); ++i)
            if (lbDetails->item(i)->data(Qt::UserRole).value<void *>() == page) {
                lbDetails->setCurrentRow(i);
                break;
            }
    }
    auto show = [this](bool draw, bool hide, bool find) {
        for (QToolButton *b : {bnOnlyDigits, bnOnlyGraph, bnWideGraph, bnTightGraph})
            b->setVisible(draw);
        bnHideZero->setVisible(hide);
        FFind->SetVisible(find);
    };
    Platform::TAdvStringGrid *group = FGroups->ShowPage(page);
    if (page == FSheets->tsPhoneInfo() || page == FSheets->tsSvodReport()) {
        FActiveASG = nullptr;
        show(false, false, false);
    } else if (page == FFullList->tsFull() || page == FFullList->tsFullAll()) {
        FActiveASG =
            page == FFullList->tsFull() ? FFullList->ASG_FULL() : FFullList->ASG_FULL_ALL();
        show(true, true, true);
    } else if (page == tsByDaysGraph) {
        FActiveASG = nullptr;
        show(false, true, false);
    } else if (Platform::TAdvStringGrid *client =
                   Customer_175 ? Customer_175->GetActiveASG() : nullptr) {
        FActiveASG = client;
        show(false, false, true);
    } else if (group) {
        FActiveASG = group;
        show(true, true, true);
    }
    FFind->SetTarget(FActiveASG);
}

void TfrmPhoneDetail::bnHideZeroClick() {
    SetHideZero(bnHideZero->isChecked());
}

void TfrmPhoneDetail::SetHideZero(bool Value) {
    try {
        nHideZero->setChecked(Value);
        bnHideZero->setChecked(Value);
        lblZerroHided->setVisible(Value);
        FFullList->SetHideZero(Value);
        FGroups->SetHideZero(Value);
        FDayChart->SetHideZero(Value);
    } catch (const std::exception &e) {
        throw TxException(QString(), {QStringLiteral("{092B74CE-B325-4C3A-A412-ED4D3788416F}")},
                          &e);
    }
}

void TfrmPhoneDetail::bnShowMarksClick() {
    FDayChart->SetShowMarks(bnShowMarks->isChecked());
}

int TfrmPhoneDetail::GetDrawCellMethod() const {
    if (bnOnlyGraph->isChecked())
        return 1;
    if (bnWideGraph->isChecked())
        return 2;
    if (bnTightGraph->isChecked())
        return 3;
    return 0;
}

void TfrmPhoneDetail::bnDrawCellMethodClick() {
    if (FActiveASG)
        FActiveASG->viewport()->update();
    FGroups->RepaintActiveDetail();
}

void TfrmPhoneDetail::TimerViewChangesInReestrTimer() {
    // Once per build: the first notice stops the watch until the next build.
    if (!TimerViewChangesInReestr->isActive())
        return;
    const QDateTime changed = Korimo::LastReestrBaseChanged;
    if (!changed.isValid() || FReport.CreateReportDateTime() >= Rtl::QDateTimeToDateTime(changed))
        return;
    TimerViewChangesInReestr->stop();
    Dialogs::WarningBaseIsChanged::ShowBaseChangedNotice(
        this, FWarningMessageForm,
        QStringLiteral("\r\nПроизошли изменения в базе данных.\r\nДетализация, возможно, стала "
                       "НЕ актуальной!\r\n"));
}

} // namespace Korimo::Forms::PhoneDetail
