/*
 * Connects the report window's parts: it builds the context menus and turns clicks, keys, tab
 * changes and list choices into sheet switches, searches, sorting and detail requests. A sheet
 * change ends in PageControlTablesChange, which sets commands and labels for the new sheet and
 * then refreshes the header through ActiveASG_RowChanging. The detail commands each fill a
 * TSvodDetailRequest from the report and the current row and hand it to OpenDetail. The objects
 * taken by reference are used throughout and must outlive this one. Nothing opens a detail while
 * the report is being created.
 */
#include "reports/svodnavigation.h"

#include "analysis/phonesvodcollection.h"
#include "analysis/svoddaycosts.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "platform/dialogs/dialogs.h"
#include "platform/grid/advstringgrid.h"
#include "reports/phonedetailregistration.h"
#include "reports/svodchartpages.h"
#include "reports/svodchecked.h"
#include "reports/svodgrids.h"
#include "reports/svodheader.h"
#include "reports/svodpresentation.h"
#include "reports/svodreportlist.h"
#include "reports/svodreportmodel.h"
#include "reports/svodtotals.h"
#include "storage/datbaseconnections.h"
#include "storage/svodnavigationlookups.h"
#include "storage/tbase.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include <memory>

// Q_INIT_RESOURCE must be expanded outside any namespace, which is why this helper stands before
// the namespace is opened.
static void InitSvodBitmaps() {
    Q_INIT_RESOURCE(svodbitmaps);
}

namespace Korimo::Forms::SvodReport {

using Classes::CalcPhoneSvod::EmptySvodId;
using Classes::CalcPhoneSvod::TPhoneSvod;
using Classes::Common::CommonMethods;
using Classes::Exceptions::TxException;

namespace {

// A picture that fails to load gives an empty pixmap, so a menu item merely lacks its icon and the
// sheet change or menu that asked for it goes on.
QPixmap Bitmap(const QString &name) {
    try {
        return CommonMethods::GetBmpFromResource(name);
    } catch (const std::exception &) {
        return {};
    }
}

// Qt does not support exceptions that leave a slot, so handlers that may throw run inside this
// wrapper, which reports a std::exception and returns normally to the event loop.
template <class F> void Guard(QObject *sender, F &&f) {
    try {
        f();
    } catch (const std::exception &e) {
        TxException::ApplicationException(sender, e);
    }
}

} // namespace

// The dialog becomes the QObject parent and so deletes this object with itself. The order of the
// body matters: menus and actions must exist before they are connected, and all of them before the
// closing PageControlTablesChange, which sets their icons and visibility.
TSvodNavigation::TSvodNavigation(TSvodReport &Report, TSvodTablePages &Tables,
                                 TSvodChartPages &Charts, TSvodHeader &Header,
                                 TSvodReportList &ReportList, TSvodCheckedPhones &Checked,
                                 TSvodPageHost &Host, THooks Hooks)
    : QObject(&Host.DialogParent()), FReport(Report), FTables(Tables), FCharts(Charts),
      FHeader(Header), FReportList(ReportList), FChecked(Checked), FHost(Host),
      FHooks(std::move(Hooks)) {
    // Registered first, because the sheet change at the end of this constructor already loads
    // pictures.
    InitSvodBitmaps();
    setObjectName(QStringLiteral("SvodNavigation"));
    // The custom tab's own find panel.
    auto *customFind = new QWidget;
    auto *cl = new QHBoxLayout(customFind);
    cl->setContentsMargins(0, 0, 0, 0);
    edFindCustom = new QLineEdit(customFind);
    edFindCustom->setObjectName(QStringLiteral("edFindCustom"));
    edFindCustom->setPlaceholderText(QStringLiteral("Поиск в таблице"));
    bnFindCustom = new QPushButton(QStringLiteral("Искать дальше"), customFind);
    bnFindCustom->setObjectName(QStringLiteral("bnFindCustom"));
    cl->addWidget(edFindCustom);
    cl->addWidget(bnFindCustom);
    cl->addStretch(1);
    FTables.AddSheetBar(TSvodGridKind::Custom, customFind);

    // Menus.
    ppmReports = new QMenu(&FHost.DialogParent());
    ppmReports->setObjectName(QStringLiteral("ppmReports"));
    nCopyMenu = new QMenu(QStringLiteral("Копировать в буфер обмена"), ppmReports);
    nCopyToClipboard = ppmReports->addMenu(nCopyMenu);
    nCopyToClipboardLine = ppmReports->addSeparator();
    nSortDesc = ppmReports->addAction(QStringLiteral("Сортировка по убыванию"));
    nSortAsc = ppmReports->addAction(QStringLiteral("Сортировка по возростанию"));
    ppmReports->addSeparator();
    nHideZero = ppmReports->addAction(QStringLiteral("Скрыть телефоны с нулевыми расходами"));
    nHideZero->setCheckable(true);
    ppmReports->addSeparator();
    nGoToReport = new QMenu(QStringLiteral("Перейти на отчет по телефону"), ppmReports);
    ppmReports->addMenu(nGoToReport);
    nGoToReportProstoy = nGoToReport->addAction(QStringLiteral("Простой"));
    nGoToReportPolniy = nGoToReport->addAction(QStringLiteral("Полный"));
    nGoToReportServices = nGoToReport->addAction(QStringLiteral("По сервисам"));
    nGoToReportServices2 = nGoToReport->addAction(QStringLiteral("По сервисам 2"));
    nGoToReportShortNumbers = nGoToReport->addAction(QStringLiteral("Короткие и сервисные номера"));
    nGoToReportMonthes = nGoToReport->addAction(QStringLiteral("По месяцам"));
    nGoToReportWeekHour = nGoToReport->addAction(QStringLiteral("По дням недели и времени суток"));
    nGoToReportLimits = nGoToReport->addAction(QStringLiteral("Лимиты"));
    ppmReports->addSeparator();
    nD = ppmReports->addAction(QStringLiteral("Детализация по телефону"));
    ppmReports->addSeparator();
    nAddOrGoToSotrud = ppmReports->addAction(QStringLiteral("Добавить к сотрудникам"));
    nAddOrGoToSotrud->setObjectName(QStringLiteral("nAddOrGoToSotrud"));
    // Commands added later through AddSheetCommand are appended after this separator.
    // PageControlTablesChange shows it on the Polniy sheet only.
    nImpExpAP = ppmReports->addSeparator();
    nImpExpAP->setObjectName(QStringLiteral("nImpExpAP"));
    ppmDepReport = new QMenu(&FHost.DialogParent());
    ppmDepReport->setObjectName(QStringLiteral("ppmDepReport"));
    QAction *depDesc = ppmDepReport->addAction(QStringLiteral("Сортировка по убыванию"));
    QAction *depAsc = ppmDepReport->addAction(QStringLiteral("Сортировка по возростанию"));
    ppmDepReport->addSeparator();
    nDepPhonesDetail =
        ppmDepReport->addAction(QStringLiteral("Детализация по телефонам подразделения"));
    // The object names, for whoever looks the items up.
    const QList<QPair<QObject *, const char *>> names = {
        {nCopyMenu, "nCopyMenu"},
        {nCopyToClipboard, "nCopyToClipboard"},
        {nCopyToClipboardLine, "nCopyToClipboardLine"},
        {nSortDesc, "nSortDesc"},
        {nSortAsc, "nSortAsc"},
        {nHideZero, "nHideZero"},
        {nGoToReport, "nGoToReport"},
        {nGoToReportProstoy, "nGoToReportProstoy"},
        {nGoToReportPolniy, "nGoToReportPolniy"},
        {nGoToReportServices, "nGoToReportServices"},
        {nGoToReportServices2, "nGoToReportServices2"},
        {nGoToReportShortNumbers, "nGoToReportShortNumbers"},
        {nGoToReportMonthes, "nGoToReportMonthes"},
        {nGoToReportWeekHour, "nGoToReportWeekHour"},
        {nGoToReportLimits, "nGoToReportLimits"},
        {nD, "nD"},
        {nDepPhonesDetail, "nDepPhonesDetail"}};
    for (const auto &[object, name] : names)
        object->setObjectName(QString::fromLatin1(name));

    // Both context menus lead to the same SortActive, which works on whichever sheet is active.
    connect(nSortDesc, &QAction::triggered, this, [this] { SortActive(true); });
    connect(nSortAsc, &QAction::triggered, this, [this] { SortActive(false); });
    connect(depDesc, &QAction::triggered, this, [this] { SortActive(true); });
    connect(depAsc, &QAction::triggered, this, [this] { SortActive(false); });
    // The loop relies on the submenu being complete at this point. Each lambda copies its own
    // action pointer, which nGoToReportClick later matches to a target sheet.
    for (QAction *a : nGoToReport->actions())
        connect(a, &QAction::triggered, this,
                [this, a] { Guard(this, [&] { nGoToReportClick(a); }); });
    connect(nD, &QAction::triggered, this,
            [this] { Guard(this, [&] { ShowDetailForCurrentRow(); }); });
    connect(nDepPhonesDetail, &QAction::triggered, this,
            [this] { Guard(this, [&] { ShowDepartmentDetail(); }); });
    // The action's data is read at click time: ActiveASG_RightClickCell sets it to 1 for adding
    // the phone or 2 for showing its card just before the menu opens.
    connect(nAddOrGoToSotrud, &QAction::triggered, this, [this] {
        Guard(this, [&] { FChecked.nAddOrGoToSotrudClick(nAddOrGoToSotrud->data().toInt()); });
    });
    // One header button serves two details. The active sheet decides: Department opens the
    // department's phones, any other the phone of the current row.
    connect(&FHeader, &TSvodHeader::DetailOneClicked, this, [this] {
        Guard(this, [&] {
            TSvodGridKind kind;
            if (FTables.ActiveKind(kind) && kind == TSvodGridKind::Department)
                ShowDepartmentDetail();
            else
                ShowDetailForCurrentRow();
        });
    });
    connect(&FHeader, &TSvodHeader::DetailAllClicked, this,
            [this] { Guard(this, [&] { nDetailByAllClick(); }); });

    // Typing searches with FindFirst for the changed text, while Enter and the button go on with
    // FindNext. The returned result colours the box at once.
    connect(&FHeader, &TSvodHeader::FindChanged, this,
            [this] { FHeader.MarkFind(FTables.FindFirst(FHeader.FindText())); });
    connect(&FHeader, &TSvodHeader::FindNextClicked, this,
            [this] { FHeader.MarkFind(FTables.FindNext(FHeader.FindText())); });
    // The header's find panel is hidden on the Custom sheet, so this box repeats the same search
    // there and colours itself.
    connect(edFindCustom, &QLineEdit::textChanged, this,
            [this] { MarkFindBox(*edFindCustom, FTables.FindFirst(edFindCustom->text())); });
    connect(edFindCustom, &QLineEdit::returnPressed, this,
            [this] { MarkFindBox(*edFindCustom, FTables.FindNext(edFindCustom->text())); });
    connect(bnFindCustom, &QPushButton::clicked, this,
            [this] { MarkFindBox(*edFindCustom, FTables.FindNext(edFindCustom->text())); });

    TSvodTablePages &tables = FTables;
    connect(&tables, &TSvodTablePages::CurrentRowChanged, this,
            [this](int row) { ActiveASG_RowChanging(row); });
    connect(&tables, &TSvodTablePages::CellDblClicked, this,
            [this](TSvodGridKind kind, int col, int row) {
                Guard(this, [&] { GridDblClick(kind, col, row); });
            });
    connect(&tables, &TSvodTablePages::EnterPressed, this,
            [this](TSvodGridKind kind, int col, int row) {
                Guard(this, [&] { GridEnter(kind, col, row); });
            });
    // Right clicks part three ways: Department has its own menu, Custom, OperAndReg and
    // ServicesSummar only sort, and the remaining sheets get the phone menu. A click on row 0 ends
    // in ToggleSortColumn in all three.
    connect(&tables, &TSvodTablePages::CellRightClicked, this,
            [this](TSvodGridKind kind, int col, int row) {
                Guard(this, [&] {
                    if (kind == TSvodGridKind::Department)
                        ASG_DEPARTMENTRightClickCell(col, row);
                    else if (kind == TSvodGridKind::Custom || kind == TSvodGridKind::OperAndReg ||
                             kind == TSvodGridKind::ServicesSummar)
                        ToggleSortColumn(kind, col, row);
                    else
                        ActiveASG_RightClickCell(kind, col, row);
                });
            });
    // On these three sheets a left click on the cell in column 0, row 1 opens the check menu, the
    // same one a right click in column 0 brings up.
    connect(&tables, &TSvodTablePages::CellClicked, this,
            [this](TSvodGridKind kind, int col, int row) {
                if ((kind == TSvodGridKind::Prostoy || kind == TSvodGridKind::Polniy ||
                     kind == TSvodGridKind::Rouming) &&
                    col == 0 && row == 1)
                    ShowCheckMenu();
            });
    connect(&tables, &TSvodTablePages::ActiveSheetChanged, this,
            [this] { Guard(this, [&] { PageControlTablesChange(); }); });
    // The first tab's commands and labels before any build.
    Guard(this, [&] { PageControlTablesChange(); });
}

TSvodNavigation::~TSvodNavigation() = default;

// The command is remembered with its kind so that PageControlTablesChange can show or hide it
// later. Its first visibility is set here, since no sheet change may follow for some time. The
// menu owns the action.
QAction *TSvodNavigation::AddSheetCommand(const QString &Text, const QString &Name,
                                          TSvodGridKind Kind) {
    QAction *a = ppmReports->addAction(Text);
    a->setObjectName(Name);
    TSvodGridKind active;
    // ActiveKind must come first: when it returns false, active has no value and the && keeps it
    // from being read.
    a->setVisible(FTables.ActiveKind(active) && active == Kind);
    FSheetCommands.append({a, Kind});
    return a;
}

void TSvodNavigation::ShowCheckMenu() {
    Popup(FChecked.CheckMenu());
}

// Rouming is handled before the row check, so there a double click on any row opens the current
// row's detail. Elsewhere row 0 is ignored. Custom, OperAndReg and ServicesSummar do nothing,
// having no branch here.
void TSvodNavigation::GridDblClick(TSvodGridKind Kind, int Col, int Row) {
    using K = TSvodGridKind;
    if (Kind == K::Rouming) {
        ShowDetailForCurrentRow();
        return;
    }
    if (Row <= 0)
        return;
    if (Kind == K::Department) {
        ShowDepartmentDetail();
    } else if (Kind == K::Polniy) {
        // Columns 48 and 49 of Polniy ask for fee entry instead of a detail; GridEnter makes the
        // same exception, so the two must be changed together.
        if (Col == 48 || Col == 49)
            emit FeeEntry(Col, Row);
        else
            ShowDetailForCurrentRow();
    } else if (Kind == K::Prostoy || Kind == K::ShortNumbers || Kind == K::ServicesPhones ||
               Kind == K::ServicesPhones2 || Kind == K::ByMonth || Kind == K::WeekHour ||
               Kind == K::Limits) {
        ShowDetailForCurrentRow();
    }
}

// Enter acts on Prostoy and Polniy only. Prostoy needs just a row below 0's caption, while Polniy
// asks the table pages whether the row holds data.
void TSvodNavigation::GridEnter(TSvodGridKind Kind, int Col, int Row) {
    if (Kind == TSvodGridKind::Prostoy) {
        if (Row > 0)
            ShowDetailForCurrentRow();
    } else if (Kind == TSvodGridKind::Polniy) {
        if (Col == 48 || Col == 49)
            emit FeeEntry(Col, Row);
        else if (FTables.IsDataRow(TSvodGridKind::Polniy, Row))
            ShowDetailForCurrentRow();
    }
}

// Brings everything that depends on the active sheet into line with it: list selection, tab mark,
// menu icons, commands and labels. It can be run again for the same sheet, as it sets each state
// anew instead of toggling it.
void TSvodNavigation::PageControlTablesChange() {
    using K = TSvodGridKind;
    TSvodTablePages &tables = FTables;
    K kind;
    if (!tables.ActiveKind(kind))
        throw TxException(
            QStringLiteral(
                "Неопределенный тип сводного отчета. Теоретически, такого не может быть!!!"),
            {QStringLiteral("{7C2E5B90-13A4-4D8F-B6E0-9A1F4C3D2E57}")});
    FReportList.Select(tables, kind);
    tables.MarkActiveTab();
    // All items are set to gray first and then at most one gets the selected mark. A sheet without
    // an entry in the table below, such as Department, leaves them all gray.
    const QIcon gray(Bitmap(QStringLiteral("small_select_gray")));
    for (QAction *a : nGoToReport->actions())
        a->setIcon(gray);
    const QList<QPair<K, QAction *>> goTo = {
        {K::Prostoy, nGoToReportProstoy},           {K::Polniy, nGoToReportPolniy},
        {K::ServicesPhones, nGoToReportServices},   {K::ServicesPhones2, nGoToReportServices2},
        {K::ShortNumbers, nGoToReportShortNumbers}, {K::ByMonth, nGoToReportMonthes},
        {K::WeekHour, nGoToReportWeekHour},         {K::Limits, nGoToReportLimits}};
    for (const auto &[k, a] : goTo)
        if (k == kind)
            a->setIcon(QIcon(Bitmap(QStringLiteral("small_select"))));

    nImpExpAP->setVisible(kind == K::Polniy);
    for (const auto &[a, k] : FSheetCommands)
        a->setVisible(k == kind);
    // This governs the detail buttons and menu commands only; a double click on ServicesPhones
    // still opens the phone's detail.
    const bool detailButtons =
        kind != K::ServicesPhones && kind != K::ServicesSummar && kind != K::OperAndReg;
    FChecked.ShowDetailCommands(detailButtons);
    using L = TSvodHeader::TRowLabels;
    // For example, Limits gives Phone labels with the find panel, Department its own labels with
    // the panel, and Custom no row labels and no panel.
    FHeader.ShowSheetCommands(kind == K::Department ? L::Department
                              : kind == K::Custom   ? L::None
                                                    : L::Phone,
                              detailButtons, kind != K::Custom);
    // The current row differs from sheet to sheet, so the header texts must be refilled even
    // though no row change was signalled.
    ActiveASG_RowChanging(tables.CurrentRow(kind));
}

// The phones chart is rebuilt both on leaving the table page and on arriving at the chart's own
// sheet, so it is drawn from the tables as they stand at that moment.
void TSvodNavigation::PageControlMainChanging(QWidget *Left, QWidget *Shown) {
    if (Left == &FHost.TablePage() || Shown == FCharts.PhonesSheet())
        FCharts.CreateChartByPhones();
}

void TSvodNavigation::lbReportListClick() {
    QWidget *sheet = FReportList.CurrentSheet();
    if (!sheet)
        return;
    // Chart sheets are told from table sheets by "graph" in the object name, in any case, so
    // renaming a sheet object changes which branch it takes.
    if (sheet->objectName().toLower().contains(QLatin1String("graph"))) {
        // Choosing the chart already on screen changes no page and so triggers nothing; the redraw
        // is then called directly.
        if (FHost.CurrentPage() == sheet)
            FCharts.lbGraphicsChange();
        else
            FHost.ShowSheet(*sheet); // the change draws the phones chart
        return;
    }
    TSvodGridKind kind;
    if (!FTables.KindOfSheet(sheet, kind))
        return;
    FHost.ShowTablePage();
    TSvodGridKind active;
    // The same applies to tables: if the wanted sheet is already active no change signal comes, so
    // the update is run by hand.
    if (FTables.ActiveKind(active) && active == kind)
        PageControlTablesChange();
    else
        FTables.ShowSheet(kind); // the change runs PageControlTablesChange
}

// Jumps to the row with the same phone on another sheet. The clicked action is looked up in the
// table of targets; one that is not listed raises an exception, and choosing the sheet already
// active does nothing.
void TSvodNavigation::nGoToReportClick(QAction *Item) {
    using K = TSvodGridKind;
    const QList<QPair<QAction *, K>> targets = {
        {nGoToReportProstoy, K::Prostoy},         {nGoToReportPolniy, K::Polniy},
        {nGoToReportServices, K::ServicesPhones}, {nGoToReportServices2, K::ServicesPhones2},
        {nGoToReportWeekHour, K::WeekHour},       {nGoToReportShortNumbers, K::ShortNumbers},
        {nGoToReportMonthes, K::ByMonth},         {nGoToReportLimits, K::Limits}};
    bool known = false;
    K target = K::Prostoy;
    for (const auto &[a, k] : targets)
        if (a == Item) {
            known = true;
            target = k;
        }
    if (!known)
        throw TxException(QStringLiteral("Не удалось определить активный отчет"),
                          {QStringLiteral("{E3A81F46-5B2C-4097-8D1E-6F0C9B7A2D38}")});
    TSvodTablePages &tables = FTables;
    K from;
    const bool active = tables.ActiveKind(from);
    if (active && from == target)
        return;
    // The phone must be read before the jump, while the old sheet is still active. With no active
    // sheet the search text is empty.
    const QString text = active ? tables.CurrentCell(from, 1) : QString();
    FHost.ShowTablePage();
    // The row that GoToRow returns is passed on explicitly, so the header matches the target sheet
    // after the jump.
    ActiveASG_RowChanging(tables.GoToRow(target, text));
}

// Takes the row to show as a parameter instead of asking the grid for its current one, because it
// also runs while the selection is changing.
void TSvodNavigation::ActiveASG_RowChanging(int NewRow) {
    const TSvodTablePages &tables = FTables;
    TSvodGridKind kind;
    if (!tables.ActiveKind(kind))
        return;
    QString phone, name;
    // These two sheets have no phone rows, so phone and name stay empty and the header's labels
    // are blanked.
    if (kind != TSvodGridKind::OperAndReg && kind != TSvodGridKind::ServicesSummar) {
        phone = TSvodReport::PhoneToSvodID(tables.CellAt(kind, 1, NewRow));
        // A cell without a usable phone turns into the empty identifier, which is cleared so that
        // it never appears as text in the header.
        if (phone == EmptySvodId())
            phone.clear();
        name = tables.CellAt(kind, 2, NewRow);
    }
    if (kind != TSvodGridKind::Department) {
        FHeader.ShowPhoneRow(phone, name);
        return;
    }
    // A department name is no phone, so it is read from the cell again unconverted. The context
    // menu item gets the same name as the header button.
    const QString dep = tables.CellAt(kind, 1, NewRow);
    FHeader.ShowDepartmentRow(dep, name);
    nDepPhonesDetail->setText(QStringLiteral("Детализация по подразделению: ") + dep);
}

// A hook, if set, replaces the real detail window entirely; all three detail commands pass through
// here.
void TSvodNavigation::OpenDetail(const TSvodDetailRequest &R) {
    if (FHooks.OpenDetail) {
        FHooks.OpenDetail(R);
        return;
    }
    PhoneDetail::OpenPhoneDetail(R, FHost.Context());
}

// Looks up the summary of the current row's phone and sends it with the report's period and VAT
// setting. The cell text is converted to the collection's identifier first; if nothing is found
// the user is warned and no window opens.
void TSvodNavigation::ShowDetailForCurrentRow() {
    TSvodGridKind kind;
    if (FReport.Creating() || !FTables.ActiveKind(kind))
        return;
    const QString phone = FTables.CurrentCell(kind, 1);
    const QString name = FTables.CurrentCell(kind, 2).trimmed();
    const QString id = TSvodReport::PhoneToSvodID(phone);
    TPhoneSvod *svod = FReport.PhoneSvods().GetSvodByID(id);
    if (!svod) {
        Platform::Dialogs::Warning(
            QStringLiteral("Не удалось найти сводный отчет с идентификатором \"") + id +
                QLatin1Char('"'),
            QStringLiteral("Нешататная ситуация"), &FHost.DialogParent());
        return;
    }
    TSvodDetailRequest r;
    // Suffix holds the phone alone while Title may add the name, as in "101 (Desk)". Phone carries
    // the converted form.
    r.Suffix = phone;
    r.Title = phone;
    if (!name.isEmpty())
        r.Title += QStringLiteral(" (") + name + QLatin1Char(')');
    r.Phone = CommonMethods::PhoneNumTo10(phone);
    r.DateBegin = FReport.DateBegin();
    r.DateEnd = FReport.DateEnd();
    r.AddNDS = FReport.AddNDS();
    r.Svod = svod;
    OpenDetail(r);
}

void TSvodNavigation::nDetailByAllClick() {
    if (FReport.Creating() || FReport.PhoneSvods().Count() == 0)
        return;
    // The last item of the collection is used as the total. The Count check above also keeps this
    // index from becoming -1.
    TPhoneSvod *total = FReport.PhoneSvods().Items(FReport.PhoneSvods().Count() - 1);
    TSvodDetailRequest r;
    r.Suffix = QStringLiteral("По выбранным телефонам");
    r.DateBegin = FReport.DateBegin();
    r.DateEnd = FReport.DateEnd();
    r.AddNDS = FReport.AddNDS();
    r.Svod = total;
    // A missing list and an empty one both mean no filter; only when departments and phones are
    // both unfiltered does the detail cover all phones.
    const bool noDeps = !FReport.Departments() || FReport.Departments()->isEmpty();
    const bool noPhones = !FReport.ByPhones() || FReport.ByPhones()->isEmpty();
    if (noDeps && noPhones) {
        // This writes into the report's own summary, not a copy, so the name stays there until the
        // next call sets it again.
        total->PhoneNum = QStringLiteral("Все телефоны");
        r.Title = QStringLiteral("По всем телефонам");
        r.Phone = QStringLiteral("TOTAL");
    } else {
        // The phones come from column 1 of the Prostoy sheet whichever sheet is active, and are
        // sent as a list with Many set, where the other branch sends the single word TOTAL.
        for (const QString &phone : FTables.ShownCells(TSvodGridKind::Prostoy, 1))
            r.Phones << CommonMethods::PhoneNumTo10(phone.trimmed());
        total->PhoneNum = QStringLiteral("Выбранные телефоны");
        r.Title = QStringLiteral("По выбранным телефонам");
        r.Many = true;
    }
    OpenDetail(r);
}

void TSvodNavigation::ShowDepartmentDetail() {
    if (FReport.Creating())
        return;
    const QString dep = FTables.CurrentCell(TSvodGridKind::Department, 1);
    // Trimming serves only this test; the lookups below get the name exactly as the cell has it.
    // Rows without a department get a message instead of a detail.
    if (dep.trimmed().isEmpty() || dep == TSvodTotals::NoDepartment()) {
        Platform::Dialogs::Information(
            QStringLiteral("По телефонам не входящим ни в одно подразделение детализацию "
                           "построить (пока) нельзя"),
            QStringLiteral("Детализация по подразделениям"), &FHost.DialogParent());
        return;
    }
    QStringList phones =
        Storage::SvodDepartmentEmployeeKeys(FHost.Context().DM->ADOConnectionReestr, dep);
    TPhoneSvod *svod = FReport.DepSvods().GetSvodByID(TSvodTotals::DepartmentToSvodID(dep));
    // Without an employee phone the list would mean all phones: nothing opens.
    if (!svod || phones.isEmpty())
        return;
    // A single key gets an empty companion, so one entry becomes two and a request with Many set
    // never carries a list of one.
    if (phones.size() == 1)
        phones << QString();
    TSvodDetailRequest r;
    r.Suffix = dep;
    r.Title = dep;
    r.Many = true;
    r.Phones = phones;
    r.DateBegin = FReport.DateBegin();
    r.DateEnd = FReport.DateEnd();
    r.AddNDS = FReport.AddNDS();
    r.Svod = svod;
    OpenDetail(r);
}

// popup() returns at once while the menu is still open, so the menu must live on after this call;
// the ones passed here are kept by their owners.
void TSvodNavigation::Popup(QMenu *Menu) {
    if (FHooks.Popup)
        FHooks.Popup(Menu);
    else
        Menu->popup(QCursor::pos());
}

// Row 0 only sorts, column 0 opens the check menu, and any other cell gets the phone menu, whose
// texts and copy items are rebuilt for that click.
void TSvodNavigation::ActiveASG_RightClickCell(TSvodGridKind Kind, int Col, int Row) {
    ToggleSortColumn(Kind, Col, Row);
    if (Row <= 0)
        return;
    if (Col == 0) {
        ShowCheckMenu();
        return;
    }
    const TSvodTablePages &tables = FTables;
    TSvodGridKind current;
    // The phone is that of the active sheet's current row, while the copy texts come from the
    // clicked Row. The two belong together when the click has made its row current.
    const QString phone =
        tables.CurrentCell(tables.ActiveKind(current) ? current : Kind, 1).trimmed();
    nAddOrGoToSotrud->setVisible(false);
    // Clearing the menu also deletes the actions of the previous click, and their clipboard
    // connections go with them.
    nCopyMenu->clear();
    QStringList copies;
    for (const QString &t : {tables.CellAt(Kind, 1, Row), tables.CellAt(Kind, 2, Row)})
        if (!t.isEmpty())
            copies << t;
    // The clicked cell follows the phone and name after a separator: 101, Desk and a cell of 5:20
    // give 101, Desk, a line, 5:20. Empty cells are left out.
    const QString cell = tables.CellAt(Kind, Col, Row);
    if (!cell.isEmpty())
        copies << QStringLiteral("-") << cell;
    for (const QString &t : copies) {
        if (t == QLatin1String("-")) {
            nCopyMenu->addSeparator();
            continue;
        }
        // Qt takes a single & in a menu text as a shortcut mark, so it is doubled for display. The
        // unchanged text is kept in the action's data and is what reaches the clipboard.
        QAction *a =
            nCopyMenu->addAction(QString(t).replace(QLatin1Char('&'), QStringLiteral("&&")));
        a->setData(t);
        connect(a, &QAction::triggered, this,
                [a] { QGuiApplication::clipboard()->setText(a->data().toString()); });
    }
    nCopyToClipboard->setVisible(!copies.isEmpty());
    nCopyToClipboardLine->setVisible(!copies.isEmpty());
    nD->setText(QStringLiteral("Детализация по телефону ") + phone);
    nGoToReport->setTitle(QStringLiteral("Перейти на отчет по телефону ") + phone);
    if (!phone.isEmpty()) {
        nAddOrGoToSotrud->setVisible(true);
        // The registry is queried on every such click, so the item follows its present state: a
        // phone found there offers its card, an unknown one offers to be added.
        const int n = Storage::ReestrPhoneNumCount(FHost.Context().DM->ADOConnectionReestr, phone);
        if (n > 0) {
            nAddOrGoToSotrud->setData(2);
            nAddOrGoToSotrud->setIcon(QIcon(Bitmap(QStringLiteral("phone_bmp"))));
            nAddOrGoToSotrud->setText(QStringLiteral("Показать карточку телефона %1").arg(phone));
        } else {
            nAddOrGoToSotrud->setData(1);
            nAddOrGoToSotrud->setIcon(QIcon(Bitmap(QStringLiteral("small_plus"))));
            nAddOrGoToSotrud->setText(
                QStringLiteral("Добавить телефон %1 к сотрудникам").arg(phone));
        }
    }
    Popup(ppmReports);
}

// Row 0 sorts and row 1 does nothing; the menu opens from row 2 on.
void TSvodNavigation::ASG_DEPARTMENTRightClickCell(int Col, int Row) {
    ToggleSortColumn(TSvodGridKind::Department, Col, Row);
    if (Row >= 2)
        Popup(ppmDepReport);
}

// Every right click on a grid passes through here, and all but those on row 0 are dropped, as are
// negative columns, so callers need not check first.
void TSvodNavigation::ToggleSortColumn(TSvodGridKind Kind, int Col, int Row) {
    if (Row != 0 || Col < 0)
        return;
    FTables.ToggleSort(Kind, Col);
}

void TSvodNavigation::SortActive(bool Descending) {
    FTables.SortActive(Descending);
}

} // namespace Korimo::Forms::SvodReport
