// The main window's side of the load window.
#include "shell/loaddetails.h"
#include "shell/mainform.h"
#include "storage/datbaseconnections.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace Korimo::Forms::Main {

using LoadDetails::LoadDetailsHost;
using LoadDetails::TfrmLoadDetails;

bool TfrmMain::LoadDetailsAvailable() {
    return true;
}

// The host is a shared object taken by reference, so the hooks set here are seen by the load
// window. They capture this window, and FormDestroy therefore calls with false before the children
// are deleted.
void TfrmMain::InstallLoadDetailsHost(bool install) {
    LoadDetails::TLoadDetailsHost &host = LoadDetailsHost();
    if (!install) {
        // Assigning a fresh object replaces all the hooks at once, including any added to the
        // structure later.
        host = LoadDetails::TLoadDetailsHost();
        return;
    }
    host.SetDetailsCaption = [this](const QString &DetailsCaption) {
        setWindowTitle(BaseCaption + QStringLiteral(" - ") + DetailsCaption);
    };
    // Undoes the hiding done by UpdateMenusVisibility at the end of CreateMenus.
    host.ShowAdminTools = [this] { FAdminMenu->menuAction()->setVisible(true); };
    host.AddChildWindow = [this](QWidget *Window, int ImageIndex) {
        // AddMdiChild returns the frame unshown, so it is shown here.
        AddMdiChild(Window, ImageIndex)->show();
    };
}

void TfrmMain::ShowLoadDetails() {
    bnLoadDetails->setChecked(true);
    if (!FLoadDetailsForm) {
        // A failed creation leaves the field empty: the next command tries again.
        auto *form =
            new TfrmLoadDetails(nullptr, FBase.get(), DataModules::DatBaseConnections::frmDM);
        FLoadDetailsForm = form;
        // Refreshes the check marks once the form is gone; during shutdown ActiveFormChanged
        // returns at once.
        connect(form, &QObject::destroyed, this, [this] { ActiveFormChanged(); });
        AddMdiChild(form, tiLoadDetails);
    }
    if (auto *sub = qobject_cast<QMdiSubWindow *>(FLoadDetailsForm->parentWidget())) {
        if (sub->isMinimized())
            sub->showNormal();
        sub->show();
        FMdiArea->setActiveSubWindow(sub);
    }
    FLoadDetailsForm->show();
    ActiveFormChanged();
}

} // namespace Korimo::Forms::Main
