#pragma once

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>

class QAction;
class QFrame;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;
class QUrl;

namespace Platform {
class TMemIniFile;
} // namespace Platform

namespace Korimo::Classes {
class TBase;
namespace Common {
class TSettings;
}
namespace AbcDefDecoder {
class TAbcDefDecoder;
}
} // namespace Korimo::Classes

#include "shell/windowcontext.h"

namespace Korimo::Forms::Main {

class TMDITabSet;

// The MDI frame of the program: menus, tool bar, the child windows' area and their tab bar.
// Its creation opens the settings object, the base folder and the numbering plan and
// schedules the second start-up stage; its destruction writes the settings file.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // The designed caption, before the version is appended.
    static QString DesignedCaption() {
        return QStringLiteral("Tarvexa разговоров сотовых операторов");
    }
    // Tab images of the shell's child windows.
    enum TabImage {
        tiLoadDetails = 1,
        tiSvodReport = 2,
        tiPhoneDetail = 3,
        tiSotrud = 4,
        tiPartners = 5,
        tiKnown = 6
    };

    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The caption after start-up; the load window appends the current detail to it.
    QString BaseCaption() const { return FBaseCaption; }
    // When the registry was last changed by an insert or update (the data module sets it).
    static QDateTime LastReestrBaseChanged();

    QMdiArea *MdiArea() const { return FMdiArea; }
    // The one TBase object of the run.
    Classes::TBase *Base() const { return FBase.get(); }
    // The program settings (null before start-up opened the settings file).
    Classes::Common::TSettings *Settings() const { return FSettings.get(); }
    TMDITabSet *MDITabSet() const { return FMDITabSet; }
    // Puts a window into the MDI area as a child with its tab (image: TabImage or -1) and
    // returns its frame; the child is freed when it closes.
    QMdiSubWindow *AddMdiChild(QWidget *form, int tabImage);

    // The settings file name: WorkDir + executable base name + ".ini".
    static QString SettingsFileName();

    // The context every window of the run is given.
    TWindowContext Context() const;
    // The identity of the load window's kind in the window table.
    static QString LoadDetailsWindowId();
    // Registers the shell's own window kinds in the window table (the main window does at
    // its creation, before it builds its menus).
    static void RegisterShellWindows();
    // Shows a window of a kind of the window table: the one there is of a single kind
    // (restored when minimised) or a new one, as an MDI child with the kind's tab. Null when
    // the table has no such kind or its factory made none.
    QWidget *ShowWindow(const QString &Id);
    // The window of a single kind, null when none is open.
    QWidget *WindowOf(const QString &Id) const;
    // The command of a kind with a menu place, null for the others.
    QAction *WindowAction(const QString &Id) const;

    // The load window (created once, restored when minimised, shown).
    void ShowLoadDetails();
    // Whether the program has the load window.
    static bool LoadDetailsAvailable();
    // The employee directory, showing one number (empty: none).
    void ShowSotrudPhones(const QString &PhoneNum);
    // The number lookup page for one number (empty: the page itself).
    void OpenAbcdefBrowser(const QString &PhoneNumber);
    // Captions of the extra-directory items: "%d. %s" with the directory's name.
    void UpdateCustomSpravMenu();
    // The one window of the extra directories, read again for directory number 1..7.
    QWidget *ShowCustomSprav(int number);

    // Addresses of the maker's pages.
    static QUrl AbcdefLookupUrl(const QString &PhoneNumber);
    static QUrl HelpUrl();

    // Menu "Окна".
    void CascadeWindows();
    // Side by side (vertical) or one above the other (horizontal).
    void TileWindows(bool vertical);
    // Asks every child window to close, in the frame's order; each may refuse.
    void CloseAllWindows();

    // State for the program and its tests.
    QTimer *SaveIniTimer() const { return TimerSaveIniFile; }
    QFrame *TestConnectionPanel() const { return plTestConnection; }
    QWidget *LoadDetailsForm() const { return WindowOf(LoadDetailsWindowId()); }
    bool SecondStageDone() const { return FSecondStageDone; }
    QAction *CustomSpravAction(int number) const;
    QMenu *AdminMenu() const { return FAdminMenu; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString FBaseCaption;
    void CreateControls();
    void CreateMenus();
    void FormCreate();
    void FormDestroy();
    void DelayedInit();
    void ConnectReestrBase();
    void SaveProgramPath();
    void SetBackgroundTexture(const QString &resName);
    void ActiveFormChanged();
    // The hooks through which the load window reaches this window (false: removes them).
    void InstallLoadDetailsHost(bool install);
    void nSetupClick();
    void nHelpClick();
    // True when every child window allows closing.
    bool ChildrenCloseQuery();
    void UpdateMenusVisibility();

    QMdiArea *FMdiArea = nullptr;
    TMDITabSet *FMDITabSet = nullptr;
    QToolBar *FToolBar = nullptr;
    QMetaObject::Connection FFocusChanged;
    QFrame *plTestConnection = nullptr;
    QTimer *TimerSaveIniFile = nullptr;

    QMenu *FSpravMenu = nullptr;
    QMenu *FRunMenu = nullptr;
    QAction *nAbcdefInfo = nullptr;
    QAction *nSetup = nullptr;
    QMenu *FAdminMenu = nullptr;
    QMenu *FWindowsMenu = nullptr;
    QMenu *FAboutMenu = nullptr;
    std::array<QAction *, 7> nCustomSprav{};
    // The commands of the window kinds, by identity.
    QHash<QString, QAction *> FWindowActions;

    QPixmap FBackgroundTextureBMP;
    std::unique_ptr<Platform::TMemIniFile> FIniFile;
    std::unique_ptr<Classes::Common::TSettings> FSettings;
    std::unique_ptr<Classes::TBase> FBase;
    std::unique_ptr<Classes::AbcDefDecoder::TAbcDefDecoder> FDecoder;
    QList<QIcon> ilMDITabSet;

    // The windows of single kinds, by identity; the pointers clear themselves when a window
    // goes.
    QHash<QString, QPointer<QWidget>> FSingleWindows;

    bool FSecondStageDone = false;
    bool FDestroyed = false;
};

// The main window of the run, or null.
extern TfrmMain *frmMain;

} // namespace Korimo::Forms::Main
