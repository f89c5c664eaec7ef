// The commands of the call-detail window: the right-click menu of its grids, the search box,
// the phone card and the directory change of a number in every list.

#include "reports/phonedetail.h"

#include "core/txexception.h"
#include "reports/client175pages.h"
#include "reports/phonedetailfind.h"
#include "reports/phonedetailfulllist.h"
#include "reports/phonedetailgrouppages.h"
#include "reports/phonedetailmenu.h"
#include "shell/mainform.h"
#include "storage/datbaseconnections.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace Korimo::Forms::PhoneDetail {

void MainWindowSotrudPhones(const QString &PhoneNum) {
    if (Main::frmMain)
        Main::frmMain->ShowSotrudPhones(PhoneNum);
}

void MainWindowAbcdefBrowser(const QString &PhoneNum) {
    if (Main::frmMain)
        Main::frmMain->OpenAbcdefBrowser(PhoneNum);
}

void TfrmPhoneDetail::CreateCommands(QHBoxLayout &Tools) {
    FlblZerroHided = new QLabel(QStringLiteral("Нулевые расходы скрыты"), this);
    QPalette lp = FlblZerroHided->palette();
    lp.setColor(QPalette::WindowText, Qt::red);
    FlblZerroHided->setPalette(lp);
    FlblZerroHided->hide();
    Tools.addWidget(FlblZerroHided);
    FFind = new TPhoneDetailFind(*this, Tools);
    connect(FbnShowSotrudCard, &QPushButton::clicked, this, [this] { bnShowSotrudCardClick(); });

    TPhoneDetailGridMenu::THost menu;
    menu.LookUp = [this](const QString &PhoneNum) {
        if (FServices.OpenAbcdefBrowser)
            FServices.OpenAbcdefBrowser(PhoneNum);
    };
    menu.HideZero = [this](bool Hide) { SetHideZero(Hide); };
    menu.PhoneTypeChanged = [this](const QString &PhoneNum10, const QString &PhoneType,
                                   const QString &PhoneAlias) {
        ChangePhoneTypeInLists(PhoneNum10, PhoneType, PhoneAlias);
    };
    FMenu = new TPhoneDetailGridMenu(
        *this, FContext.DM ? FContext.DM->ADOConnectionReestr : nullptr, std::move(menu));
}

void TfrmPhoneDetail::WireGrids() {
    // Every report and drill-down grid: its rules, its right click and its cell buttons.
    FFullList->WireCommands(*FMenu);
    FGroups->WireCommands(*FMenu);
}

void TfrmPhoneDetail::bnShowSotrudCardClick() {
    if (FServices.ShowSotrudPhones)
        FServices.ShowSotrudPhones(FReport.OnePhoneNum());
}

void TfrmPhoneDetail::ChangePhoneTypeInLists(const QString &PhoneNum10, const QString &PhoneType,
                                             const QString &PhoneAlias) {
    const char letter = PhoneType.isEmpty() ? '-' : PhoneType.at(0).toLatin1();
    const QString alias = PhoneType.isEmpty() ? QString() : PhoneAlias;
    // The lists in the full-list layout read their rows from their builds: the full list of
    // one or several phones and every drill-down grid.
    FReport.SetAbonentDirectory(PhoneNum10, letter, alias);
    FFullList->Refresh();
    FGroups->ChangePhoneType(PhoneNum10, PhoneType, PhoneAlias);
    if (FCustomer175)
        FCustomer175->ChangePhoneTypeAndAliasInGrids(PhoneNum10, PhoneType, PhoneAlias);
    // Later drill-downs classify by the directories as they are now.
    FReport.ReopenReestr();
}

} // namespace Korimo::Forms::PhoneDetail
