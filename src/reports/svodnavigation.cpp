#include "reports/svodnavigation.h"

#include "analysis/phonesvodcollection.h"
#include "analysis/svoddaycosts.h"
#include "core/commonmethods.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "platform/dialogs/dialogs.h"
#include "platform/grid/advstringgrid.h"
#include "reports/phonedetail.h"
#include "reports/svodchartpages.h"
#include "reports/svodgrids.h"
#include "reports/svodpresentation.h"
#include "reports/svodreport.h"
#include "reports/svodreportlist.h"
#include "reports/svodtotals.h"
#include "shell/loaddetails.h"
#include "storage/datbaseconnections.h"
#include "storage/storagevalues.h"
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
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

static void InitSvodBitmaps() {
    Q_INIT_RESOURCE(svodbitmaps);
}

namespace Korimo::Forms::SvodReport {

using Classes::CalcPhoneSvod::EmptySvodId;
using Classes::CalcPhoneSvod::TPhoneSvod;
using Classes::Common::CommonMethods;
using Classes::Exceptions::TxException;
using Platform::TAdvStringGrid;

namespace {

QPixmap Bitmap(const QString &name) {
    try {
        return CommonMethods::GetBmpFromResource(name);
    } catch (const std::exception &) {
        return {};
    }
}

// The tab images: 2 marks the active tab, 3 the others.
QIcon TabImage(int index) {
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(index == 2 ? QColor(0, 150, 60) : QColor(190, 190, 190));
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(p);
}

template <class F> void Guard(QObject *sender, F &&f) {
    try {
        f();
    } catch (const std::exception &e) {
        TxException::ApplicationException(sender, e);
    }
}

} // namespace

TSvodNavigation::TSvodNavigation(TfrmSvodReport &Window) : QObject(&Window), W(Window) {
    InitSvodBitmaps();
    setObjectName(QStringLiteral("SvodNavigation"));
    const QList<QPair<QWidget *, const char *>> names = {
        {W.bnShowDetailByOnePhoneOrDep, "bnShowDetailByOnePhoneOrDep"},
        {W.bnShowDetailByAllPhonesOrChecked, "bnShowDetailByAllPhonesOrChecked"}};
    for (const auto &[w, n] : names)
        if (w->objectName().isEmpty())
            w->setObjectName(QString::fromLatin1(n));
    W.bnShowDetailByAllPhonesOrChecked->setText(QStringLiteral("Детализация по всем номерам"));

    // Labels of the current row.
    lblPhoneOrPodrazd = new QLabel(QStringLiteral("Телефон:"), W.lblPhoneNum->parentWidget());
    lblSotrud = new QLabel(QStringLiteral("Сотрудник:"), W.lblPhoneNum->parentWidget());
    auto *right = W.PageControlMain->parentWidget();
    auto *rl = qobject_cast<QBoxLayout *>(right->layout());
    auto *top = qobject_cast<QBoxLayout *>(W.lblPhoneNum->parentWidget()->layout());
    if (top) {
        top->insertWidget(top->indexOf(W.lblPhoneNum), lblPhoneOrPodrazd);
        top->insertWidget(top->indexOf(W.lblAlias), lblSotrud);
    }

    // The tool panel with the find box.
    plTools = new QWidget(right);
    plTools->setObjectName(QStringLiteral("plTools"));
    auto *tl = new QHBoxLayout(plTools);
    tl->setContentsMargins(0, 0, 0, 0);
    edFind = new QLineEdit(plTools);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind->setPlaceholderText(QStringLiteral("Поиск в таблице"));
    bnFind = new QPushButton(QStringLiteral("Искать дальше"), plTools);
    tl->addWidget(edFind);
    tl->addWidget(bnFind);
    tl->addStretch(1);
    if (rl)
        rl->insertWidget(rl->indexOf(W.PageControlMain), plTools);

    // The custom tab's own find panel.
    auto *customFind = new QWidget(W.Tables().Sheet(TSvodGridKind::Custom));
    auto *cl = new QHBoxLayout(customFind);
    cl->setContentsMargins(0, 0, 0, 0);
    edFindCustom = new QLineEdit(customFind);
    edFindCustom->setObjectName(QStringLiteral("edFindCustom"));
    edFindCustom->setPlaceholderText(QStringLiteral("Поиск в таблице"));
    bnFindCustom = new QPushButton(QStringLiteral("Искать дальше"), customFind);
    cl->addWidget(edFindCustom);
    cl->addWidget(bnFindCustom);
    cl->addStretch(1);
    if (auto *l = qobject_cast<QBoxLayout *>(W.Tables().Sheet(TSvodGridKind::Custom)->layout()))
        l->insertWidget(0, customFind);

    // Menus.
    ppmReports = new QMenu(&W);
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
    nImpExpAP = ppmReports->addSeparator();
    nImpExpAP->setObjectName(QStringLiteral("nImpExpAP"));
    ppmCheckPhones = new QMenu(&W);
    ppmCheckPhones->setObjectName(QStringLiteral("ppmCheckPhones"));
    ppmDepReport = new QMenu(&W);
    ppmDepReport->setObjectName(QStringLiteral("ppmDepReport"));
    QAction *depDesc = ppmDepReport->addAction(QStringLiteral("Сортировка по убыванию"));
    QAction *depAsc = ppmDepReport->addAction(QStringLiteral("Сортировка по возростанию"));
    ppmDepReport->addSeparator();
    nDepPhonesDetail =
        ppmDepReport->addAction(QStringLiteral("Детализация по телефонам подразделения"));

    connect(nSortDesc, &QAction::triggered, this, [this] { SortActive(true); });
    connect(nSortAsc, &QAction::triggered, this, [this] { SortActive(false); });
    connect(depDesc, &QAction::triggered, this, [this] { SortActive(true); });
    connect(depAsc, &QAction::triggered, this, [this] { SortActive(false); });
    for (QAction *a : nGoToReport->actions())
        connect(a, &QAction::triggered, this,
                [this, a] { Guard(this, [&] { nGoToReportClick(a); }); });
    connect(nD, &QAction::triggered, this,
            [this] { Guard(this, [&] { ShowDetailForCurrentRow(); }); });
    connect(nDepPhonesDetail, &QAction::triggered, this,
            [this] { Guard(this, [&] { ShowDepartmentDetail(); }); });
    connect(W.bnShowDetailByOnePhoneOrDep, &QPushButton::clicked, this, [this] {
        Guard(this, [&] {
            if (W.Tables().ActiveGrid() == W.Tables().Grid(TSvodGridKind::Department))
                ShowDepartmentDetail();
            else
                ShowDetailForCurrentRow();
        });
    });
    connect(W.bnShowDetailByAllPhonesOrChecked, &QPushButton::clicked, this,
            [this] { Guard(this, [&] { nDetailByAllClick(); }); });

    connect(edFind, &QLineEdit::textChanged, this, [this] { FindChange(edFind); });
    connect(edFind, &QLineEdit::returnPressed, this, [this] { FindNext(edFind); });
    connect(bnFind, &QPushButton::clicked, this, [this] { FindNext(edFind); });
    connect(edFindCustom, &QLineEdit::textChanged, this, [this] { FindChange(edFindCustom); });
    connect(edFindCustom, &QLineEdit::returnPressed, this, [this] { FindNext(edFindCustom); });
    connect(bnFindCustom, &QPushButton::clicked, this, [this] { FindNext(edFindCustom); });

    for (TAdvStringGrid *g : W.Tables().Grids())
        BindGrid(g);
    connect(W.Tables().Tabs(), &QTabWidget::currentChanged, this,
            [this] { Guard(this, [&] { PageControlTablesChange(); }); });
    auto shownPage = std::make_shared<QPointer<QWidget>>(W.PageControlMain->currentWidget());
    connect(W.PageControlMain, &QTabWidget::currentChanged, this, [this, shownPage] {
        QWidget *left = *shownPage;
        *shownPage = W.PageControlMain->currentWidget();
        Guard(this, [&] { PageControlMainChanging(left, W.PageControlMain->currentWidget()); });
    });

    TSvodPresentation::Install(W);
    // The first tab's commands and labels before any build.
    Guard(this, [&] { PageControlTablesChange(); });
}

TSvodNavigation::~TSvodNavigation() = default;

void TSvodNavigation::BindGrid(TAdvStringGrid *g) {
    connect(g->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, g] {
        if (g == W.Tables().ActiveGrid())
            ActiveASG_RowChanging(g->Row());
    });
    connect(g, &TAdvStringGrid::DblClickCell, this,
            [this, g](int col, int row) { Guard(this, [&] { GridDblClick(g, col, row); }); });
    connect(g, &TAdvStringGrid::RightClickCell, this, [this, g](int col, int row) {
        Guard(this, [&] {
            if (g == W.Tables().Grid(TSvodGridKind::Department))
                ASG_DEPARTMENTRightClickCell(col, row);
            else if (g == W.Tables().Grid(TSvodGridKind::Custom) ||
                     g == W.Tables().Grid(TSvodGridKind::OperAndReg) ||
                     g == W.Tables().Grid(TSvodGridKind::ServicesSummar))
                ToggleSortColumn(*g, col, row);
            else
                ActiveASG_RightClickCell(g, col, row);
        });
    });
    if (g == W.Tables().Grid(TSvodGridKind::Prostoy) ||
        g == W.Tables().Grid(TSvodGridKind::Polniy) || g == W.Tables().Grid(TSvodGridKind::Rouming))
        connect(g, &TAdvStringGrid::ClickCell, this, [this](int col, int row) {
            if (col == 0 && row == 1) {
                if (auto *del = W.findChild<QAction *>(QStringLiteral("nDelCheckedPhones")))
                    if (auto *exp =
                            W.findChild<QWidget *>(QStringLiteral("bnExportCheckedDetails")))
                        del->setEnabled(exp->isEnabled());
                Popup(ppmCheckPhones);
            }
        });
    if (g == W.Tables().Grid(TSvodGridKind::Prostoy) || g == W.Tables().Grid(TSvodGridKind::Polniy))
        g->installEventFilter(this);
}

bool TSvodNavigation::eventFilter(QObject *Object, QEvent *Event) {
    if (Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            auto *g = static_cast<TAdvStringGrid *>(Object);
            Guard(this, [&] { GridEnter(g); });
            return true;
        }
    }
    return QObject::eventFilter(Object, Event);
}

void TSvodNavigation::GridDblClick(TAdvStringGrid *g, int Col, int Row) {
    if (g == W.Tables().Grid(TSvodGridKind::Rouming)) {
        ShowDetailForCurrentRow();
        return;
    }
    if (Row <= 0)
        return;
    if (g == W.Tables().Grid(TSvodGridKind::Department)) {
        ShowDepartmentDetail();
    } else if (g == W.Tables().Grid(TSvodGridKind::Polniy)) {
        if (Col == 48 || Col == 49) {
            if (OnFeeEntry)
                OnFeeEntry(Col, Row);
        } else {
            ShowDetailForCurrentRow();
        }
    } else if (g == W.Tables().Grid(TSvodGridKind::Prostoy) ||
               g == W.Tables().Grid(TSvodGridKind::ShortNumbers) ||
               g == W.Tables().Grid(TSvodGridKind::ServicesPhones) ||
               g == W.Tables().Grid(TSvodGridKind::ServicesPhones2) ||
               g == W.Tables().Grid(TSvodGridKind::ByMonth) ||
               g == W.Tables().Grid(TSvodGridKind::WeekHour) ||
               g == W.Tables().Grid(TSvodGridKind::Limits)) {
        ShowDetailForCurrentRow();
    }
}

void TSvodNavigation::GridEnter(TAdvStringGrid *g) {
    const int row = g->Row();
    if (g == W.Tables().Grid(TSvodGridKind::Prostoy)) {
        if (row > 0)
            ShowDetailForCurrentRow();
    } else if (g == W.Tables().Grid(TSvodGridKind::Polniy)) {
        if (g->Col() == 48 || g->Col() == 49) {
            if (OnFeeEntry)
                OnFeeEntry(g->Col(), row);
        } else if (g->IsDataRow(row)) {
            ShowDetailForCurrentRow();
        }
    }
}

namespace {

struct TTabGrid {
    QWidget *Tab;
    TAdvStringGrid *Grid;
};

QList<TTabGrid> TabGrids(const TfrmSvodReport &W) {
    return {
        {W.Tables().Sheet(TSvodGridKind::Prostoy), W.Tables().Grid(TSvodGridKind::Prostoy)},
        {W.Tables().Sheet(TSvodGridKind::Polniy), W.Tables().Grid(TSvodGridKind::Polniy)},
        {W.Tables().Sheet(TSvodGridKind::Rouming), W.Tables().Grid(TSvodGridKind::Rouming)},
        {W.Tables().Sheet(TSvodGridKind::ShortNumbers),
         W.Tables().Grid(TSvodGridKind::ShortNumbers)},
        {W.Tables().Sheet(TSvodGridKind::OperAndReg), W.Tables().Grid(TSvodGridKind::OperAndReg)},
        {W.Tables().Sheet(TSvodGridKind::ServicesSummar),
         W.Tables().Grid(TSvodGridKind::ServicesSummar)},
        {W.Tables().Sheet(TSvodGridKind::ServicesPhones),
         W.Tables().Grid(TSvodGridKind::ServicesPhones)},
        {W.Tables().Sheet(TSvodGridKind::ServicesPhones2),
         W.Tables().Grid(TSvodGridKind::ServicesPhones2)},
        {W.Tables().Sheet(TSvodGridKind::ByMonth), W.Tables().Grid(TSvodGridKind::ByMonth)},
        {W.Tables().Sheet(TSvodGridKind::WeekHour), W.Tables().Grid(TSvodGridKind::WeekHour)},
        {W.Tables().Sheet(TSvodGridKind::Limits), W.Tables().Grid(TSvodGridKind::Limits)},
        {W.Tables().Sheet(TSvodGridKind::Department), W.Tables().Grid(TSvodGridKind::Department)},
        {W.Tables().Sheet(TSvodGridKind::Custom), W.Tables().Grid(TSvodGridKind::Custom)}};
}

} // namespace

void TSvodNavigation::PageControlTablesChange() {
    QWidget *tab = W.Tables().Tabs()->currentWidget();
    TAdvStringGrid *grid = nullptr;
    for (const TTabGrid &t : TabGrids(W))
        if (t.Tab == tab)
            grid = t.Grid;
    if (!grid)
        throw TxException(
            QStringLiteral(
                "Неопределенный тип сводного отчета. Теоретически, такого не может быть!!!"),
            {QStringLiteral("{7C2E5B90-13A4-4D8F-B6E0-9A1F4C3D2E57}")});
    const bool filtered = grid->FilterActive();
    for (const char *name : {"bnClearFilters", "lblTableFiltered"})
        if (auto *w = W.findChild<QWidget *>(QString::fromLatin1(name)))
            w->setVisible(filtered);
    W.ReportList()->Select(tab);
    for (int i = 0; i < W.Tables().Tabs()->count(); ++i)
        W.Tables().Tabs()->setTabIcon(i, TabImage(W.Tables().Tabs()->widget(i) == tab ? 2 : 3));
    const QIcon gray(Bitmap(QStringLiteral("small_select_gray")));
    for (QAction *a : nGoToReport->actions())
        a->setIcon(gray);
    const QList<QPair<QWidget *, QAction *>> goTo = {
        {W.Tables().Sheet(TSvodGridKind::Prostoy), nGoToReportProstoy},
        {W.Tables().Sheet(TSvodGridKind::Polniy), nGoToReportPolniy},
        {W.Tables().Sheet(TSvodGridKind::ServicesPhones), nGoToReportServices},
        {W.Tables().Sheet(TSvodGridKind::ServicesPhones2), nGoToReportServices2},
        {W.Tables().Sheet(TSvodGridKind::ShortNumbers), nGoToReportShortNumbers},
        {W.Tables().Sheet(TSvodGridKind::ByMonth), nGoToReportMonthes},
        {W.Tables().Sheet(TSvodGridKind::WeekHour), nGoToReportWeekHour},
        {W.Tables().Sheet(TSvodGridKind::Limits), nGoToReportLimits}};
    for (const auto &[t, a] : goTo)
        if (t == tab)
            a->setIcon(QIcon(Bitmap(QStringLiteral("small_select"))));

    const bool full = tab == W.Tables().Sheet(TSvodGridKind::Polniy);
    const bool oneDetail = W.Context().Base && W.Context().Base->CurrentDetailNames().size() == 1;
    for (const char *name : {"bnImportAP", "bnExportAP"})
        if (auto *w = W.findChild<QWidget *>(QString::fromLatin1(name))) {
            w->setVisible(full);
            w->setEnabled(oneDetail);
        }
    for (const char *name : {"nImpExpAP", "nImportAP", "nExportAP"})
        if (auto *a = W.findChild<QAction *>(QString::fromLatin1(name)))
            a->setVisible(full);
    const bool detailButtons = tab != W.Tables().Sheet(TSvodGridKind::ServicesPhones) &&
                               tab != W.Tables().Sheet(TSvodGridKind::ServicesSummar) &&
                               tab != W.Tables().Sheet(TSvodGridKind::OperAndReg);
    W.bnShowDetailByOnePhoneOrDep->setVisible(detailButtons);
    W.bnShowDetailByAllPhonesOrChecked->setVisible(detailButtons);
    for (const char *name : {"bnExportCheckedDetails", "bnCheckedInSotrud"})
        if (auto *w = W.findChild<QWidget *>(QString::fromLatin1(name)))
            w->setVisible(detailButtons);
    plTools->setVisible(tab != W.Tables().Sheet(TSvodGridKind::Custom));
    if (tab == W.Tables().Sheet(TSvodGridKind::Department)) {
        lblPhoneOrPodrazd->setText(QStringLiteral("Подразд.:"));
        lblPhoneOrPodrazd->show();
        W.lblPhoneNum->show();
        lblSotrud->hide();
        W.lblAlias->hide();
    } else {
        const bool shown = tab != W.Tables().Sheet(TSvodGridKind::Custom);
        if (shown)
            lblPhoneOrPodrazd->setText(QStringLiteral("Телефон:"));
        for (QWidget *w :
             {static_cast<QWidget *>(lblPhoneOrPodrazd), static_cast<QWidget *>(W.lblPhoneNum),
              static_cast<QWidget *>(lblSotrud), static_cast<QWidget *>(W.lblAlias)})
            w->setVisible(shown);
    }
    ActiveASG_RowChanging(grid->Row());
}

void TSvodNavigation::PageControlMainChanging(QWidget *Left, QWidget *Shown) {
    if (Left == W.tsTable || Shown == W.Charts().PhonesSheet())
        W.Charts().CreateChartByPhones();
}

void TSvodNavigation::lbReportListClick() {
    QWidget *sheet = W.ReportList()->CurrentSheet();
    if (!sheet)
        return;
    if (sheet->objectName().toLower().contains(QLatin1String("graph"))) {
        if (W.PageControlMain->currentWidget() == sheet)
            W.Charts().lbGraphicsChange();
        else
            W.PageControlMain->setCurrentWidget(sheet); // the change draws the phones chart
        return;
    }
    W.PageControlMain->setCurrentWidget(W.tsTable);
    if (W.Tables().Tabs()->currentWidget() == sheet)
        PageControlTablesChange();
    else
        W.Tables().Tabs()->setCurrentWidget(sheet); // the change runs PageControlTablesChange
}

void TSvodNavigation::nGoToReportClick(QAction *Item) {
    const QList<QPair<QAction *, TAdvStringGrid *>> targets = {
        {nGoToReportProstoy, W.Tables().Grid(TSvodGridKind::Prostoy)},
        {nGoToReportPolniy, W.Tables().Grid(TSvodGridKind::Polniy)},
        {nGoToReportServices, W.Tables().Grid(TSvodGridKind::ServicesPhones)},
        {nGoToReportServices2, W.Tables().Grid(TSvodGridKind::ServicesPhones2)},
        {nGoToReportWeekHour, W.Tables().Grid(TSvodGridKind::WeekHour)},
        {nGoToReportShortNumbers, W.Tables().Grid(TSvodGridKind::ShortNumbers)},
        {nGoToReportMonthes, W.Tables().Grid(TSvodGridKind::ByMonth)},
        {nGoToReportLimits, W.Tables().Grid(TSvodGridKind::Limits)}};
    TAdvStringGrid *target = nullptr;
    for (const auto &[a, g] : targets)
        if (a == Item)
            target = g;
    if (!target)
        throw TxException(QStringLiteral("Не удалось определить активный отчет"),
                          {QStringLiteral("{E3A81F46-5B2C-4097-8D1E-6F0C9B7A2D38}")});
    TAdvStringGrid *from = W.Tables().ActiveGrid();
    if (target == from)
        return;
    const QString text = from ? from->Cells(1, from->Row()) : QString();
    for (const TTabGrid &t : TabGrids(W))
        if (t.Grid == target) {
            W.PageControlMain->setCurrentWidget(W.tsTable);
            W.Tables().Tabs()->setCurrentWidget(t.Tab);
        }
    int found = target->FixedRows();
    for (int r = target->FixedRows(); r < target->RowCount(); ++r)
        if (target->Cells(1, r) == text) {
            found = r;
            break;
        }
    target->SetCurrentCell(qMax(target->Col(), target->FixedCols()), found);
    ActiveASG_RowChanging(target->Row());
}

void TSvodNavigation::ActiveASG_RowChanging(int NewRow) {
    TAdvStringGrid *g = W.Tables().ActiveGrid();
    if (!g)
        return;
    QString phone, name;
    if (g != W.Tables().Grid(TSvodGridKind::OperAndReg) &&
        g != W.Tables().Grid(TSvodGridKind::ServicesSummar)) {
        phone = TfrmSvodReport::PhoneToSvodID(g->Cells(1, NewRow));
        if (phone == EmptySvodId())
            phone.clear();
        name = g->Cells(2, NewRow);
    }
    W.lblPhoneNum->setText(phone);
    W.lblAlias->setText(name);
    if (g != W.Tables().Grid(TSvodGridKind::Department)) {
        W.bnShowDetailByOnePhoneOrDep->setText(QStringLiteral("Детализация по телефону: ") + phone);
        QString hint = QStringLiteral("Детализация по телефону ") + phone;
        if (!name.isEmpty())
            hint += QStringLiteral(" (") + name + QLatin1Char(')');
        W.bnShowDetailByOnePhoneOrDep->setToolTip(hint);
        return;
    }
    const QString dep = g->Cells(1, NewRow);
    W.lblPhoneNum->setText(dep);
    W.bnShowDetailByOnePhoneOrDep->setText(
        QStringLiteral("Детализация по подразделению: ") +
        (dep.size() > 8 ? dep.left(8) + QStringLiteral("...") : dep));
    const QString hint = QStringLiteral("Детализация по подразделению: ") + dep;
    W.bnShowDetailByOnePhoneOrDep->setToolTip(hint);
    nDepPhonesDetail->setText(hint);
}

void TSvodNavigation::OpenDetail(const TSvodDetailRequest &R) {
    if (OnOpenDetail) {
        OnOpenDetail(R);
        return;
    }
    Korimo::PhoneDetailCaptionSuffix = R.Suffix;
    auto *detail = new PhoneDetail::TfrmPhoneDetail(W.Context(), nullptr);
    const Classes::Common::TSettings &settings =
        W.Context().Settings ? *W.Context().Settings : Classes::Common::TSettings::Current();
    if (settings.MDI && LoadDetails::LoadDetailsHost().AddChildWindow) {
        LoadDetails::LoadDetailsHost().AddChildWindow(detail, 3);
    } else {
        if (!settings.MDI)
            detail->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        detail->show();
    }
    if (R.Many)
        detail->ShowDetailByManyPhones(R.Title, R.Phones, R.DateBegin, R.DateEnd, R.AddNDS, R.Svod);
    else
        detail->ShowDetailByOnePhone(R.Title, R.Phone, R.DateBegin, R.DateEnd, R.AddNDS, R.Svod);
}

void TSvodNavigation::ShowDetailForCurrentRow() {
    if (W.SvodReportCreating() || !W.Tables().ActiveGrid())
        return;
    TAdvStringGrid *g = W.Tables().ActiveGrid();
    const QString phone = g->Cells(1, g->Row());
    const QString name = g->Cells(2, g->Row()).trimmed();
    const QString id = TfrmSvodReport::PhoneToSvodID(phone);
    TPhoneSvod *svod = W.PhoneSvods().GetSvodByID(id);
    if (!svod) {
        Platform::Dialogs::Warning(
            QStringLiteral("Не удалось найти сводный отчет с идентификатором \"") + id +
                QLatin1Char('"'),
            QStringLiteral("Нешататная ситуация"), &W);
        return;
    }
    TSvodDetailRequest r;
    r.Suffix = phone;
    r.Title = phone;
    if (!name.isEmpty())
        r.Title += QStringLiteral(" (") + name + QLatin1Char(')');
    r.Phone = CommonMethods::PhoneNumTo10(phone);
    r.DateBegin = W.DateBegin();
    r.DateEnd = W.DateEnd();
    r.AddNDS = W.AddNDS();
    r.Svod = svod;
    OpenDetail(r);
}

void TSvodNavigation::nDetailByAllClick() {
    if (W.SvodReportCreating() || W.PhoneSvods().Count() == 0)
        return;
    TPhoneSvod *total = W.PhoneSvods().Items(W.PhoneSvods().Count() - 1);
    TSvodDetailRequest r;
    r.Suffix = QStringLiteral("По выбранным телефонам");
    r.DateBegin = W.DateBegin();
    r.DateEnd = W.DateEnd();
    r.AddNDS = W.AddNDS();
    r.Svod = total;
    const bool noDeps = !W.Departments() || W.Departments()->isEmpty();
    const bool noPhones = !W.ByPhones() || W.ByPhones()->isEmpty();
    if (noDeps && noPhones) {
        total->PhoneNum = QStringLiteral("Все телефоны");
        r.Title = QStringLiteral("По всем телефонам");
        r.Phone = QStringLiteral("TOTAL");
    } else {
        TAdvStringGrid *g = W.Tables().Grid(TSvodGridKind::Prostoy);
        for (int row = g->FixedRows(); row < g->RowCount() - g->FixedFooters(); ++row)
            if (!g->IsHiddenRow(row))
                r.Phones << CommonMethods::PhoneNumTo10(g->Cells(1, row).trimmed());
        total->PhoneNum = QStringLiteral("Выбранные телефоны");
        r.Title = QStringLiteral("По выбранным телефонам");
        r.Many = true;
    }
    OpenDetail(r);
}

void TSvodNavigation::ShowDepartmentDetail() {
    if (W.SvodReportCreating())
        return;
    TAdvStringGrid *g = W.Tables().Grid(TSvodGridKind::Department);
    const QString dep = g->Cells(1, g->Row());
    if (dep.trimmed().isEmpty() || dep == TSvodTotals::NoDepartment()) {
        Platform::Dialogs::Information(
            QStringLiteral("По телефонам не входящим ни в одно подразделение детализацию "
                           "построить (пока) нельзя"),
            QStringLiteral("Детализация по подразделениям"), &W);
        return;
    }
    QStringList phones =
        Storage::SvodDepartmentEmployeeKeys(W.Context().DM->ADOConnectionReestr, dep);
    TPhoneSvod *svod = W.DepSvods().GetSvodByID(TSvodTotals::DepartmentToSvodID(dep));
    // Without an employee phone the list would mean all phones: nothing opens.
    if (!svod || phones.isEmpty())
        return;
    if (phones.size() == 1)
        phones << QString();
    TSvodDetailRequest r;
    r.Suffix = dep;
    r.Title = dep;
    r.Many = true;
    r.Phones = phones;
    r.DateBegin = W.DateBegin();
    r.DateEnd = W.DateEnd();
    r.AddNDS = W.AddNDS();
    r.Svod = svod;
    OpenDetail(r);
}

void TSvodNavigation::Popup(QMenu *Menu) {
    if (OnPopup)
        OnPopup(Menu);
    else
        Menu->popup(QCursor::pos());
}

void TSvodNavigation::ActiveASG_RightClickCell(TAdvStringGrid *Grid, int Col, int Row) {
    ToggleSortColumn(*Grid, Col, Row);
    if (Row <= 0)
        return;
    if (Col == 0) {
        if (auto *del = W.findChild<QAction *>(QStringLiteral("nDelCheckedPhones")))
            if (auto *exp = W.findChild<QWidget *>(QStringLiteral("bnExportCheckedDetails")))
                del->setEnabled(exp->isEnabled());
        Popup(ppmCheckPhones);
        return;
    }
    TAdvStringGrid *g = W.Tables().ActiveGrid() ? W.Tables().ActiveGrid() : Grid;
    const QString phone = g->Cells(1, g->Row()).trimmed();
    nAddOrGoToSotrud->setVisible(false);
    nCopyMenu->clear();
    QStringList copies;
    for (const QString &t : {Grid->Cells(1, Row), Grid->Cells(2, Row)})
        if (!t.isEmpty())
            copies << t;
    const QString cell = Grid->Cells(Col, Row);
    if (!cell.isEmpty())
        copies << QStringLiteral("-") << cell;
    for (const QString &t : copies) {
        if (t == QLatin1String("-")) {
            nCopyMenu->addSeparator();
            continue;
        }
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
        const int n = Storage::ReestrPhoneNumCount(W.Context().DM->ADOConnectionReestr, phone);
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

void TSvodNavigation::ASG_DEPARTMENTRightClickCell(int Col, int Row) {
    ToggleSortColumn(*W.Tables().Grid(TSvodGridKind::Department), Col, Row);
    if (Row >= 2)
        Popup(ppmDepReport);
}

void TSvodNavigation::ToggleSortColumn(TAdvStringGrid &Grid, int Col, int Row) {
    if (Row != 0 || Col < 0)
        return;
    Grid.ToggleSortIndex(Col);
    if (&Grid == W.Tables().Grid(TSvodGridKind::ShortNumbers) ||
        &Grid == W.Tables().Grid(TSvodGridKind::ServicesPhones2))
        TSvodPresentation::AfterSort(Grid, Grid.SortIndexes().first().Column);
}

void TSvodNavigation::SortActive(bool Descending) {
    TAdvStringGrid *g = W.Tables().ActiveGrid();
    if (!g)
        return;
    const auto dir =
        Descending ? Platform::TSortDirection::sdDescending : Platform::TSortDirection::sdAscending;
    const int col = qMax(0, g->Col());
    g->SortByColumn(col, dir);
    g->SortIndexes() = {{col, dir}};
    if (g == W.Tables().Grid(TSvodGridKind::ShortNumbers) ||
        g == W.Tables().Grid(TSvodGridKind::ServicesPhones2))
        TSvodPresentation::AfterSort(*g, col);
}

namespace {

void Colour(QLineEdit *box, const QColor &c) {
    QPalette p = box->palette();
    p.setColor(QPalette::Base, c);
    box->setPalette(p);
}

} // namespace

void TSvodNavigation::FindChange(QLineEdit *Box) {
    const QColor window = QApplication::palette().color(QPalette::Base);
    TAdvStringGrid *g = W.Tables().ActiveGrid();
    if (Box->text().isEmpty() || !g) {
        Colour(Box, window);
        return;
    }
    Platform::TFindParams p;
    p.IncludeFixed = true;
    p.Wrap = true;
    p.AutoGoto = true;
    const QPoint hit = g->FindFirst(Box->text(), p);
    Colour(Box, hit.x() >= 0 ? window : FindMissColor());
}

void TSvodNavigation::FindNext(QLineEdit *Box) {
    const QColor window = QApplication::palette().color(QPalette::Base);
    TAdvStringGrid *g = W.Tables().ActiveGrid();
    if (Box->text().isEmpty() || !g) {
        Colour(Box, window);
        return;
    }
    QPoint hit = g->FindNext();
    if (hit.x() < 0) {
        Platform::TFindParams p;
        p.IncludeFixed = true;
        hit = g->FindFirst(Box->text(), p);
    }
    Colour(Box, hit.x() >= 0 ? window : FindMissColor());
}

} // namespace Korimo::Forms::SvodReport
