/*
 * Builds the two chart sheets and turns clicks on their controls into new charts. The constructor
 * makes the widgets, places them in sheets, adds those to the host's tabs, connects the signals
 * and finally applies the default settings. A rebuild collects its input afresh from the table
 * pages and the report model, takes the switches from the button states and hands everything to
 * TSvodCharts, which does the drawing. The page keeps no separate copy of the settings, so loading
 * and saving work on the buttons directly.
 */
#include "reports/svodchartpages.h"

#include "core/txexception.h"
#include "forms/flowlayout.h"
#include "platform/chart/barchart.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ini/memini.h"
#include "reports/svodcharts.h"
#include "reports/svodreportmodel.h"
#include "reports/svodtablepages.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace Korimo::Forms::SvodReport {

using Classes::Exceptions::TxException;

namespace {

const QString SvodSection = QStringLiteral("SvodReport");

QToolButton *SpeedButton(QWidget *parent, const QString &name, const QString &text) {
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setCheckable(true);
    return b;
}

// Qt does not support exceptions leaving a slot, so the lambdas connected below run their work
// through here, and a std::exception ends in the application's handler with the page as sender.
// Other exception types still pass.
template <class F> void Guard(QObject *sender, F &&f) {
    try {
        f();
    } catch (const std::exception &e) {
        TxException::ApplicationException(sender, e);
    }
}

// A sheet: a bar of buttons that wraps as the window narrows, under it Side and the chart.
QWidget *ChartSheet(QTabWidget *host, const QString &name, QList<QWidget *> buttons, QWidget *side,
                    Platform::TBarChart *chart) {
    auto *sheet = new QWidget(host);
    sheet->setObjectName(name);
    auto *l = new QVBoxLayout(sheet);
    auto *barHost = new QWidget(sheet);
    auto *bar = new Classes::Common::TFlowLayout(barHost);
    for (QWidget *b : buttons)
        bar->addWidget(b);
    l->addWidget(barHost);
    auto *row = new QHBoxLayout();
    if (side)
        row->addWidget(side);
    row->addWidget(chart, 1);
    l->addLayout(row, 1);
    return sheet;
}

} // namespace

TSvodChartPages::TSvodChartPages(TSvodReport &Report, const TSvodTablePages &Tables,
                                 QTabWidget *Host, QWidget *Owner)
    : QObject(Owner), FReport(Report), FTables(Tables), FOwner(Owner) {
    const QString marks = QStringLiteral("Показывать значения на графике");
    const QString hideZero = QStringLiteral("Скрыть нулевые значения");
    const QString save = QStringLiteral("Сохранить график в файл");
    bnShowMarks = SpeedButton(Host, QStringLiteral("bnShowMarks"), marks);
    bnPhoneOrAlias = SpeedButton(Host, QStringLiteral("bnPhoneOrAlias"),
                                 QStringLiteral("Подписи столбцов: телефоны/фамилии"));
    bnHideZeroByPhones = SpeedButton(Host, QStringLiteral("bnHideZeroByPhones"), hideZero);
    bnHideZeroByDays = SpeedButton(Host, QStringLiteral("bnHideZeroByDays"), hideZero);
    bnShowMarksByDays = SpeedButton(Host, QStringLiteral("bnShowMarksByDays"), marks);
    bnSaveGfaf = new QPushButton(save, Host);
    bnSaveGfaf->setObjectName(QStringLiteral("bnSaveGfaf"));
    bnSaveGraphByDays = new QPushButton(save, Host);
    bnSaveGraphByDays->setObjectName(QStringLiteral("bnSaveGraphByDays"));

    lbGraphics = new QListWidget(Host);
    lbGraphics->setObjectName(QStringLiteral("lbGraphics"));
    lbGraphics->setFixedWidth(220);
    for (const QString &item : TSvodCharts::MeasureListItems()) {
        // Empty texts are the separators between measure groups; a size hint six pixels high makes
        // them narrow gaps rather than full rows.
        auto *it = new QListWidgetItem(item, lbGraphics);
        if (item.isEmpty())
            it->setSizeHint(QSize(10, 6));
    }
    lbGraphics->setCurrentRow(0);
    ChartByPhones = new Platform::TBarChart(Host);
    ChartByPhones->setObjectName(QStringLiteral("ChartByPhones"));
    ChartByPhones->SetLeftAxisTitle(TSvodCharts::PhonesAxisTitle());
    ChartByPhones->SetBottomLabelsAngle(90);
    ChartByDays = new Platform::TBarChart(Host);
    ChartByDays->setObjectName(QStringLiteral("ChartByDays"));
    ChartByDays->SetLeftAxisTitle(TSvodCharts::DaysAxisTitle());
    ChartByDays->SetBottomLabelsAngle(90);

    FPhonesSheet = ChartSheet(Host, QStringLiteral("tsGraphByPhones"),
                              {bnShowMarks, bnPhoneOrAlias, bnHideZeroByPhones, bnSaveGfaf},
                              lbGraphics, ChartByPhones);
    Host->addTab(FPhonesSheet, QStringLiteral("График: Расход по телефонам"));
    FDaysSheet =
        ChartSheet(Host, QStringLiteral("tsGraphByDays"),
                   {bnHideZeroByDays, bnShowMarksByDays, bnSaveGraphByDays}, nullptr, ChartByDays);
    Host->addTab(FDaysSheet, QStringLiteral("График: Суммарный расход по дням"));

    // The marks switches use toggled, so a change made by LoadSettings reaches the chart too. The
    // rebuilding buttons below use clicked, which setChecked does not emit, so loading settings
    // never rebuilds a chart.
    connect(bnShowMarks, &QToolButton::toggled, ChartByPhones,
            &Platform::TBarChart::SetMarksVisible);
    connect(bnShowMarksByDays, &QToolButton::toggled, ChartByDays,
            &Platform::TBarChart::SetMarksVisible);
    connect(bnSaveGfaf, &QPushButton::clicked, this,
            [this] { Guard(this, [&] { SaveChart(ChartByPhones); }); });
    connect(bnSaveGraphByDays, &QPushButton::clicked, this,
            [this] { Guard(this, [&] { SaveChart(ChartByDays); }); });
    connect(lbGraphics, &QListWidget::itemClicked, this,
            [this] { Guard(this, [&] { lbGraphicsChange(); }); });
    connect(bnPhoneOrAlias, &QToolButton::clicked, this,
            [this] { Guard(this, [&] { CreateChartByPhones(); }); });
    connect(bnHideZeroByPhones, &QToolButton::clicked, this,
            [this] { Guard(this, [&] { CreateChartByPhones(); }); });
    connect(bnHideZeroByDays, &QToolButton::clicked, this,
            [this] { Guard(this, [&] { CreateChartByDays(); }); });
    // The buttons and charts start with the defaults of the settings.
    LoadSettings(nullptr);
}

TSvodChartPages::~TSvodChartPages() = default;

// Without Ini each switch gets its default: marks and phone labels on, hiding of zeros off. The
// bars are not rebuilt here, so new label and zero settings show at the next chart creation.
void TSvodChartPages::LoadSettings(Platform::TMemIniFile *Ini) {
    const auto readBool = [&](const QString &section, const QString &key, bool def) {
        return Ini ? Ini->ReadBool(section, key, def) : def;
    };
    bnShowMarks->setChecked(
        readBool(QStringLiteral("Phone Detail"), QStringLiteral("ShowMarks"), true));
    bnPhoneOrAlias->setChecked(readBool(SvodSection, QStringLiteral("GraphByPhones_Phones"), true));
    bnHideZeroByPhones->setChecked(
        readBool(SvodSection, QStringLiteral("HideZeroByPhones"), false));
    bnHideZeroByDays->setChecked(readBool(SvodSection, QStringLiteral("HideZeroByDays"), false));
    // The day chart's marks have no key of their own and start out equal to the phone chart's.
    bnShowMarksByDays->setChecked(bnShowMarks->isChecked());
    // The toggled signal fires only when a state really changes. A button that already had the
    // loaded state would stay silent, so both charts are set explicitly.
    ChartByPhones->SetMarksVisible(bnShowMarks->isChecked());
    ChartByDays->SetMarksVisible(bnShowMarksByDays->isChecked());
}

// Writes the same sections and keys that LoadSettings reads; the two must change together.
// bnShowMarksByDays is left out, so a separate choice for the day chart lasts until the next load.
void TSvodChartPages::SaveSettings(Platform::TMemIniFile *Ini) const {
    if (!Ini)
        return;
    Ini->WriteBool(QStringLiteral("Phone Detail"), QStringLiteral("ShowMarks"),
                   bnShowMarks->isChecked());
    Ini->WriteBool(SvodSection, QStringLiteral("GraphByPhones_Phones"),
                   bnPhoneOrAlias->isChecked());
    Ini->WriteBool(SvodSection, QStringLiteral("HideZeroByPhones"),
                   bnHideZeroByPhones->isChecked());
    Ini->WriteBool(SvodSection, QStringLiteral("HideZeroByDays"), bnHideZeroByDays->isChecked());
}

void TSvodChartPages::lbGraphicsChange() {
    int row = lbGraphics->currentRow();
    // With four measures in the first group, rows 0 to 3 are measures and row 4 is a separator: a
    // click on row 4 selects row 5, the next group's first measure. The bounds check keeps a
    // separator in last place from stepping past the end.
    if (row >= 0 && lbGraphics->item(row)->text().isEmpty() && row + 1 < lbGraphics->count()) {
        const QSignalBlocker block(lbGraphics);
        lbGraphics->setCurrentRow(row + 1);
    }
    CreateChartByPhones();
}

void TSvodChartPages::CreateChartByPhones() {
    QListWidgetItem *item = lbGraphics->currentItem();
    // The phones are read from the simple report at each call, so a later sort or filter there
    // shows only after another call. With no current item an empty text is passed, which leaves
    // the chart untouched.
    TSvodCharts::CreateChartByPhones(*ChartByPhones, item ? item->text() : QString(),
                                     FTables.ShownCells(TSvodGridKind::Prostoy, 1),
                                     FReport.PhoneSvods(), bnPhoneOrAlias->isChecked(),
                                     bnHideZeroByPhones->isChecked());
}

void TSvodChartPages::CreateChartByDays() {
    if (!FReport.HasStore())
        return;
    TSvodCharts::FillChartByDays(*ChartByDays, FReport.DayCosts(), bnHideZeroByDays->isChecked());
}

void TSvodChartPages::SaveChart(Platform::TBarChart *Chart) {
    Platform::FileRequest r;
    r.parent = FOwner;
    r.filter = QStringLiteral("*.bmp|*.bmp");
    r.defaultExt = QStringLiteral("*.bmp");
    const std::optional<QString> file = Platform::Dialogs::SaveFile(r);
    // No value and an empty name both count as no file chosen. A failure while writing is not
    // handled here and reaches Guard, through which both save buttons come.
    if (!file || file->isEmpty())
        return;
    Chart->SaveToFile(*file);
}

} // namespace Korimo::Forms::SvodReport
