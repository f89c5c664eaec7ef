// The main window's side of the window table and of the load window.
#include "platform/dialogs/dialogs.h"
#include "shell/directories/directorywindows.h"
#include "shell/helpwindows.h"
#include "shell/loaddetails.h"
#include "shell/mainform.h"
#include "shell/sqltool.h"
#include "shell/windowtable.h"
#include "storage/datbaseconnections.h"

#include <QAction>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include <memory>

namespace Korimo::Forms::Main {

using LoadDetails::LoadDetailsHost;
using LoadDetails::TfrmLoadDetails;

QString TfrmMain::LoadDetailsWindowId() {
    return QStringLiteral("LoadDetails");
}

void TfrmMain::RegisterShellWindows() {
    TWindowKind load;
    load.Id = LoadDetailsWindowId();
    load.MenuPlace = TMenuPlace::Run;
    load.MenuCaption = QStringLiteral("Загрузить / выбрать детализацию");
    load.Hint = QStringLiteral("Загрузить/выбрать детализацию");
    load.ToolBar = true;
    load.TabImage = tiLoadDetails;
    load.Single = true;
    load.Factory = [](const TWindowContext &Context, QWidget *Owner) -> QWidget * {
        return new TfrmLoadDetails(Owner, Context);
    };
    TWindowTable::Register(std::move(load));
    Directories::RegisterDirectoryWindows();
    RegisterHelpWindows();
    SQLTool::RegisterAdminWindows();
}

// The answer comes from the table, so it turns true once RegisterShellWindows has entered the load
// window.
bool TfrmMain::LoadDetailsAvailable() {
    return TWindowTable::Find(LoadDetailsWindowId()) != nullptr;
}

// Gathers the plain pointers as they are at the moment of the call. Ownership of the objects held
// by smart pointers stays with the main window, and a pointer whose object has not been created is
// null.
TWindowContext TfrmMain::Context() const {
    TWindowContext c;
    c.Base = FBase.get();
    c.DM = DataModules::DatBaseConnections::frmDM;
    c.Settings = FSettings.get();
    c.IniFile = FIniFile.get();
    c.Decoder = FDecoder.get();
    return c;
}

QWidget *TfrmMain::WindowOf(const QString &Id) const {
    return FSingleWindows.value(Id);
}

QAction *TfrmMain::WindowAction(const QString &Id) const {
    return FWindowActions.value(Id);
}

// Shows the window registered under Id and returns it. A Single kind is built once and then
// brought back from FSingleWindows, while other kinds get a new window on each call. Null comes
// back for an unknown Id, for a failed creation and also after a modal window has run, so null
// alone does not mean failure.
QWidget *TfrmMain::ShowWindow(const QString &Id) {
    const TWindowKind *found = TWindowTable::Find(Id);
    if (!found)
        return nullptr;
    // The copy stays valid through the factory call and the hook below, whatever happens to the
    // table entry meanwhile.
    const TWindowKind kind = *found;
    if (QAction *action = FWindowActions.value(Id); action && kind.Single)
        action->setChecked(true);
    QWidget *form = kind.Single ? FSingleWindows.value(Id).data() : nullptr;
    if (!form) {
        // A failed creation leaves no window: the next command tries again.
        // Windows of their own belong to this one, so they go (and save their places) first.
        form = kind.Factory(Context(), kind.Show == TWindowShow::MdiChild ? nullptr : this);
        if (!form) {
            ActiveFormChanged();
            return nullptr;
        }
        // A modal window is gone when this branch ends, so it is not entered in FSingleWindows and
        // its OnShow hook is not called.
        if (kind.Show == TWindowShow::Modal) {
            // The window runs to its end now and is freed.
            std::unique_ptr<QWidget> owned(form);
            ActiveFormChanged();
            // A widget that is not a QDialog is freed here without being shown.
            if (auto *dialog = qobject_cast<QDialog *>(form))
                Platform::Dialogs::Exec(*dialog);
            return nullptr;
        }
        if (kind.Single)
            FSingleWindows.insert(Id, form);
        // A widget announces its end before its guarded pointers clear: the entry goes now.
        connect(form, &QObject::destroyed, this, [this, Id, form] {
            const auto it = FSingleWindows.find(Id);
            // The address is compared so that the end of an older window leaves alone an entry
            // that already points to a newer one under the same Id.
            if (it != FSingleWindows.end() && (it->isNull() || it->data() == form))
                FSingleWindows.erase(it);
            ActiveFormChanged();
        });
        if (kind.Show == TWindowShow::MdiChild)
            AddMdiChild(form, kind.TabImage);
    }
    // The cast gives null for a window outside the MDI area, which then skips the restoring and
    // activation of a subwindow.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget())) {
        if (sub->isMinimized())
            sub->showNormal();
        sub->show();
        FMdiArea->setActiveSubWindow(sub);
    }
    form->show();
    if (kind.Show == TWindowShow::TopLevel) {
        form->raise();
        form->activateWindow();
    }
    // The hook runs for a reused window as well as for a new one.
    if (kind.OnShow)
        kind.OnShow(form);
    ActiveFormChanged();
    return form;
}

// The host is one shared object reached by reference. The callbacks capture this window's pointer,
// so they must be dropped with install = false before the window is destroyed.
void TfrmMain::InstallLoadDetailsHost(bool install) {
    LoadDetails::TLoadDetailsHost &host = LoadDetailsHost();
    if (!install) {
        host = LoadDetails::TLoadDetailsHost();
        return;
    }
    host.SetDetailsCaption = [this](const QString &DetailsCaption) {
        // The title starts from FBaseCaption and not from the current title, so a second choice
        // replaces the first caption instead of being added after it.
        setWindowTitle(FBaseCaption + QStringLiteral(" - ") + DetailsCaption);
    };
    host.ShowAdminTools = [this] { FAdminMenu->menuAction()->setVisible(true); };
    host.AddChildWindow = [this](QWidget *Window, int ImageIndex) {
        AddMdiChild(Window, ImageIndex)->show();
    };
}

void TfrmMain::ShowLoadDetails() {
    ShowWindow(LoadDetailsWindowId());
}

} // namespace Korimo::Forms::Main
