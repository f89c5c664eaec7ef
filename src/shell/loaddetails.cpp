/*
 * Runs the window that loads call-detail files into a detail database, opens details loaded before
 * and starts a summary report over the current one. A load goes from the file choice through the
 * choice of the target detail to RunLoader, where the selected reader passes records through a
 * callback to FReceiver. FProcessing ties the parts together: the reader holds its address, the
 * stop question clears it, and closing is refused while it is set. FLoadEnd keeps how the load
 * ended for the closing message. ShowDetailStatistics must follow to make the report group usable
 * again, because ResetLoadPanel disables it.
 */
#include "shell/loaddetails.h"

#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "core/version.h"
#include "forms/formmethods.h"
#include "forms/progress.h"
#include "forms/wholerowslist.h"
#include "import/loaderrors.h"
#include "platform/db/connection.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ini/memini.h"
#include "platform/rtl/format.h"
#include "platform/rtl/outsidetext.h"
#include "readers/loaderregistry.h"
#include "shell/detinfo.h"
#include "shell/filterpickers.h"
#include "shell/resourceicons.h"
#include "shell/windowtable.h"
#include "storage/customertables.h"
#include "storage/datbaseconnections.h"
#include "storage/tbase.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace Korimo::Forms::LoadDetails {

using Classes::TBase;
using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Classes::Exceptions::TxException;
using DataModules::DatBaseConnections::TfrmDM;
using Loaders::ILoaderPtr;
using Loaders::TLoadersCollection;

namespace {

// The ini section of this window. The last reader, the VAT box, the start folder and the window
// position are stored under it, so another name here loses the saved values.
const QString Section = QStringLiteral("Load Details");
// Day 0 of the stored date-times (OLE automation dates).
const QDate DayZero(1899, 12, 30);
// BuildControls puts this into the tooltip of the link label, and stUniversal_LinkClick reads it
// back from there, so that tooltip has to stay a bare address.
const QString PluginPage = QStringLiteral("https://korimo.example/tarvexa/plugins");

// The item of a reader list: its name, and its file mask right-aligned; the selected item
// bold in pale yellow.
class TListDelegate : public QStyledItemDelegate {
public:
    using Ext = std::function<QString(int row)>;
    // An empty Ext is allowed and means a list without right-hand texts; the group list is built
    // that way.
    TListDelegate(QObject *parent, Ext ext) : QStyledItemDelegate(parent), FExt(std::move(ext)) {}

    // Draws the row completely by itself and does not call the base paint, so icons, check boxes
    // and focus frames of an item would not appear without code for them here.
    void paint(QPainter *p, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        QStyleOptionViewItem o(option);
        // Fills the copied option with the font, palette and state of this index; the colours and
        // the font below are taken from it.
        initStyleOption(&o, index);
        const bool selected = o.state & QStyle::State_Selected;
        // The painter is shared with the rows drawn after this one; without save and restore the
        // bold font and the pale pen would carry over to them.
        p->save();
        p->fillRect(o.rect, selected ? o.palette.highlight() : o.palette.base());
        QFont f = o.font;
        f.setBold(selected);
        p->setFont(f);
        p->setPen(selected ? QColor(0xFF, 0xFF, 0xBB) : o.palette.color(QPalette::Text));
        const QRect r = o.rect.adjusted(2, 0, -2, 0);
        // A row may carry a shown text apart from its key; else its own text is shown.
        const QVariant shown = index.data(Qt::UserRole + 1);
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                    shown.isValid() ? shown.toString() : index.data(Qt::DisplayRole).toString());
        // Calling an empty std::function throws, hence the test. Both texts use the same
        // rectangle, so a long name and a long mask can overlap.
        if (FExt)
            p->drawText(r, Qt::AlignRight | Qt::AlignVCenter, FExt(index.row()));
        p->restore();
    }

private:
    Ext FExt;
};

// The minimum width keeps the value column steady while short texts such as "0" grow during a
// load. The label belongs to its parent.
QLabel *Value(const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setMinimumWidth(90);
    return l;
}

// Turns the first 14 characters of a stored date-time into display form: "20240305174210" becomes
// "05-03-2024 17:42:10". Text that does not parse, such as a bare "20240305" or an empty string,
// is returned as it came.
QString CallText(const QString &sqlDateTime) {
    const QDateTime d =
        QDateTime::fromString(sqlDateTime.left(14), QStringLiteral("yyyyMMddHHmmss"));
    return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")) : sqlDateTime;
}

} // namespace

// One host object for the whole program, created at the first call. Its callbacks may be unset, so
// the code here tests each one before calling it.
TLoadDetailsHost &LoadDetailsHost() {
    static TLoadDetailsHost host;
    return host;
}

// While a reader reads a file: every dialog goes on to the handler before, noting whether the
// reader spoke (a box of its own) and whether the user cancelled a file dialog it opened.
class TfrmLoadDetails::TReaderDialogs final : public Platform::IDialogHandler {
public:
    // FPrevious has to be read before SetHandler(this) runs, and members are initialised in the
    // order of their declaration. With the two fields swapped, FPrevious would be this very object
    // and each forwarded dialog would call itself without end.
    TReaderDialogs()
        : FPrevious(Platform::Dialogs::Handler()), FInstalled(Platform::Dialogs::SetHandler(this)) {
    }
    // Restores FInstalled and not FPrevious, so that a state with no installed handler comes back
    // as null. Objects of this class must end in the reverse order of their creation, or an ended
    // one would be installed again.
    ~TReaderDialogs() override { Platform::Dialogs::SetHandler(FInstalled); }
    // The address of this object is what is installed; the destructor of a copy would take the
    // handler away while the original is still in use.
    TReaderDialogs(const TReaderDialogs &) = delete;
    TReaderDialogs &operator=(const TReaderDialogs &) = delete;

    // The window's own questions during the load are not the reader's.
    bool Paused = false;
    // Set by a message box of the reader; RunLoader then leaves out its own "nothing found"
    // warning, as the user has already been told something.
    bool Spoke = false;
    // Together with an empty record count this makes RunLoader end the whole load, not just the
    // current file.
    bool Cancelled = false;
    // The reader showed an error box: its file failed.
    bool Failed = false;

    // The flags are set before the box opens and depend on Paused at that moment. An error box of
    // the reader sets both Spoke and Failed; a question or a notice sets Spoke alone.
    Platform::MsgResult Message(const Platform::MessageRequest &request) override {
        Spoke = Spoke || !Paused;
        Failed = Failed || (!Paused && request.icon == Platform::MsgIcon::Error);
        return Previous()->Message(request);
    }
    // Passed on without a note: an input box does not count as the reader having spoken.
    std::optional<QString> Input(const Platform::InputRequest &request) override {
        return Previous()->Input(request);
    }
    // An empty list is the sign of a cancelled choice, so the note can be made only after the
    // dialog has returned.
    QStringList OpenFiles(const Platform::FileRequest &request) override {
        const QStringList files = Previous()->OpenFiles(request);
        Cancelled = Cancelled || (files.isEmpty() && !Paused);
        return files;
    }
    std::optional<QString> SaveFile(const Platform::FileRequest &request) override {
        return Previous()->SaveFile(request);
    }
    std::optional<QString> SelectFolder(const Platform::FolderRequest &request) override {
        return Previous()->SelectFolder(request);
    }
    int Exec(QDialog &dialog) override { return Previous()->Exec(dialog); }

private:
    Platform::IDialogHandler *Previous() const { return FPrevious; }
    // The handler that shows the dialogs, and the one installed before (null: none).
    Platform::IDialogHandler *FPrevious;
    Platform::IDialogHandler *FInstalled;
};

// Sets the millisecond source for the time labels. An empty function selects a counter that starts
// at its first use and is shared by all windows; its starting point does not matter, because only
// differences between two readings are used.
void TfrmLoadDetails::SetClock(std::function<qint64()> Clock) {
    if (!Clock)
        Clock = [] {
            static QElapsedTimer clock;
            if (!clock.isValid())
                clock.start();
            return clock.elapsed();
        };
    FClock = std::move(Clock);
}

// The order matters: the controls must exist before FReceiver gets pointers to them, and the
// reader lists before the saved reader is looked up. An empty Loaders list means the registered
// readers. The three filter lists are shared pointers because they are handed to the report in
// that form.
TfrmLoadDetails::TfrmLoadDetails(QWidget *parent, const TWindowContext &Context,
                                 TfrmLoadDetails **MySelf,
                                 const QList<TLoadersCollection::TRegistration> &Loaders)
    : QWidget(parent), FMySelf(MySelf), FContext(Context), FBase(Context.Base), FDM(Context.DM),
      FSvodByDepartments(std::make_shared<QStringList>()),
      FSvodByPhones(std::make_shared<QStringList>()),
      FSvodByServTypes(std::make_shared<QStringList>()) {
    SetClock({});
    // Closing the window deletes this object, which is why closeEvent refuses to close while
    // RunLoader is still at work on it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Загрузка детализаций"));
    // The texture is decoration only: if it cannot be loaded, the window keeps its plain
    // background and opens all the same.
    try {
        const QPixmap texture = CommonMethods::GetBmpFromResource(QStringLiteral("main_texture"));
        QPalette p = palette();
        p.setBrush(QPalette::Window, QBrush(texture));
        setPalette(p);
        setAutoFillBackground(true);
    } catch (const std::exception &) {
    }
    BuildControls();
    // DM() throws when the context has no connection module, so the window cannot be created
    // without one.
    FReceiver = std::make_unique<TRecordReceiver>(DM()->ADOConnectionDetail, FBase);
    FReceiver->SetView(
        {pbLoadProgress, lblProgressPercent, lblCurrentPhone, lblCallsCount, lblTotalCost});
    adjustSize();

    FLoadersCollection = std::make_unique<TLoadersCollection>(
        Loaders.isEmpty() ? Korimo::Loaders::RegisteredLoaders() : Loaders);
    for (const QString &g : FLoadersCollection->Groups())
        lbOperator->addItem(g);
    if (lbOperator->count() > 0)
        lbOperator->setCurrentRow(0);
    // setCurrentRow already triggers this through its signal, but with no groups there is no
    // signal; the explicit call then still hides the plugin labels and disables the load button.
    lbOperatorClick();
    const QString last =
        FContext.IniFile
            ? FContext.IniFile->ReadString(Section, QStringLiteral("DetType"), QString())
            : QString();
    // A saved name that no reader carries any more changes nothing: the first group and its first
    // reader stay selected.
    if (!last.isEmpty())
        SelectLoaderByName(last);
    ResetLoadPanel();
    cbAddNDS->setChecked(FContext.IniFile &&
                         FContext.IniFile->ReadBool(Section, QStringLiteral("Add NDS"), false));
    // The radio buttons are connected to clicked, which setChecked does not emit, so the initial
    // state of the date fields and of the red note has to be set by hand.
    rbPeriodClick();
    UpdateReportButton();
    // Published last: if the constructor throws earlier, the caller's pointer has not been
    // touched.
    if (FMySelf)
        *FMySelf = this;
}

// The settings are written first, since SelectedLoader needs the reader lists that are cleared
// further down and cbAddNDS must still exist.
TfrmLoadDetails::~TfrmLoadDetails() {
    if (FContext.IniFile) {
        if (const ILoaderPtr l = SelectedLoader())
            FContext.IniFile->WriteString(Section, QStringLiteral("DetType"), l->GetLoaderName());
        FContext.IniFile->WriteBool(Section, QStringLiteral("Add NDS"), cbAddNDS->isChecked());
    }
    FormMethods::SaveFormPosition(FContext.IniFile, this, Section);
    FReceiver.reset();
    // Drops the pointers to the readers before the collection they were taken from goes.
    FShownLoaders.clear();
    FLoadersCollection.reset();
    // Clears the caller's pointer only while it still names this window, so a window that has
    // since taken its place is not forgotten.
    if (FMySelf && *FMySelf == this)
        *FMySelf = nullptr;
}

// Use this instead of FDM: an absent module then becomes an error with a message instead of a null
// access.
TfrmDM *TfrmLoadDetails::DM() const {
    if (!FDM)
        throw TxException(QStringLiteral("Модуль соединений с базами данных не создан"),
                          {QStringLiteral("{A4D0E6F2-3B17-4C8E-95A1-0D7E2C9B6F38}")});
    return FDM;
}

// Without settings in the context, default values stand in. Both objects outlive the call, so a
// reference can be returned.
const Classes::Common::TSettings &TfrmLoadDetails::Settings() const {
    static const Classes::Common::TSettings defaults;
    return FContext.Settings ? *FContext.Settings : defaults;
}

// Creates the controls, connects them and names them. It runs before any reader is known, so the
// load button starts out disabled; lbOperatorClick enables it later.
void TfrmLoadDetails::BuildControls() {
    plMain = new QWidget(this);
    auto *outer = new QGridLayout(this);
    outer->addWidget(plMain, 1, 1);
    // The empty rows and columns around the middle cell take all the spare room, which keeps
    // plMain centred at its own size when the window grows.
    outer->setRowStretch(0, 1);
    outer->setRowStretch(2, 1);
    outer->setColumnStretch(0, 1);
    outer->setColumnStretch(2, 1);
    // Loading on the left, opening and the summary on the right: the window fits a
    // 768-pixel screen.
    auto *main = new QHBoxLayout(plMain);
    auto *right = new QVBoxLayout;

    // 1. Loading.
    gbLoadDetails = new QGroupBox(QStringLiteral("1. Загрузить детализации"), plMain);
    auto *g1 = new QVBoxLayout(gbLoadDetails);
    auto *lists = new QHBoxLayout;
    lbOperator = new QListWidget(gbLoadDetails);
    lbOperator->setItemDelegate(new TListDelegate(lbOperator, nullptr));
    // Its rows outnumber its height in the larger groups: no half row at the bottom.
    lbDetType = new Classes::Common::TWholeRowsList(gbLoadDetails);
    // The row number doubles as the index into FShownLoaders. The bounds are tested because
    // lbOperatorClick changes the list and FShownLoaders one after the other.
    lbDetType->setItemDelegate(new TListDelegate(lbDetType, [this](int row) {
        return row >= 0 && row < FShownLoaders.size() ? FShownLoaders[row]->GetFileExt()
                                                      : QString();
    }));
    lbOperator->setMinimumWidth(160);
    lbDetType->setMinimumWidth(340);
    lists->addWidget(lbOperator);
    lists->addWidget(lbDetType, 1);
    g1->addLayout(lists);
    bnChooseAndLoad = new QPushButton(gbLoadDetails);
    g1->addWidget(bnChooseAndLoad);
    reChoosedDetails =
        new QLabel(QStringLiteral("Детализации для анализа не выбраны."), gbLoadDetails);
    // Rich text is fixed here for the blue font tags, so file names put into this label must be
    // HTML-escaped first.
    reChoosedDetails->setTextFormat(Qt::RichText);
    g1->addWidget(reChoosedDetails);
    auto *universal = new QHBoxLayout;
    stUniversal1 = new QLabel(QStringLiteral("Загрузка детализаций"), gbLoadDetails);
    stUniversal2 = new QLabel(QStringLiteral("с помощью плагинов"), gbLoadDetails);
    stUniversal_Link =
        new QLabel(QStringLiteral("<a href=\"#\">Подробности на сайте</a>"), gbLoadDetails);
    // More than a hint: a click on the link opens the address read from this tooltip.
    stUniversal_Link->setToolTip(PluginPage);
    // Hidden, the three keep their room: the panel does not move when they show.
    for (QLabel *l : {stUniversal1, stUniversal2, stUniversal_Link}) {
        QSizePolicy p = l->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        l->setSizePolicy(p);
    }
    universal->addWidget(stUniversal1);
    universal->addWidget(stUniversal2);
    universal->addWidget(stUniversal_Link);
    universal->addStretch(1);
    g1->addLayout(universal);
    plLoadProcess = new QWidget(gbLoadDetails);
    auto *lp = new QGridLayout(plLoadProcess);
    lblDetailsCount = Value(QStringLiteral("0/0"), plLoadProcess);
    lblCurrentPhone = Value(QStringLiteral("-"), plLoadProcess);
    lblCallsCount = Value(QStringLiteral("0"), plLoadProcess);
    lblTotalCost = Value(QStringLiteral("0"), plLoadProcess);
    lblTimerSpend = Value(QStringLiteral("00:00"), plLoadProcess);
    lblTimerLeft = Value(QStringLiteral("00:00"), plLoadProcess);
    pbLoadProgress = new QProgressBar(plLoadProcess);
    // The remaining time is worked out as 100 minus the bar's value, so the range has to stay 0 to
    // 100.
    pbLoadProgress->setRange(0, 100);
    pbLoadProgress->setTextVisible(false);
    lblProgressPercent = Value(QStringLiteral("0%"), plLoadProcess);
    int r = 0;
    // Caption and value share row r, which moves on only after the second addWidget. The bar below
    // uses r directly, because it stands in the caption column itself.
    const auto row = [&](const QString &caption, QWidget *w) {
        lp->addWidget(new QLabel(caption, plLoadProcess), r, 0);
        lp->addWidget(w, r++, 1);
    };
    row(QStringLiteral("Загрузка детализации:"), lblDetailsCount);
    row(QStringLiteral("Телефон:"), lblCurrentPhone);
    row(QStringLiteral("Загружено вызовов:"), lblCallsCount);
    row(QStringLiteral("Затраты:"), lblTotalCost);
    lp->addWidget(pbLoadProgress, r, 0);
    lp->addWidget(lblProgressPercent, r++, 1);
    row(QStringLiteral("Время работы:"), lblTimerSpend);
    row(QStringLiteral("Осталось:"), lblTimerLeft);
    g1->addWidget(plLoadProcess);
    main->addWidget(gbLoadDetails);

    // 2. Opening loaded details.
    gbOpenDetail = new QGroupBox(QStringLiteral("2. Выбрать загруженную детализацию"), plMain);
    auto *g2 = new QVBoxLayout(gbOpenDetail);
    bnOpenDetail = new QPushButton(QStringLiteral("Открыть загруженную детализацию"), gbOpenDetail);
    g2->addWidget(bnOpenDetail);
    plDetailInfo = new QWidget(gbOpenDetail);
    auto *di = new QGridLayout(plDetailInfo);
    lblBaseDetail = Value(QStringLiteral("не выбрана"), plDetailInfo);
    lblBasePhonesCount = Value(QStringLiteral("0"), plDetailInfo);
    lblBaseCallsCount = Value(QStringLiteral("0"), plDetailInfo);
    lblFirstCall = Value(QStringLiteral("---"), plDetailInfo);
    lblLastCall = Value(QStringLiteral("---"), plDetailInfo);
    // The second grid starts again at row 0; r still holds the row count of the first one.
    r = 0;
    for (const auto &[caption, w] : std::initializer_list<std::pair<QString, QLabel *>>{
             {QStringLiteral("Детализация:"), lblBaseDetail},
             {QStringLiteral("Телефонов:"), lblBasePhonesCount},
             {QStringLiteral("Вызовов:"), lblBaseCallsCount},
             {QStringLiteral("Первый вызов:"), lblFirstCall},
             {QStringLiteral("Последний:"), lblLastCall}}) {
        di->addWidget(new QLabel(caption, plDetailInfo), r, 0);
        di->addWidget(w, r++, 1);
    }
    g2->addWidget(plDetailInfo);
    right->addWidget(gbOpenDetail);

    // 3. The summary report.
    gbSvodReport = new QGroupBox(QStringLiteral("3. Формировать сводный отчет"), plMain);
    auto *g3 = new QGridLayout(gbSvodReport);
    // Buttons that look like links: they show the current filter and also open the picker when
    // clicked.
    const auto flat = [&](const QString &text) {
        auto *b = new QPushButton(text, gbSvodReport);
        b->setFlat(true);
        b->setStyleSheet(QStringLiteral("text-align: left; color: blue;"));
        return b;
    };
    const auto small = [&](const QString &text, const QString &hint) {
        auto *b = new QPushButton(text, gbSvodReport);
        b->setToolTip(hint);
        b->setMaximumWidth(32);
        return b;
    };
    stDepartmentsOrPhones = flat(QStringLiteral("По всем телефонам из детализации"));
    stDepartmentsOrPhones->setToolTip(QStringLiteral("Выбрать подразделение"));
    bnPhones = small(QStringLiteral("☎"), QStringLiteral("Выбрать отдельные телефоны"));
    bnDepartment = small(QStringLiteral("…"), QStringLiteral("Выбрать подразделение"));
    bnAllDepartments = small(QStringLiteral("×"), QStringLiteral("По всем подразделениям"));
    stServTypes = flat(QStringLiteral("По всем типам вызовов"));
    stServTypes->setToolTip(QStringLiteral("Выбрать типы вызовов"));
    bnServTypes = small(QStringLiteral("…"), QStringLiteral("Выбрать типы вызовов"));
    bnServTypesAll = small(QStringLiteral("×"), QStringLiteral("По всем типам вызовов"));
    g3->addWidget(stDepartmentsOrPhones, 0, 0, 1, 3);
    g3->addWidget(bnPhones, 0, 3);
    g3->addWidget(bnDepartment, 0, 4);
    g3->addWidget(bnAllDepartments, 0, 5);
    g3->addWidget(stServTypes, 1, 0, 1, 3);
    g3->addWidget(bnServTypes, 1, 4);
    g3->addWidget(bnServTypesAll, 1, 5);
    rbAllPeriod = new QRadioButton(QStringLiteral("За весь период детализации"), gbSvodReport);
    rbChoosePeriod = new QRadioButton(QStringLiteral("За период"), gbSvodReport);
    rbAllPeriod->setChecked(true);
    dtpPeriodStart = new QDateEdit(gbSvodReport);
    dtpPeriodEnd = new QDateEdit(gbSvodReport);
    for (QDateEdit *d : {dtpPeriodStart, dtpPeriodEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    lblPo = new QLabel(QStringLiteral("по"), gbSvodReport);
    lblNoAbonAndOtherPlata =
        new QLabel(QStringLiteral("Абон. плата не будет учитываться!"), gbSvodReport);
    lblNoAbonAndOtherPlata->setStyleSheet(QStringLiteral("color: red;"));
    lblNoAbonAndOtherPlata->setToolTip(
        QStringLiteral("Абонентская плата и прочие платежи учтены не будут!"));
    g3->addWidget(rbAllPeriod, 2, 0, 1, 6);
    g3->addWidget(rbChoosePeriod, 3, 0);
    g3->addWidget(new QLabel(QStringLiteral("с"), gbSvodReport), 3, 1);
    g3->addWidget(dtpPeriodStart, 3, 2);
    g3->addWidget(lblPo, 3, 3);
    g3->addWidget(dtpPeriodEnd, 3, 4, 1, 2);
    g3->addWidget(lblNoAbonAndOtherPlata, 4, 0, 1, 6);
    // The rate appears in the caption only; the report is given just whether the box is checked.
    cbAddNDS = new QCheckBox(QStringLiteral("Добавлять к суммам НДС (18%)"), gbSvodReport);
    g3->addWidget(cbAddNDS, 5, 0, 1, 6);
    bnCreateSvodReport = new QPushButton(QStringLiteral("Формировать сводный отчет"), gbSvodReport);
    g3->addWidget(bnCreateSvodReport, 6, 0, 1, 6);
    right->addWidget(gbSvodReport);
    right->addStretch(1);
    main->addLayout(right);

    WorkTimer = new QTimer(this);
    // One tick a second for the time labels. The load runs on the window's own thread, so a tick
    // arrives only when events are processed during it.
    WorkTimer->setInterval(1000);
    SetLoadButton(false);

    // currentRowChanged also covers the keyboard and selection by code. No Guard here, as
    // lbOperatorClick catches the error of the group lookup itself.
    connect(lbOperator, &QListWidget::currentRowChanged, this, [this] { lbOperatorClick(); });
    // Same path as the button, so a double click during a load asks whether to stop it. Guard is
    // needed because an exception must not leave a Qt slot.
    connect(lbDetType, &QListWidget::itemDoubleClicked, this,
            [this] { Guard([this] { bnChooseAndLoadClick(); }); });
    connect(bnChooseAndLoad, &QPushButton::clicked, this,
            [this] { Guard([this] { bnChooseAndLoadClick(); }); });
    connect(WorkTimer, &QTimer::timeout, this, [this] { UpdateTimeLabels(); });
    connect(bnOpenDetail, &QPushButton::clicked, this,
            [this] { Guard([this] { bnOpenDetailClick(); }); });
    connect(bnDepartment, &QPushButton::clicked, this,
            [this] { Guard([this] { bnDepartmentClick(); }); });
    connect(stDepartmentsOrPhones, &QPushButton::clicked, this,
            [this] { Guard([this] { bnDepartmentClick(); }); });
    connect(bnPhones, &QPushButton::clicked, this, [this] { Guard([this] { bnPhonesClick(); }); });
    connect(bnAllDepartments, &QPushButton::clicked, this, [this] { bnAllDepartmentsClick(); });
    connect(bnServTypes, &QPushButton::clicked, this,
            [this] { Guard([this] { bnServTypesClick(); }); });
    connect(stServTypes, &QPushButton::clicked, this,
            [this] { Guard([this] { bnServTypesClick(); }); });
    connect(bnServTypesAll, &QPushButton::clicked, this, [this] { bnServTypesAllClick(); });
    connect(rbAllPeriod, &QRadioButton::clicked, this, [this] { rbPeriodClick(); });
    connect(rbChoosePeriod, &QRadioButton::clicked, this, [this] { rbPeriodClick(); });
    connect(bnCreateSvodReport, &QPushButton::clicked, this,
            [this] { Guard([this] { bnCreateSvodReportClick(); }); });
    connect(stUniversal_Link, &QLabel::linkActivated, this,
            [this] { Guard([this] { stUniversal_LinkClick(); }); });
    // The object names repeat the member names, so findChild and style sheets can address the
    // controls; the plain caption labels stay unnamed.
    FormMethods::SetObjectNames({
        {plMain, "plMain"},
        {gbLoadDetails, "gbLoadDetails"},
        {lbOperator, "lbOperator"},
        {lbDetType, "lbDetType"},
        {bnChooseAndLoad, "bnChooseAndLoad"},
        {reChoosedDetails, "reChoosedDetails"},
        {stUniversal1, "stUniversal1"},
        {stUniversal2, "stUniversal2"},
        {stUniversal_Link, "stUniversal_Link"},
        {plLoadProcess, "plLoadProcess"},
        {lblDetailsCount, "lblDetailsCount"},
        {lblCurrentPhone, "lblCurrentPhone"},
        {lblCallsCount, "lblCallsCount"},
        {lblTotalCost, "lblTotalCost"},
        {pbLoadProgress, "pbLoadProgress"},
        {lblProgressPercent, "lblProgressPercent"},
        {lblTimerSpend, "lblTimerSpend"},
        {lblTimerLeft, "lblTimerLeft"},
        {gbOpenDetail, "gbOpenDetail"},
        {bnOpenDetail, "bnOpenDetail"},
        {plDetailInfo, "plDetailInfo"},
        {lblBaseDetail, "lblBaseDetail"},
        {lblBasePhonesCount, "lblBasePhonesCount"},
        {lblBaseCallsCount, "lblBaseCallsCount"},
        {lblFirstCall, "lblFirstCall"},
        {lblLastCall, "lblLastCall"},
        {gbSvodReport, "gbSvodReport"},
        {stDepartmentsOrPhones, "stDepartmentsOrPhones"},
        {bnPhones, "bnPhones"},
        {bnDepartment, "bnDepartment"},
        {bnAllDepartments, "bnAllDepartments"},
        {stServTypes, "stServTypes"},
        {bnServTypes, "bnServTypes"},
        {bnServTypesAll, "bnServTypesAll"},
        {rbAllPeriod, "rbAllPeriod"},
        {rbChoosePeriod, "rbChoosePeriod"},
        {dtpPeriodStart, "dtpPeriodStart"},
        {dtpPeriodEnd, "dtpPeriodEnd"},
        {lblPo, "lblPo"},
        {lblNoAbonAndOtherPlata, "lblNoAbonAndOtherPlata"},
        {cbAddNDS, "cbAddNDS"},
        {bnCreateSvodReport, "bnCreateSvodReport"},
    });
}

// Runs one user action and turns an exception derived from std::exception into a message. Anything
// else passes through, so the steps should throw only such types.
void TfrmLoadDetails::Guard(const std::function<void()> &step) {
    try {
        step();
    } catch (const std::exception &e) {
        TxException::ApplicationException(this, e);
    }
}

// Null when no row is current. The answer follows the list at the time of the call, so it can
// differ before and after a dialog.
ILoaderPtr TfrmLoadDetails::SelectedLoader() const {
    const int row = lbDetType->currentRow();
    return row >= 0 && row < FShownLoaders.size() ? FShownLoaders[row] : ILoaderPtr();
}

// Rebuilds the reader list for the current group. FShownLoaders is filled first and the rows are
// added in its order, so row i always stands for FShownLoaders[i]; the delegate and SelectedLoader
// rely on that. With no current group, both end up empty.
void TfrmLoadDetails::lbOperatorClick() {
    lbDetType->clear();
    FShownLoaders.clear();
    const int group = lbOperator->currentRow();
    if (group >= 0) {
        try {
            FLoadersCollection->GetLoadersFromGroup(lbOperator->item(group)->text(), FShownLoaders);
        } catch (const std::exception &) {
            FShownLoaders.clear();
        }
    }
    for (const ILoaderPtr &l : FShownLoaders) {
        auto *item = new QListWidgetItem(lbDetType);
        // The name goes into the role that TListDelegate draws, and the item's own text stays
        // empty; code looking for a reader must compare loader names, not item texts.
        item->setData(Qt::UserRole + 1, l->GetLoaderName());
        item->setToolTip(l->GetLoaderName());
    }
    // The plugin hint belongs to whichever group comes last, whatever it is called, so the order
    // given by Groups() decides where it shows.
    const bool last = group >= 0 && group == lbOperator->count() - 1;
    stUniversal1->setVisible(last);
    stUniversal2->setVisible(last);
    stUniversal_Link->setVisible(last);
    if (!FShownLoaders.isEmpty())
        lbDetType->setCurrentRow(0);
    // A group without readers has nothing to load with.
    bnChooseAndLoad->setEnabled(FProcessing || !FShownLoaders.isEmpty());
}

// Finds the first reader with this name, selects its group, then its row. If the name or the group
// is unknown, the selection stays as it was.
void TfrmLoadDetails::SelectLoaderByName(const QString &Name) {
    for (const TLoadersCollection::TLoaderInfo &info : FLoadersCollection->Loaders()) {
        if (info.Loader->GetLoaderName() != Name)
            continue;
        const QList<QListWidgetItem *> found =
            lbOperator->findItems(info.GroupName, Qt::MatchExactly);
        if (found.isEmpty())
            return;
        lbOperator->setCurrentItem(found.first());
        // When the group was already current, setCurrentItem sends no signal. The call makes sure
        // that FShownLoaders holds this group before it is searched; running twice only fills it
        // again.
        lbOperatorClick();
        for (int i = 0; i < FShownLoaders.size(); ++i)
            if (FShownLoaders[i]->GetLoaderName() == Name) {
                lbDetType->setCurrentRow(i);
                break;
            }
        return;
    }
}

// QDateEdit moves its current date into a new range, so callers must widen the range before
// setting a date and narrow it afterwards.
void TfrmLoadDetails::SetPickerRange(const QDate &min, const QDate &max) {
    for (QDateEdit *d : {dtpPeriodStart, dtpPeriodEnd})
        d->setDateRange(min, max);
}

// Puts the load and detail panels back to their empty state, before a load and at construction.
void TfrmLoadDetails::ResetLoadPanel() {
    lblBaseDetail->setText(QStringLiteral("не выбрана"));
    // The wide range comes first: with the narrow range of the last detail still in force, today's
    // date would be moved to its edge. The upper end, 999999 days after day zero, lies in the year
    // 4637.
    SetPickerRange(DayZero, DayZero.addDays(999999));
    dtpPeriodStart->setDate(QDate::currentDate());
    dtpPeriodEnd->setDate(QDate::currentDate());
    lblBasePhonesCount->setText(QStringLiteral("0"));
    lblBaseCallsCount->setText(QStringLiteral("0"));
    lblFirstCall->setText(QStringLiteral("---"));
    lblLastCall->setText(QStringLiteral("---"));
    lblDetailsCount->setText(QStringLiteral("0/0"));
    lblCallsCount->setText(QStringLiteral("0"));
    lblCurrentPhone->setText(QStringLiteral("-"));
    lblTotalCost->setText(QStringLiteral("0"));
    lblTimerSpend->setText(QStringLiteral("00:00"));
    lblTimerLeft->setText(QStringLiteral("00:00"));
    pbLoadProgress->setValue(0);
    lblProgressPercent->setText(QStringLiteral("0%"));
    // bnChooseAndLoadClick enables this panel again; the other two come back in
    // ShowDetailStatistics.
    plLoadProcess->setEnabled(false);
    plDetailInfo->setEnabled(false);
    gbSvodReport->setEnabled(false);
}

// Returns false without touching Files or the labels when no reader is selected or the dialog is
// cancelled. One reader serves all the chosen files, as its filter is the one offered.
bool TfrmLoadDetails::ChooseDetailFiles(QStringList &Files) {
    const ILoaderPtr loader = SelectedLoader();
    if (!loader)
        return false;
    Platform::FileRequest req;
    req.parent = this;
    req.caption = QStringLiteral("Выбор детализации");
    req.filter = loader->GetFileExtFilter();
    req.initialDir =
        FContext.IniFile
            ? FContext.IniFile->ReadString(Section, QStringLiteral("Init Detail Dir"), QString())
            : QString();
    req.multiSelect = true;
    const QStringList chosen = Platform::Dialogs::OpenFiles(req);
    if (chosen.isEmpty())
        return false;
    // Remembers the folder of the first file, to start there next time.
    if (FContext.IniFile)
        FContext.IniFile->WriteString(Section, QStringLiteral("Init Detail Dir"),
                                      QFileInfo(chosen.first()).absolutePath());
    CommonMethods::wait(50);
    Files = chosen;
    const int n = int(Files.size());
    if (n == 1) {
        // Without escaping, a file name containing "<" or "&" would be read as markup by this
        // rich-text label.
        reChoosedDetails->setText(
            QStringLiteral("Выбрана детализация: <font color=\"blue\">%1</font>")
                .arg(QFileInfo(Files.first()).fileName().toHtmlEscaped()));
    } else {
        reChoosedDetails->setText(
            QStringLiteral("Для анализа выбрано <font color=\"blue\">%1%2</font>")
                .arg(n)
                .arg(n > 4 ? QStringLiteral(" детализаций") : QStringLiteral(" детализации")));
    }
    reChoosedDetails->setToolTip(Files.join(QLatin1Char('\n')));
    lblDetailsCount->setText(Rtl::Fmt(QStringLiteral("0/%d"), n));
    return true;
}

// The one button both starts and stops a load. While it means stop it stays enabled whatever group
// is selected, or a running load could no longer be stopped; otherwise it needs a group with
// readers.
void TfrmLoadDetails::SetLoadButton(bool stop) {
    QFont f = bnChooseAndLoad->font();
    f.setBold(stop);
    bnChooseAndLoad->setFont(f);
    bnChooseAndLoad->setText(stop ? QStringLiteral("Остановить загрузку !")
                                  : QStringLiteral("Выбрать файлы детализаций и загрузить"));
    bnChooseAndLoad->setStyleSheet(stop ? QStringLiteral("color: red;")
                                        : QStringLiteral("color: black;"));
    bnChooseAndLoad->setEnabled(stop || !FShownLoaders.isEmpty());
    bnChooseAndLoad->setIcon(
        Forms::ResourceIcon(stop ? QStringLiteral("stop") : QStringLiteral("load_detail")));
}

// During a load Escape counts as a press of the stop button and is not passed on; at other times
// it takes its normal way.
void TfrmLoadDetails::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && FProcessing) {
        bnChooseAndLoadClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Outside a load: chooses the files, then the target detail, loads, and shows the result. During a
// load the same method is entered a second time, from events processed while the first call is
// still inside RunLoader, and then only asks whether to stop.
void TfrmLoadDetails::bnChooseAndLoadClick() {
    if (FProcessing) {
        // The question goes through the handler that watches the reader. Paused keeps it from
        // being counted as the reader's; the old value is kept so that a second question on top of
        // the first does not end the pause early.
        TReaderDialogs *reader = FReaderDialogs;
        const bool paused = reader && reader->Paused;
        if (reader)
            reader->Paused = true;
        const bool stop = Platform::Dialogs::MessageBox(
                              QStringLiteral("Остановить загрузку детализаций?"),
                              QStringLiteral("Подтверждение"), Platform::MsgIcon::Question,
                              Platform::MsgButtons::YesNo, this) == Platform::MsgResult::Yes;
        // The reader's file may have ended meanwhile.
        if (reader && FReaderDialogs == reader)
            reader->Paused = paused;
        // Only the flag is cleared. The reader sees it through the address it was given, and the
        // first call does the clean-up once RunLoader returns.
        if (stop)
            FProcessing = false;
        return;
    }
    try {
        QStringList files;
        if (!ChooseDetailFiles(files))
            return;
        QStringList names;
        // Taken before SetConnectionString replaces the selection, so the earlier details can be
        // selected again if the new one is removed.
        const QStringList before = FBase->CurrentDetailNames();
        auto chosen = OpenDetail::TfrmOpenDetailDialog::TChosenDetail::Listed;
        {
            OpenDetail::TfrmOpenDetailDialog dlg(this, FContext);
            if (!dlg.Execute(
                    QStringLiteral("Выбор детализации в которую будет произведена загрузка"), true,
                    names))
                return;
            chosen = dlg.ChosenDetail();
            FBase->SetConnectionString(names);
        }
        CommonMethods::wait(50);
        ResetLoadPanel();
        plLoadProcess->setEnabled(true);
        FReceiver->StartLoad();
        FProcessing = true;
        SetLoadButton(true);
        // EndLoad has to run on both ways out. Otherwise the priority would stay lowered, the
        // button would still say stop, and FProcessing would keep the window from closing.
        try {
            RunLoader(files);
        } catch (...) {
            EndLoad();
            throw;
        }
        EndLoad();
        using TChosen = OpenDetail::TfrmOpenDetailDialog::TChosenDetail;
        // Counts appended rows, so a load that failed or was stopped after some rows keeps its
        // detail.
        const bool nothing = FReceiver->RowsAppended() == 0;
        const bool incomplete =
            FLoadEnd.StoppedAt >= 0 || !FLoadEnd.Failed.isEmpty() || !FLoadEnd.Raised.isEmpty();
        const QString detail = names.value(0);
        // Only a detail created for this very load is removed. One picked from the list or created
        // anew over an old one stays, even when empty.
        if (nothing && chosen == TChosen::Created) {
            // A detail made for this load that received nothing goes again.
            OpenDetail::TfrmOpenDetailDialog(this, FContext).RemoveDetail(detail);
            // Goes back to the details selected before. If there were none, or the removed one was
            // among them, nothing is selected here and the report group stays disabled until a
            // detail is opened.
            if (!before.isEmpty() && !before.contains(detail)) {
                FBase->SetConnectionString(before);
                ShowDetailStatistics(before);
            }
            ShowLoadEnd(files, detail, true, false);
            return;
        }
        TDetailStatistics loaded;
        // The receiver's own figures are used only for a single detail; otherwise the null pointer
        // makes ShowDetailStatistics read them from the database.
        const bool known = names.size() == 1 && FReceiver->LoadStatistics(loaded);
        ShowDetailStatistics(names, known ? &loaded : nullptr);
        // A load that went through completely ends without a closing message.
        if (incomplete)
            ShowLoadEnd(files, detail, false, nothing && chosen == TChosen::Recreated);
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("Ошибка загрузки."),
                          {QStringLiteral("{53DFECF9-D2A1-4D95-B08A-4139BF9C6A80}")}, e);
    }
}

// Undoes what the start of a load changed, after success and after an exception alike. The report
// group is left out: ShowDetailStatistics enables it, so after an exception it stays disabled
// until a detail is opened.
void TfrmLoadDetails::EndLoad() {
    CommonMethods::SetNormalPriority();
    WorkTimer->stop();
    // Gives the final time spent. It may also write a new remaining time, so that label is reset
    // after it.
    UpdateTimeLabels();
    // Nothing remains once the load has ended, stopped or not.
    lblTimerLeft->setText(QStringLiteral("00:00"));
    FProcessing = false;
    SetLoadButton(false);
    gbOpenDetail->setEnabled(true);
}

// Feeds the files one after another to the selected reader. The caller must have set FProcessing
// and started FReceiver. A stop, a cancelled choice or a faulty file is recorded in FLoadEnd and
// the method returns normally; other errors are thrown on.
void TfrmLoadDetails::RunLoader(const QStringList &Files) {
    gbOpenDetail->setEnabled(false);
    gbSvodReport->setEnabled(false);
    CommonMethods::SetBelowNormalPriority();
    CommonMethods::wait(100);
    // Starting point for both time labels; the two zeros make the first estimate count from 0
    // percent at time 0.
    FTimerStart = TickCount();
    FTimerLeft_ProgressPosition = 0;
    FTimerLeft_PrevTimeSpend = 0;
    WorkTimer->start();
    lblTimerSpend->setText(QStringLiteral("00:00"));
    lblTimerLeft->setText(QStringLiteral("00:00"));
    const ILoaderPtr loader = SelectedLoader();
    // Checked again although ChooseDetailFiles did so, because the selection may have changed
    // during the dialog and the waits in between.
    if (!loader)
        throw TxException(QStringLiteral("Не выбран формат детализации"),
                          {QStringLiteral("{E3B6A0C4-7D21-4F95-8A3E-1C5D9F0B2E76}")});
    TRecordReceiver *receiver = FReceiver.get();
    // The client tables of the chosen detail, for the readers that write them.
    std::unique_ptr<Storage::TDetailClientTables> tables;
    if (DM()->ADOConnectionDetail)
        tables = std::make_unique<Storage::TDetailClientTables>(*DM()->ADOConnectionDetail);
    // Takes the tables away from the reader on every way out, exceptions included. It is declared
    // after tables and therefore destroyed before them, so the reader never keeps a pointer to
    // freed tables.
    struct THandOver {
        const ILoaderPtr &Loader;
        ~THandOver() { Loader->SetClientTables(nullptr); }
    } handOver{loader};
    loader->SetClientTables(tables.get());
    // The reader keeps the address of FProcessing and a callback to the receiver; clearing the
    // flag is how a stop reaches it.
    loader->SetInitProperies(&FProcessing,
                             [receiver](const Korimo::Types::TCallRec *rec, int percent) {
                                 receiver->OnLoadCallBack(rec, percent);
                             });
    FLoadEnd = TLoadEnd();
    const int n = int(Files.size());
    bool raised = false;
    // Only a raised error leaves the loop early. After a stop the remaining files still pass
    // through the reader, but with FProcessing already false.
    for (int i = 0; i < n && !raised; ++i) {
        lblDetailsCount->setText(Rtl::Fmt(QStringLiteral("%d/%d"), i + 1, n));
        receiver->BeginFile();
        // The flag as it was before this file. With three files and a stop during the second,
        // going is true at i = 1 and StoppedAt becomes 1; at i = 2 it is already false, so
        // StoppedAt stays 1 and no "nothing found" warning appears.
        const bool going = FProcessing;
        // A fresh object per file, so what the reader showed for one file does not count for the
        // next.
        TReaderDialogs reader;
        FReaderDialogs = &reader;
        // Clears FReaderDialogs even when an exception leaves the loop. Declared after reader, it
        // is destroyed first, so the field never points to an ended object.
        struct TForget {
            TReaderDialogs *&Field;
            ~TForget() { Field = nullptr; }
        } forget{FReaderDialogs};
        try {
            loader->LoadDetail(Files[i]);
        } catch (const std::exception &e) {
            // What the file delivered before its error stays.
            try {
                // Closes the file so that records already delivered are kept. A second error from
                // here is dropped, because the reader's own error is the one to report.
                receiver->EndFile();
            } catch (...) {
            }
            // An error the reader raised about its file ends the load with a load-error box;
            // any other is the program's and goes on up.
            if (!Loaders::LoadErrors::IsFileError(e))
                throw;
            // raised ends the loop at its next test; continue skips the EndFile below, which has
            // already been called for this file.
            FLoadEnd.Raised = Loaders::LoadErrors::FileErrorText(Files[i], e);
            raised = true;
            continue;
        } catch (...) {
            // The same closing step for exceptions not derived from std::exception, which always
            // go on up.
            try {
                receiver->EndFile();
            } catch (...) {
            }
            throw;
        }
        receiver->EndFile();
        FReaderDialogs = nullptr;
        // For readers that report a bad file with an error box instead of an exception; the load
        // goes on with the next file.
        if (reader.Failed)
            FLoadEnd.Failed << Files[i];
        // If records had already arrived, a cancelled dialog does not end the load. When it does,
        // the cleared flag makes the test below note this file as the stopping point.
        if (reader.Cancelled && receiver->RecordsInFile() == 0) {
            // The user cancelled the reader's own choice of a file: the load stops there.
            FProcessing = false;
        } else if (going && FProcessing && !reader.Spoke && receiver->RecordsInFile() == 0) {
            // Shown only when the load was not stopped, the reader showed no message box and the
            // file gave no records; usually the wrong format was chosen.
            Platform::Dialogs::Warning(NothingFoundText(Files[i], loader->GetLoaderName()),
                                       QStringLiteral("Загрузка детализации"), this);
        }
        if (going && !FProcessing)
            FLoadEnd.StoppedAt = i;
    }
    receiver->ShowFinalValues();
    // A full bar is shown only for a load that ran to its end; after a stop or a raised error it
    // keeps the position reached.
    if (FProcessing && !raised) {
        receiver->OnLoadCallBack(nullptr, 100);
        lblTimerLeft->setText(QStringLiteral("00:00"));
    }
    FProcessing = false;
}

// Puts the closing message together: the raised error, the stopping point, the failed files, and
// last what became of the detail. Removed is tested before KeptEmpty; with neither, the number of
// saved calls is given and the detail is called incomplete.
void TfrmLoadDetails::ShowLoadEnd(const QStringList &Files, const QString &Detail, bool Removed,
                                  bool KeptEmpty) {
    const auto name = [](const QString &file) {
        return QStringLiteral("\"") + Rtl::OutsideText(QFileInfo(file).fileName()) +
               QStringLiteral("\"");
    };
    QStringList lines;
    // The error that ended the load first, under the load's own heading.
    if (!FLoadEnd.Raised.isEmpty())
        lines << QStringLiteral("Ошибка загрузки.") << FLoadEnd.Raised << QString();
    // StoppedAt counts from 0 and -1 means no stop; index 1 of three files is shown as "(2 из 3)".
    if (FLoadEnd.StoppedAt >= 0)
        lines << Rtl::Fmt(QStringLiteral("Загрузка остановлена на файле %s (%d из %d)."),
                          name(Files.value(FLoadEnd.StoppedAt)), FLoadEnd.StoppedAt + 1,
                          int(Files.size()));
    for (const QString &f : FLoadEnd.Failed)
        lines << QStringLiteral("Файл ") + name(f) + QStringLiteral(" загружен с ошибкой.");
    const QString detail = QStringLiteral("\"") + Rtl::OutsideText(Detail) + QStringLiteral("\"");
    if (Removed)
        lines << QStringLiteral("В детализацию ") + detail +
                     QStringLiteral(" ничего не загружено: созданная для этой загрузки, она "
                                    "удалена.");
    else if (KeptEmpty)
        lines << QStringLiteral("В детализацию ") + detail +
                     QStringLiteral(" ничего не загружено: она создана заново перед загрузкой и "
                                    "остаётся пустой.");
    else
        lines << QStringLiteral("В детализации ") + detail +
                     QStringLiteral(" сохранено вызовов этой загрузки: ") +
                     TRecordReceiver::CountText(FReceiver->TotalCallsCount()) +
                     QStringLiteral(". Детализация неполная: загружено не всё.");
    const QString text = lines.join(QStringLiteral("\r\n"));
    // A load that was merely stopped gives a warning; a failed file or a raised error gives an
    // error box.
    if (FLoadEnd.Failed.isEmpty() && FLoadEnd.Raised.isEmpty())
        Platform::Dialogs::Warning(text, QStringLiteral("Загрузка детализации"), this);
    else
        Platform::Dialogs::Error(text, QStringLiteral("Загрузка детализации"), this);
}

// The two-argument form of arg fills both places in one pass. With two chained calls, a file name
// containing "%2" would have the reader's name put into it.
QString TfrmLoadDetails::NothingFoundText(const QString &FileName, const QString &LoaderName) {
    return QStringLiteral("В файле \"%1\" по формату \"%2\" не найдено ни одного вызова или "
                          "начисления: возможно, выбран не тот формат.")
        .arg(Rtl::OutsideText(QFileInfo(FileName).fileName()), LoaderName);
}

// Estimates the remaining time from the pace since the last estimate. Example: the last one was at
// 10 percent after 5000 ms, now it is 20 percent after 9000 ms: 80 * 4000 / 10 = 32000 ms are
// left. Called on each tick and once more by EndLoad.
void TfrmLoadDetails::UpdateTimeLabels() {
    const qint64 elapsed = TickCount() - FTimerStart;
    FormatMillisecondsLabel(lblTimerSpend, elapsed);
    const int position = pbLoadProgress->value();
    // A bar that has moved back would make the divisor below negative, so the measuring point
    // returns to 0 percent at time 0.
    if (position < FTimerLeft_ProgressPosition) {
        FTimerLeft_ProgressPosition = 0;
        FTimerLeft_PrevTimeSpend = 0;
    }
    // The first test rules out a division by zero, the second waits for more than two seconds of
    // progress, as shorter stretches give jumpy estimates. The measuring point moves only when an
    // estimate is made.
    if (position != FTimerLeft_ProgressPosition && elapsed - FTimerLeft_PrevTimeSpend > 2000) {
        const double left = double(100 - position) * double(elapsed - FTimerLeft_PrevTimeSpend) /
                            double(position - FTimerLeft_ProgressPosition);
        FTimerLeft_ProgressPosition = position;
        FTimerLeft_PrevTimeSpend = elapsed;
        FormatMillisecondsLabel(lblTimerLeft, qint64(std::llround(left)));
    }
    // After a confirmed stop the ticking ends here even if the reader has not returned yet;
    // EndLoad then updates the labels a last time.
    if (!FProcessing)
        WorkTimer->stop();
}

// If no text can be made from the value, the label keeps the one it had.
void TfrmLoadDetails::FormatMillisecondsLabel(QLabel *Label, qint64 Milliseconds) {
    QString text;
    if (Label && Korimo::Forms::Progress::TfrmProgress::TimeText(Milliseconds, text))
        Label->setText(text);
}

// Makes the named details the current ones and shows their figures. Known spares the database
// query when the receiver has already gathered them during a load.
void TfrmLoadDetails::ShowDetailStatistics(const QStringList &DetailNames,
                                           const TDetailStatistics *Known) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    repaint();
    // Runs even if reading the figures throws, so the panels do not stay disabled and the wait
    // cursor does not stay on. The date fields and the report button are set after the group is
    // enabled again.
    struct TFinally {
        TfrmLoadDetails *w;
        ~TFinally() {
            w->plDetailInfo->setEnabled(true);
            w->gbSvodReport->setEnabled(true);
            w->rbPeriodClick();
            w->UpdateReportButton();
            QApplication::restoreOverrideCursor();
        }
    } finally{this};
    FBase->SetConnectionString(DetailNames);
    const QString caption = FBase->CurrentDetailsCaption();
    lblBaseDetail->setText(caption);
    lblBaseDetail->setToolTip(FBase->CurrentDetailsHint());
    if (LoadDetailsHost().SetDetailsCaption)
        LoadDetailsHost().SetDetailsCaption(caption);
    const TDetailStatistics s =
        Known ? *Known
              : Storage::TDetailCatalogue::Read(DM()->ADOConnectionDetail,
                                                FBase->OneOrManyDetailTablesForSelect());
    lblBasePhonesCount->setText(TRecordReceiver::CountText(s.PhonesCount));
    // Kept as a number besides the label, because the report is given this count.
    FBaseCallsCount = s.CallsCount;
    lblBaseCallsCount->setText(TRecordReceiver::CountText(s.CallsCount));
    if (s.PhonesCount != 0) {
        lblFirstCall->setText(CallText(s.FirstCall));
        lblLastCall->setText(CallText(s.LastCall));
        const QDate first = QDate::fromString(s.FirstDay, QStringLiteral("yyyyMMdd"));
        const QDate last = QDate::fromString(s.LastDay, QStringLiteral("yyyyMMdd"));
        if (!s.FirstDay.isEmpty() && !s.LastDay.isEmpty() && first.isValid() && last.isValid()) {
            // Widened first, since the pickers may still be limited to the previous detail: with a
            // range ending on 31 March, setting 1 May would give 31 March.
            SetPickerRange(DayZero, DayZero.addDays(999999));
            dtpPeriodStart->setDate(QDate::currentDate());
            dtpPeriodEnd->setDate(QDate::currentDate());
            dtpPeriodStart->setDate(first);
            dtpPeriodEnd->setDate(last);
            // Limits both pickers to the days of the detail. min and max keep the range in order
            // should the first day come after the last.
            SetPickerRange(std::min(first, last), std::max(first, last));
        }
        // Stores the figures for one detail only; the totals of several belong to no single entry.
        if (FBase->CurrentDetailNames().size() == 1)
            Storage::TDetailCatalogue::Write(DM()->ADOConnectionReestr, DM()->ADOConnectionDetail,
                                             FBase->CurrentDetailNames().first(), s);
    }
    if (Settings().ShowAdminTools && LoadDetailsHost().ShowAdminTools)
        LoadDetailsHost().ShowAdminTools();
}

// Cancelling leaves the current details as they are. The dialog is gone before the figures are
// read, which may take a while.
void TfrmLoadDetails::bnOpenDetailClick() {
    QStringList names = FBase->CurrentDetailNames();
    bool ok;
    {
        OpenDetail::TfrmOpenDetailDialog dlg(this, FContext);
        ok = dlg.Execute(QStringLiteral("Выберите загруженную детализацию для анализа"), false,
                         names);
    }
    if (ok)
        ShowDetailStatistics(names);
}

namespace {

// One chosen entry is shown by its name; several are shown as a number, with the full list in the
// tooltip. countFormat needs exactly one %d.
void ShowChoice(QPushButton *text, const QStringList &list, const QString &countFormat) {
    if (list.size() == 1) {
        text->setText(list.first());
        text->setToolTip(QString());
    } else {
        text->setText(Rtl::Fmt(countFormat, int(list.size())));
        text->setToolTip(list.join(QLatin1Char('\n')));
    }
}

} // namespace

// Departments and phones exclude each other: an accepted choice here empties the phone list, while
// a cancelled dialog leaves that list alone.
void TfrmLoadDetails::bnDepartmentClick() {
    Lists::DepartmentsList::TfrmDepList dlg(this, FContext);
    if (!dlg.QueryList(*FSvodByDepartments))
        return;
    FSvodByPhones->clear();
    ShowChoice(stDepartmentsOrPhones, *FSvodByDepartments,
               QStringLiteral("Выбрано подразделений: %d"));
}

// The counterpart of bnDepartmentClick: accepted phones replace the departments on the same button
// text.
void TfrmLoadDetails::bnPhonesClick() {
    Lists::PhonesInDetail::TfrmPhonesInDetail dlg(this, FContext);
    if (!dlg.QueryList(*FSvodByPhones))
        return;
    FSvodByDepartments->clear();
    ShowChoice(stDepartmentsOrPhones, *FSvodByPhones, QStringLiteral("Выбрано телефонов: %d"));
}

// Both lists empty stands for no restriction. The text and the hint must match those set in
// BuildControls.
void TfrmLoadDetails::bnAllDepartmentsClick() {
    FSvodByDepartments->clear();
    FSvodByPhones->clear();
    stDepartmentsOrPhones->setText(QStringLiteral("По всем телефонам из детализации"));
    stDepartmentsOrPhones->setToolTip(QStringLiteral("Выбрать подразделение"));
}

// Service types are a filter of their own and apply together with the departments or phones.
void TfrmLoadDetails::bnServTypesClick() {
    Lists::ServicesList::TfrmServTypesList dlg(this, FContext);
    if (!dlg.QueryList(*FSvodByServTypes))
        return;
    ShowChoice(stServTypes, *FSvodByServTypes, QStringLiteral("Выбрано сервисов: %d"));
}

void TfrmLoadDetails::bnServTypesAllClick() {
    FSvodByServTypes->clear();
    stServTypes->setText(QStringLiteral("По всем типам вызовов"));
    stServTypes->setToolTip(QStringLiteral("Выбрать типы вызовов"));
}

// Brings the date fields and the red note in line with the radio buttons. Besides the clicks, the
// constructor and ShowDetailStatistics call it.
void TfrmLoadDetails::rbPeriodClick() {
    const bool period = rbChoosePeriod->isChecked();
    dtpPeriodStart->setEnabled(period);
    dtpPeriodEnd->setEnabled(period);
    lblPo->setEnabled(period);
    lblNoAbonAndOtherPlata->setVisible(period);
}

// Asked again after each change of the detail, so a report window that becomes available later is
// noticed then.
void TfrmLoadDetails::UpdateReportButton() {
    const bool available = Korimo::Forms::SvodReport::SvodReportAvailable();
    bnCreateSvodReport->setEnabled(available);
    bnCreateSvodReport->setToolTip(available ? QString()
                                             : QStringLiteral("Окно сводного отчета недоступно"));
}

// Replaces the previous report window with a new one, shows it, and only then has the report built
// with the filters chosen here.
void TfrmLoadDetails::bnCreateSvodReportClick() {
    try {
        if (FSvodReportForm) {
            // A build of the old window may still be on the stack: it stops and frees the
            // window once it has returned.
            QWidget *old = FSvodReportForm;
            // Forgotten before it is freed, so that nothing reached during the freeing can find it
            // through this field.
            FSvodReportForm = nullptr;
            // A real report decides itself when it can go. For any other widget inside an MDI
            // frame the frame is deleted, which takes the widget with it.
            if (auto *oldReport = dynamic_cast<Korimo::Forms::SvodReport::ISvodReport *>(old))
                oldReport->FreeWhenIdle();
            else if (auto *sub = qobject_cast<QMdiSubWindow *>(old->parentWidget()))
                delete sub;
            else
                delete old;
        }
        Korimo::Forms::SvodReport::ISvodReport *report =
            Korimo::Forms::SvodReport::CreateSvodReport(FContext, nullptr);
        if (!report)
            throw TxException(QStringLiteral("Окно сводного отчета недоступно"),
                              {QStringLiteral("{9B2F4E61-0C3A-4D78-B5E9-6A1F8C2D7E03}")});
        QPointer<QWidget> window = report->Window();
        FSvodReportForm = window;
        const bool mdi = Settings().MDI;
        if (mdi && LoadDetailsHost().AddChildWindow) {
            const TWindowKind *kind =
                TWindowTable::Find(Korimo::Forms::SvodReport::SvodReportWindowId());
            // A window kind missing from the table gets -1 as its tab picture.
            LoadDetailsHost().AddChildWindow(window, kind ? kind->TabImage : -1);
        } else {
            // Set before show(), because changing the flags of a visible window hides it.
            if (!mdi)
                window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
            window->show();
        }
        // Both stay empty for the whole period; otherwise they hold days in the stored form, so 5
        // March 2024 becomes "20240305".
        QString begin, end;
        if (rbChoosePeriod->isChecked()) {
            begin = dtpPeriodStart->date().toString(QStringLiteral("yyyyMMdd"));
            end = dtpPeriodEnd->date().toString(QStringLiteral("yyyyMMdd"));
        }
        // The normal priority has to return on both ways out, or the whole program would go on
        // running slowly after a failed report.
        CommonMethods::SetBelowNormalPriority();
        try {
            report->CreateReport(begin, end, FSvodByDepartments, FSvodByPhones, FSvodByServTypes,
                                 cbAddNDS->isChecked(), FBaseCallsCount);
        } catch (...) {
            CommonMethods::SetNormalPriority();
            throw;
        }
        CommonMethods::SetNormalPriority();
    } catch (const std::exception &e) {
        throw TxException(
            QStringLiteral("Ошибка при нажатии кнопки \"Формировать сводные отчеты\""),
            {QStringLiteral("{517CF10C-BFD1-4343-A583-4C8E712AF214}")}, e);
    }
}

void TfrmLoadDetails::stUniversal_LinkClick() {
    try {
        // Padded with zeros to four digits: client 57 with version "3.1.4" gives the query
        // "0057_3_1_4".
        QString client = Rtl::Fmt(QStringLiteral("%.4d"), Settings().ClientNumber);
        client.replace(QLatin1Char(' '), QLatin1Char('_'));
        QString version = Korimo::Version::GetVersion();
        version.replace(QLatin1Char('.'), QLatin1Char('_'));
        QDesktopServices::openUrl(QUrl(stUniversal_Link->toolTip() + QLatin1Char('?') + client +
                                       QLatin1Char('_') + version));
    } catch (const std::exception &e) {
        throw TxException(QStringLiteral("stUniversal_LinkClick -- > ") + Rtl::ExceptionMessage(e),
                          {QStringLiteral("{B6AE1AFF-C111-48E2-9E4C-CA480EB1EE0D}")});
    }
}

// Refused during a load: closing would delete the window while RunLoader still uses its controls
// and the reader still holds the address of FProcessing.
void TfrmLoadDetails::closeEvent(QCloseEvent *event) {
    if (FProcessing) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// The saved position is applied at the first show only; a later hide and show must not throw the
// window back from where the user has moved it. By then the window also has its MDI frame, if it
// gets one.
void TfrmLoadDetails::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (FPlaced)
        return;
    FPlaced = true;
    FormMethods::LoadFormPosition(FContext.IniFile, this, Section);
    if (FContext.IniFile &&
        FContext.IniFile->ReadBool(Section, QStringLiteral("Maximized"), false)) {
        // Inside an MDI area the frame is the window that can be maximised; this widget merely
        // fills it.
        QWidget *frame = qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
        frame->showMaximized();
    }
}

} // namespace Korimo::Forms::LoadDetails
