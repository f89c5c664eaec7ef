/*
 * Builds the program's MDI main window and runs its life from start-up to exit. Construction goes
 * in two stages: the controls, menus, settings file, base object and decoder are made at once,
 * then a delayed call connects the registry base, upgrades it and starts the periodic saving of
 * settings. Commands come from the window table and lead to child windows, which are placed in the
 * MDI area together with a tab. Closing first asks all children and closes them after that.
 * Destruction takes the windows down before the objects they use, and writes the settings file
 * near the end.
 */
#include "shell/mainform.h"

#include "analysis/abcdefdecoder.h"
#include "analysis/abcdefoperatornames.h"
#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "core/version.h"
#include "forms/formmethods.h"
#include "forms/progress.h"
#include "forms/setup.h"
#include "platform/browser/webengine.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ini/memini.h"
#include "platform/os/programregistry.h"
#include "platform/os/shellopen.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "shell/delayedstart.h"
#include "shell/directories/directorywindows.h"
#include "shell/directories/simplephones.h"
#include "shell/directories/sotrudphones.h"
#include "shell/innerbrowser.h"
#include "shell/mditabset.h"
#include "shell/resourceicons.h"
#include "shell/toolbarfold.h"
#include "shell/webaddresses.h"
#include "shell/windowtable.h"
#include "storage/datbaseconnections.h"
#include "storage/reestrupgrade.h"
#include "storage/schema.h"
#include "storage/storagevalues.h"
#include "storage/tbase.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

// Declared outside the namespace because Qt's resource compiler generates this function at global
// scope; a declaration inside Korimo would name a different function and fail to link.
int qInitResources_shell();

namespace Korimo::Forms::Main {

using Classes::TBase;
using Classes::AbcDefDecoder::TAbcDefDecoder;
using Classes::Common::CommonMethods;
using Classes::Common::DelayedStart;
using Classes::Common::FormMethods;
using Classes::Exceptions::TxException;
using DataModules::DatBaseConnections::frmDM;
using Setup::frmSetup;
using Setup::TfrmSetup;

// Set first thing in the constructor and cleared at the end of FormDestroy, so code that runs
// while the window is being built or taken down can still reach it.
TfrmMain *frmMain = nullptr;

namespace {

// This section has two uses: its presence decides in FormCreate whether a saved place is restored,
// and FormDestroy writes the place under the same name.
const QString kMainFormSection = QStringLiteral("Main Form");
const QString kHelpPage = QStringLiteral("https://www.korimo.example/tarvexa/help/");

// The background tile when the resource is missing: a quiet silver weave.
QPixmap DrawnTexture() {
    QPixmap tile(64, 64);
    tile.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&tile);
    p.setPen(QColor(0xB4, 0xB4, 0xB4));
    // Each stroke joins (i, 0) with (0, i): for i = 8 it runs from (8, 0) to (0, 8). The strokes
    // therefore stay in the upper left half of the tile, and i = 0 gives a single point.
    for (int i = 0; i < 64; i += 4)
        p.drawLine(i, 0, 0, i);
    return tile;
}

QIcon TabIcon(QStyle *style, QStyle::StandardPixmap pixmap) {
    return style->standardIcon(pixmap);
}

} // namespace

// The order matters: the menus use the icon list made with the controls, and FormCreate sets the
// background of the MDI area and the captions of actions that the two earlier steps created.
TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent) {
    frmMain = this;
    setWindowTitle(DesignedCaption());
    CreateControls();
    CreateMenus();
    FormCreate();
}

TfrmMain::~TfrmMain() {
    // Focus moves while the window's parts are destroyed; this object is no main window then.
    disconnect(FFocusChanged);
    // Runs while the members are still alive. Left to Qt, the child widgets would be deleted in
    // the base class destructor, after FBase, FSettings and FIniFile are gone.
    FormDestroy();
}

QDateTime TfrmMain::LastReestrBaseChanged() {
    // The namespace is needed: the bare name would find this method itself and not the variable.
    return Korimo::LastReestrBaseChanged;
}

QString TfrmMain::SettingsFileName() {
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // "app.exe" gives "app.ini". A name without a dot, or with its one dot in first place, is kept
    // whole: "app" gives "app.ini" and ".app" gives ".app.ini". WorkDir is joined as it is, so it
    // has to end with a separator.
    const int dot = exe.lastIndexOf(QLatin1Char('.'));
    return Korimo::WorkDir + (dot > 0 ? exe.left(dot) : exe) + QStringLiteral(".ini");
}

void TfrmMain::CreateControls() {
    FMdiArea = new QMdiArea(this);
    FMdiArea->setViewMode(QMdiArea::SubWindowView);
    FMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FMDITabSet = new TMDITabSet(FMdiArea, this);
    // The positions must match the TabImage values. These start at 1, so entry 0 is an empty icon;
    // an index outside the list, such as -1, also gives an empty icon through value().
    ilMDITabSet = {QIcon(),
                   ResourceIcon(QStringLiteral("load_detail")),
                   TabIcon(style(), QStyle::SP_FileDialogDetailedView),
                   ResourceIcon(QStringLiteral("PhoneDetail_ico")),
                   TabIcon(style(), QStyle::SP_DirHomeIcon),
                   TabIcon(style(), QStyle::SP_DriveNetIcon),
                   TabIcon(style(), QStyle::SP_FileDialogInfoView)};
    FMDITabSet->SetImages(ilMDITabSet);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FMdiArea, 1);
    layout->addWidget(FMDITabSet);
    setCentralWidget(central);

    // A child of the MDI area that belongs to no layout, so it floats above the child windows.
    // ConnectReestrBase centres and shows it for the time of the connection test.
    plTestConnection = new QFrame(FMdiArea);
    plTestConnection->setFrameShape(QFrame::Panel);
    plTestConnection->setFrameShadow(QFrame::Raised);
    plTestConnection->setAutoFillBackground(true);
    auto *label =
        new QLabel(QStringLiteral("Проверка соединения\r\nс базой данных"), plTestConnection);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    label->setFont(font);
    auto *panelLayout = new QVBoxLayout(plTestConnection);
    panelLayout->setContentsMargins(24, 16, 24, 16);
    panelLayout->addWidget(label);
    plTestConnection->hide();

    TimerSaveIniFile = new QTimer(this);
    // The timer is prepared here but started at the end of DelayedInit, so nothing is saved
    // periodically until the second stage has succeeded.
    TimerSaveIniFile->setInterval(10000);
    connect(TimerSaveIniFile, &QTimer::timeout, this, [this] {
        // A failed write is tried again at the next tick.
        if (FIniFile)
            FIniFile->UpdateFile();
    });
    // This signal may come before the tool bar exists; ActiveFormChanged checks for that.
    connect(FMdiArea, &QMdiArea::subWindowActivated, this, [this] { ActiveFormChanged(); });
}

void TfrmMain::CreateMenus() {
    QMenuBar *bar = menuBar();
    FSpravMenu = bar->addMenu(QStringLiteral("Справочники"));
    FRunMenu = bar->addMenu(QStringLiteral("Выполнить"));
    nSetup = bar->addAction(QStringLiteral("Настройка программы"));
    connect(nSetup, &QAction::triggered, this, &TfrmMain::nSetupClick);
    FAdminMenu = bar->addMenu(QStringLiteral("Инструменты Администратора"));
    FWindowsMenu = bar->addMenu(QStringLiteral("Окна"));
    FAboutMenu = bar->addMenu(QStringLiteral("О программе"));

    // The extra directories.
    for (int i = 0; i < 7; ++i) {
        // These captions are placeholders, "1. Доп. справочник 1" for the first one; FormCreate
        // replaces them through UpdateCustomSpravMenu. The actions belong to the window, so they
        // exist even when the submenu below is not built.
        nCustomSprav[i] = new QAction(
            Rtl::Format(QStringLiteral("%d. Доп. справочник %d"), {i + 1, i + 1}), this);
        nCustomSprav[i]->setData(i + 1);
        // The index is captured by value, since the loop variable is gone by the time the command
        // is chosen. Index 0 stands for directory 1.
        connect(nCustomSprav[i], &QAction::triggered, this, [this, i] { ShowCustomSprav(i + 1); });
    }

    FToolBar = addToolBar(QStringLiteral("Панель инструментов"));
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    FToolBar->setMovable(false);
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FoldCommandsIntoMenu(FToolBar);

    // The commands of the window table, in its order.
    RegisterShellWindows();
    for (const TWindowKind &kind : TWindowTable::Kinds()) {
        QMenu *menu = kind.MenuPlace == TMenuPlace::Sprav   ? FSpravMenu
                      : kind.MenuPlace == TMenuPlace::Run   ? FRunMenu
                      : kind.MenuPlace == TMenuPlace::Admin ? FAdminMenu
                      : kind.MenuPlace == TMenuPlace::About ? FAboutMenu
                                                            : nullptr;
        // A kind without one of these menu places gets no action at all, and so no tool button
        // either, whatever its ToolBar flag says.
        if (!menu)
            continue;
        // A kind that names no icon of its own takes the image of its tab.
        const QIcon image =
            kind.Icon.isEmpty() ? ilMDITabSet.value(kind.TabImage) : ResourceIcon(kind.Icon);
        auto *action = new QAction(image, kind.MenuCaption, this);
        action->setToolTip(kind.Hint.isEmpty() ? kind.MenuCaption : kind.Hint);
        // A single window's command shows whether the window is open.
        action->setCheckable(kind.Single && kind.MenuPlace != TMenuPlace::About);
        // The lambda keeps its own copy of the identity, because the loop's reference ends with
        // the pass.
        const QString id = kind.Id;
        connect(action, &QAction::triggered, this, [this, id] { ShowWindow(id); });
        // The menu and the tool bar share one action, so its check mark set in ActiveFormChanged
        // shows in both places.
        menu->addAction(action);
        if (kind.ToolBar)
            FToolBar->addAction(action);
        FWindowActions.insert(id, action);
    }

    nAbcdefInfo = FRunMenu->addAction(QStringLiteral("Информация по номеру телефона"));
    // An empty number opens the lookup page with an empty parameter.
    connect(nAbcdefInfo, &QAction::triggered, this, [this] { OpenAbcdefBrowser(QString()); });

    // The submenu and its button need the window kind that ShowCustomSprav opens, so they are
    // built when the table has it.
    if (TWindowTable::Find(Directories::CustomPhonesWindowId())) {
        QMenu *custom = FSpravMenu->addMenu(ilMDITabSet.value(tiKnown),
                                            QStringLiteral("Дополнительные справочники"));
        for (QAction *a : nCustomSprav)
            custom->addAction(a);
        auto *bnCustomSprav = new QToolButton(FToolBar);
        bnCustomSprav->setIcon(ilMDITabSet.value(tiKnown));
        bnCustomSprav->setToolTip(QStringLiteral("Дополнительные справочинки"));
        bnCustomSprav->setMenu(custom);
        bnCustomSprav->setPopupMode(QToolButton::InstantPopup);
        FToolBar->addWidget(bnCustomSprav);
    }

    FWindowsMenu->addAction(QStringLiteral("Каскадом"), this, &TfrmMain::CascadeWindows);
    FWindowsMenu->addAction(QStringLiteral("Вертикально"), this, [this] { TileWindows(true); });
    FWindowsMenu->addAction(QStringLiteral("Горизонтально"), this, [this] { TileWindows(false); });
    FWindowsMenu->addAction(QStringLiteral("Закрыть все"), this, &TfrmMain::CloseAllWindows);
    FWindowsMenu->addSeparator();
    // The open child windows, listed when the menu opens.
    connect(FWindowsMenu, &QMenu::aboutToShow, this, [this] {
        const QList<QAction *> actions = FWindowsMenu->actions();
        // The first five entries, 0 to 4, are the four commands and the separator added above; the
        // rest are window entries from the previous opening. The loop walks a copy of the list, so
        // removing entries does not shift the indexes.
        for (int i = 5; i < actions.size(); ++i) {
            FWindowsMenu->removeAction(actions.at(i));
            actions.at(i)->deleteLater();
        }
        int n = 0;
        for (QMdiSubWindow *w : FMdiArea->subWindowList()) {
            if (!w->isVisible())
                continue;
            // The window may close between the listing and the click; the guarded pointer is null
            // then and the click does nothing.
            QPointer<QMdiSubWindow> sub = w;
            QAction *a = FWindowsMenu->addAction(
                QStringLiteral("&%1 %2").arg(++n).arg(w->windowTitle()), this, [this, sub] {
                    if (sub)
                        FMdiArea->setActiveSubWindow(sub);
                });
            a->setCheckable(true);
            a->setChecked(FMdiArea->activeSubWindow() == w);
        }
    });

    FAboutMenu->addAction(QStringLiteral("Инструкция по использованию"), this,
                          &TfrmMain::nHelpClick);
    UpdateMenusVisibility();
}

// Called last in CreateMenus, because the emptiness tests need the menus and the tool bar already
// filled.
void TfrmMain::UpdateMenusVisibility() {
    // A menu whose commands are not part of the program yet is not shown.
    FSpravMenu->menuAction()->setVisible(!FSpravMenu->isEmpty());
    FRunMenu->menuAction()->setVisible(!FRunMenu->isEmpty());
    // The administrator tools are shown by the detail statistics when the setting asks.
    FAdminMenu->menuAction()->setVisible(false);
    FToolBar->setVisible(!FToolBar->actions().isEmpty());
}

// Any exception in these steps is reported in the handler at the end and skips the steps after it.
// As DelayedInit is scheduled last, the second stage does not run after a failed first one, and
// members not reached yet stay null, which FormDestroy allows for.
void TfrmMain::FormCreate() {
    try {
        std::srand(unsigned(QDateTime::currentMSecsSinceEpoch()));
        // The connection is kept so that the destructor can break it early; Qt would drop it by
        // itself only in the QObject destructor, after the child widgets are gone.
        FFocusChanged =
            connect(qApp, &QApplication::focusChanged, this, [this] { ActiveFormChanged(); });

        // Changed through the returned reference, before any settings or bases are opened, so
        // these separators do not depend on the user's locale.
        Rtl::TFormatSettings &fs = Rtl::FormatSettings();
        fs.DecimalSeparator = QLatin1Char('.');
        fs.DateSeparator = QLatin1Char('.');
        fs.TimeSeparator = QLatin1Char(':');

        setWindowTitle(windowTitle() + QStringLiteral(" ") + Version::GetVersion() +
                       QStringLiteral(" [") + Version::GetVersionDate() + QStringLiteral("]"));
        Platform::Dialogs::SetApplicationTitle(windowTitle());

        FBase = std::make_unique<TBase>(frmDM);
        // Taken after the version has been appended, as the load window's caption is built by
        // adding to this text.
        FBaseCaption = windowTitle();

        FIniFile = std::make_unique<Platform::TMemIniFile>(SettingsFileName());
        // A plain pointer to the object that FIniFile owns; FormDestroy clears it before the
        // object is freed.
        Korimo::IniFile = FIniFile.get();
        // The dialog's settings are read with the dialog; the client number only now.
        FSettings = std::make_unique<Classes::Common::TSettings>();
        FSettings->LoadClientNumber(*FIniFile);

        if (FIniFile->SectionExists(kMainFormSection))
            FormMethods::LoadFormPosition(this, kMainFormSection);
        else {
            // Filled to the screen as well, for a desktop without a window manager.
            if (QScreen *desk = QGuiApplication::primaryScreen())
                setGeometry(desk->availableGeometry());
            // A run without a saved section starts maximised; otherwise the stored place decides.
            setWindowState(windowState() | Qt::WindowMaximized);
        }

        Storage::TSchema::EnsureBaseFiles(TBase::DefaultBaseDir());
        SaveProgramPath();
        UpdateCustomSpravMenu();

        // The operator names are adjusted before the decoder is published with SetRunDecoder, so
        // its users do not meet the unadjusted ones. FDecoder keeps the ownership.
        FDecoder = std::make_unique<TAbcDefDecoder>(true);
        Classes::AbcDefDecoder::AdjustOperatorNames(FDecoder->Operators());
        TAbcDefDecoder::SetRunDecoder(FDecoder.get());

        SetBackgroundTexture(QStringLiteral("main_texture"));
        InstallLoadDetailsHost(true);

        // Scheduled and not called, so the constructor returns before the connection test begins.
        DelayedStart::Execute(100, this, [this] { DelayedInit(); });
    } catch (...) {
        TxException::ApplicationException(this, std::current_exception());
    }
}

void TfrmMain::SaveProgramPath() {
    QString error;
    if (!Platform::TProgramRegistry::WriteString(QStringLiteral("ProgramPath"),
                                                 QCoreApplication::applicationFilePath(), &error)) {
        const Rtl::EInOutError cause(error);
        // The registry's error text is wrapped as the cause. The exception leaves this method and
        // ends the first stage in FormCreate.
        throw TxException(QStringLiteral("0RTY476WE ") + cause.Message(),
                          {QStringLiteral("{7BAA13EC-D447-4A5B-ADBC-703642F06C47}")}, cause);
    }
}

void TfrmMain::SetBackgroundTexture(const QString &resName) {
    // Registers the compiled-in resources before the lookup below. Resources linked from a static
    // library may be missing without this call.
    qInitResources_shell();
    try {
        // A missing bitmap is not an error for the user: the drawn tile takes its place and
        // start-up goes on.
        FBackgroundTextureBMP = CommonMethods::GetBmpFromResource(resName);
    } catch (const std::exception &) {
        FBackgroundTextureBMP = DrawnTexture();
    }
    // The brush tiles the bitmap from the top-left corner of the area.
    FMdiArea->setBackground(QBrush(FBackgroundTextureBMP));
}

// The second start-up stage. An exception is reported and skips the rest, so the save timer stays
// stopped and FSecondStageDone stays false.
void TfrmMain::DelayedInit() {
    try {
        if (!FIniFile)
            return;
        // Made before the connection because ConnectReestrBase reads ServerBase and the connection
        // string from FSettings, and the dialog's settings are read with it.
        frmSetup = new TfrmSetup(*FSettings, *FIniFile, this);
        frmSetup->SetServerCheck(Storage::TReestrUpgrade::CheckAndCreateServer);
        ConnectReestrBase();
        // The upgrade works on the connection that ConnectReestrBase has just set up and tested,
        // so the two calls cannot change places. The load window comes after both and finds the
        // registry upgraded.
        Storage::TReestrUpgrade::Upgrade(*frmDM->ADOConnectionReestr);
        if (FSettings->OpenMainWindowAfterStart)
            ShowLoadDetails();
        TimerSaveIniFile->start();
        FSecondStageDone = true;
    } catch (...) {
        TxException::ApplicationException(this, std::current_exception());
    }
}

void TfrmMain::ConnectReestrBase() {
    if (!frmDM)
        throw TxException(QStringLiteral("Модуль данных не создан"),
                          {QStringLiteral("{2C3D8F1E-5B7A-4E60-9D21-8A4F6C0B7E35}")});
    // The size is adjusted first because the centring uses it: an area 1000 wide and a panel 300
    // wide give x = 350.
    plTestConnection->adjustSize();
    plTestConnection->move((FMdiArea->width() - plTestConnection->width()) / 2,
                           (FMdiArea->height() - plTestConnection->height()) / 2);
    plTestConnection->show();
    plTestConnection->raise();
    // Lets the panel be painted before the test holds up the event loop. Other waiting events are
    // handled here as well.
    QCoreApplication::processEvents();

    // A local base is a folder under WorkDir and a registry file in it. A server base has an empty
    // folder name, and the same connection string goes to both FBase and the registry connection.
    if (!FSettings->ServerBase) {
        FBase->SetCurrentBaseDir(Korimo::WorkDir + QStringLiteral("Base/"));
        frmDM->SetLocalReestr(TBase::ReestrFileName(FBase->CurrentBaseDir()));
    } else {
        const QString connection = FSettings->MSSQL_ConnectionString;
        FBase->SetCurrentBaseDir(QString());
        FBase->SetServerConnectionString(connection);
        frmDM->ADOConnectionReestr->SetServerConnectionString(connection);
    }
    Storage::TReestrUpgrade::TestConnection(*frmDM->ADOConnectionReestr);
    plTestConnection->hide();
}

QAction *TfrmMain::CustomSpravAction(int number) const {
    // Directories are numbered from 1 and the array from 0: number 7 is entry 6, while 0 and 8
    // give null.
    if (number < 1 || number > 7)
        return nullptr;
    return nCustomSprav[number - 1];
}

// Run at start-up and again from the directory window after a renaming, so the menu follows the
// stored names.
void TfrmMain::UpdateCustomSpravMenu() {
    for (int i = 0; i < 7; ++i)
        nCustomSprav[i]->setText(
            Rtl::Format(QStringLiteral("%d. %s"),
                        {i + 1, CommonMethods::PhoneSpravName(QString::number(i + 1))}));
}

// The frame is returned without being shown; that is left to the caller. The form must not be
// deleted by its creator afterwards, since closing frees it.
QMdiSubWindow *TfrmMain::AddMdiChild(QWidget *form, int tabImage) {
    // Closing frees the form and then its frame, so the form saves its place in the frame.
    form->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = FMdiArea->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // A size remembered in a larger main window is fitted to this one's area.
    FormMethods::KeepInArea(sub);
    // A form that goes by itself takes its frame along (unless the frame is what is going).
    connect(form, &QObject::destroyed, sub, [sub] {
        // When the frame itself is being destroyed, its QMdiSubWindow part is already gone by the
        // time the form is deleted. The cast then gives null and close() is not called on a
        // half-destroyed object.
        if (auto *frame = qobject_cast<QMdiSubWindow *>(static_cast<QObject *>(sub)))
            frame->close();
    });
    FMDITabSet->AddTab(sub, tabImage);
    return sub;
}

// When ShowWindow returns null or a window of another type, the cast gives null and the call ends
// without effect.
void TfrmMain::ShowSotrudPhones(const QString &PhoneNum) {
    // The command reads the directory again; then the number becomes the current row.
    if (auto *editor = qobject_cast<SotrudPhones::TfrmSotrudPhonesEditor *>(
            ShowWindow(Directories::SotrudPhonesWindowId())))
        editor->ShowPhone(PhoneNum);
}

QWidget *TfrmMain::ShowCustomSprav(int number) {
    const QString digit = QString::number(number).left(1);
    if (number < 1 || number > 7)
        return nullptr;
    auto *editor = qobject_cast<SimplePhones::TfrmSimplePhonesEditor *>(
        ShowWindow(Directories::CustomPhonesWindowId()));
    if (!editor)
        return nullptr;
    // One window serves all seven directories, so each call sets the rename hook, fills the table
    // again and changes the name and colour of the panel to match the number.
    editor->SetOnSpravRenamed([this] { UpdateCustomSpravMenu(); });
    editor->FillTable(digit);
    editor->ShowSpravPanel(CommonMethods::PhoneSpravName(digit),
                           CommonMethods::PhoneSpravColor(digit));
    return editor;
}

QUrl TfrmMain::AbcdefLookupUrl(const QString &PhoneNumber) {
    // Being static, this method has no FIniFile at hand and goes through the global pointer. For
    // "+7 900" the query becomes "txc=%2B7%20900"; a bare plus could be read as a space by the
    // server.
    QUrl url(TWebAddresses::LookupPage(Korimo::IniFile));
    // Percent-encoded, so that a number from a file cannot add parameters to the request.
    url.setQuery(QStringLiteral("txc=") + QString::fromLatin1(QUrl::toPercentEncoding(PhoneNumber)),
                 QUrl::StrictMode);
    return url;
}

void TfrmMain::OpenAbcdefBrowser(const QString &PhoneNumber) {
    using InnerBrowser::frmInnerBrowser;
    if (!frmInnerBrowser) {
        // The web engine is loaded with the first lookup window; without it there is none.
        QString error;
        // After a failed load frmInnerBrowser stays null, so the next command tries the engine
        // again.
        if (!Platform::WebEngine::Load(&error)) {
            Platform::Dialogs::Error(
                QStringLiteral("Не удалось загрузить встроенный браузер, поэтому окно "
                               "определения оператора и региона по номеру не открыто.\n\n"
                               "Причина: %1.")
                    .arg(error),
                QStringLiteral("Информация по номеру телефона"), this);
            return;
        }
        frmInnerBrowser = new InnerBrowser::TfrmInnerBrowser(this, QStringLiteral("AbcdefBrowser"));
    } else {
        if (frmInnerBrowser->isMinimized())
            frmInnerBrowser->showNormal();
        frmInnerBrowser->raise();
        frmInnerBrowser->activateWindow();
    }
    // Reached for a new window and an open one alike. The fully encoded form keeps the escapes
    // made by AbcdefLookupUrl.
    frmInnerBrowser->Navigate(AbcdefLookupUrl(PhoneNumber).toString(QUrl::FullyEncoded),
                              QStringLiteral("Определение оператора и региона по номеру телефона"));
}

// The query joins the client number, padded with zeros to four digits, and the version with its
// dots replaced: client 7 and version "1.2.3" give "0007_1_2_3".
QUrl TfrmMain::HelpUrl() {
    QString client =
        Rtl::Format(QStringLiteral("%.4d"), {Classes::Common::TSettings::Current().ClientNumber});
    client.replace(QLatin1Char(' '), QLatin1Char('_'));
    QString version = Version::GetVersion();
    version.replace(QLatin1Char('.'), QLatin1Char('_'));
    QUrl url(kHelpPage);
    url.setQuery(client + QStringLiteral("_") + version, QUrl::StrictMode);
    return url;
}

void TfrmMain::nHelpClick() {
    Platform::TShellOpen::Open(HelpUrl());
}

void TfrmMain::nSetupClick() {
    // The dialog exists from the second start-up stage on; until then the command does nothing.
    if (frmSetup)
        frmSetup->Execute();
}

void TfrmMain::CascadeWindows() {
    FMdiArea->cascadeSubWindows();
}

// Hidden and minimised windows keep their places and take no share of the area.
void TfrmMain::TileWindows(bool vertical) {
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *w : FMdiArea->subWindowList())
        if (w->isVisible() && !w->isMinimized())
            windows << w;
    if (windows.isEmpty())
        return;
    const QRect area = FMdiArea->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *w = windows.at(i);
        // A maximised window is restored first, so that the tile geometry applies to its normal
        // state.
        if (w->isMaximized())
            w->showNormal();
        if (vertical) {
            // Both edges come from the same formula, so neighbours meet without gaps and the
            // rounding is spread out: width 1000 and three windows give edges 0, 333, 666 and
            // 1000, that is widths 333, 333 and 334. The empty list has already returned, so n is
            // at least 1.
            const int x0 = area.width() * i / n, x1 = area.width() * (i + 1) / n;
            w->setGeometry(x0, 0, x1 - x0, area.height());
        } else {
            const int y0 = area.height() * i / n, y1 = area.height() * (i + 1) / n;
            w->setGeometry(0, y0, area.width(), y1 - y0);
        }
    }
}

void TfrmMain::CloseAllWindows() {
    // Guarded pointers are collected first, because closing one window may change the area's list
    // or destroy another. A window that refuses does not stop the rest from being closed here.
    QList<QPointer<QMdiSubWindow>> windows;
    for (QMdiSubWindow *w : FMdiArea->subWindowList())
        windows << w;
    for (const QPointer<QMdiSubWindow> &w : windows)
        if (w)
            w->close();
}

// Stops at the first refusal. A form may receive this query and stay open, and it gets a second
// close event when it is really closed, so its handler must cope with both.
bool TfrmMain::ChildrenCloseQuery() {
    for (QMdiSubWindow *sub : FMdiArea->subWindowList()) {
        QWidget *form = sub->widget();
        if (!form)
            continue;
        // The close event only asks; the window closes later, when all agreed.
        QCloseEvent query;
        query.setAccepted(true);
        QCoreApplication::sendEvent(form, &query);
        if (!query.isAccepted())
            return false;
    }
    return true;
}

void TfrmMain::closeEvent(QCloseEvent *event) {
    // Asking everyone before closing anyone means that a refusal here leaves all the windows open.
    if (!ChildrenCloseQuery()) {
        event->ignore();
        return;
    }
    QList<QPointer<QMdiSubWindow>> windows;
    for (QMdiSubWindow *w : FMdiArea->subWindowList())
        windows << w;
    // A child can still refuse at the real close. The main window then stays, but the children
    // closed before it are gone.
    for (const QPointer<QMdiSubWindow> &w : windows)
        if (w && !w->close()) {
            event->ignore();
            return;
        }
    event->accept();
    // A progress window still running sees the end of the application and stops its work.
    Progress::TProgressForm::SetApplicationTerminating(true);
    // The end of the main window is the end of the run, whatever other windows are open.
    QCoreApplication::quit();
}

void TfrmMain::ActiveFormChanged() {
    // Signals can arrive before the tool bar is made and again while the children are being
    // destroyed; there is nothing to update in either case.
    if (FDestroyed || !FToolBar)
        return;
    // The check marks are recomputed from the open windows, which also corrects the toggle Qt
    // makes when a checkable command is clicked. An identity without an entry gives a null pointer
    // and so no mark.
    for (auto it = FWindowActions.cbegin(); it != FWindowActions.cend(); ++it)
        if (it.value()->isCheckable())
            it.value()->setChecked(!FSingleWindows.value(it.key()).isNull());
}

void TfrmMain::FormDestroy() {
    // A second call does nothing. The flag is set before any window is deleted, because the
    // deletions send signals back to ActiveFormChanged.
    if (FDestroyed)
        return;
    FDestroyed = true;
    TimerSaveIniFile->stop();
    // The hooks capture this window, so they are removed before it starts to come apart.
    InstallLoadDetailsHost(false);
    // Windows created after this one go first; they write their places and keys now.
    QList<QPointer<QMdiSubWindow>> children;
    for (QMdiSubWindow *w : FMdiArea->subWindowList())
        children << w;
    for (const QPointer<QMdiSubWindow> &w : children) {
        // The form first, so that it still sees its frame when it saves its place.
        if (w)
            delete w->widget();
        // Deleting the form may already have taken the frame along; the guarded pointer is null
        // then, and deleting null has no effect.
        delete w.data();
    }
    QList<QPointer<QWidget>> windows;
    // Takes the separate windows owned by this one, such as dialogs; the embedded parts of the
    // main window are left for Qt to delete.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isWindow())
            windows << w;
    for (const QPointer<QWidget> &w : windows)
        delete w.data();

    try {
        // Done before the UpdateFile call below, so that the place is part of the last write.
        FormMethods::SaveFormPosition(this, kMainFormSection);
    } catch (...) {
        // The place is not worth an error at exit.
    }
    // The windows that were given these objects are gone by now, so they can be freed.
    FBase.reset();
    FSettings.reset();
    // The shared decoder is withdrawn only when it is this window's own, and before it is freed,
    // so that no dangling pointer stays published.
    if (TAbcDefDecoder::RunDecoder() == FDecoder.get())
        TAbcDefDecoder::SetRunDecoder(nullptr);
    FDecoder.reset();
    // The settings file goes last, after the windows and the main form have stored their values in
    // it. It is null when the first stage failed before opening it.
    if (FIniFile) {
        FIniFile->UpdateFile();
        if (Korimo::IniFile == FIniFile.get())
            Korimo::IniFile = nullptr;
        FIniFile.reset();
    }
    if (frmMain == this)
        frmMain = nullptr;
}

} // namespace Korimo::Forms::Main
