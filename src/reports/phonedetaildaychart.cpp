#include "reports/phonedetaildaychart.h"

#include "core/txexception.h"
#include "forms/gridcells.h"
#include "platform/chart/barchart.h"
#include "platform/dialogs/dialogs.h"
#include "platform/grid/advstringgrid.h"
#include "platform/grid/cellvalue.h"
#include "platform/grid/gridfilter.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace Korimo::Forms::PhoneDetail {

using Classes::Common::GridCells;
using Korimo::Classes::Exceptions::TxException;

namespace {

// The measures of the chart and the column of the by-day-and-direction grid each reads.
const QList<QPair<const char *, int>> &Measures() {
    static const QList<QPair<const char *, int>> m = {
        {"Затраты всего", 18},   {"Затраты исх.", 16},   {"Затраты вх.", 17},   {"", -1},
        {"Количество всего", 5}, {"Количество исх.", 3}, {"Количество вх.", 4}, {"", -1},
        {"Минут всего", 9},      {"Минут исх.", 6},      {"Минут вх.", 8},      {"", -1},
        {"Килобайт всего", 12},  {"Килобайт исх.", 10},  {"Килобайт вх.", 11},  {"", -1},
        {"SMS всего", 15},       {"SMS исх.", 13},       {"SMS вх.", 14}};
    return m;
}

} // namespace

TPhoneDetailDayChart::TPhoneDetailDayChart(QWidget &Sheet, const Platform::TAdvStringGrid &Days)
    : QObject(&Sheet), FSheet(Sheet), FDays(Days) {
    auto *layout = new QVBoxLayout(&Sheet);
    FMeasures = new QListWidget(&Sheet);
    FMeasures->setObjectName(QStringLiteral("lbGraphics"));
    for (const auto &m : Measures())
        FMeasures->addItem(QString::fromUtf8(m.first));
    FMeasures->setFixedWidth(150);
    auto *row = new QHBoxLayout;
    row->addWidget(FMeasures);
    auto *right = new QVBoxLayout;
    FSave = new QToolButton(&Sheet);
    FSave->setObjectName(QStringLiteral("bnSaveGfaf"));
    FSave->setText(QStringLiteral("Сохранить график в файл"));
    FSave->setToolTip(QStringLiteral("Сохранить график в файл"));
    right->addWidget(FSave, 0, Qt::AlignLeft);
    FChart = new Platform::TBarChart(&Sheet);
    FChart->setObjectName(QStringLiteral("ByDayChart"));
    FChart->SetTitle(QStringLiteral("График расхода по дням"));
    FChart->SetSeriesTitle(QStringLiteral("Общий график"));
    FChart->SetMarksVisible(true);
    FChart->SetBottomLabelsAngle(90);
    right->addWidget(FChart, 1);
    row->addLayout(right, 1);
    layout->addLayout(row);

    connect(FMeasures, &QListWidget::currentRowChanged, this, [this] { lbGraphicsChange(); });
    connect(FSave, &QToolButton::clicked, this, [this] { bnSaveGfafClick(); });
}

void TPhoneDetailDayChart::SetShowMarks(bool Show) {
    FShowMarks = Show;
    FChart->SetMarksVisible(Show);
}

void TPhoneDetailDayChart::SetHideZero(bool Hide) {
    FHideZero = Hide;
    Fill();
}

void TPhoneDetailDayChart::SelectFirstMeasure() {
    FMeasures->setCurrentRow(0);
}

void TPhoneDetailDayChart::Fill() {
    try {
        const QListWidgetItem *item = FMeasures->currentItem();
        const QString text = item ? item->text().trimmed() : QString();
        if (text.isEmpty())
            return;
        int col = -1;
        for (const auto &m : Measures())
            if (text == QString::fromUtf8(m.first))
                col = m.second;
        if (col < 0)
            throw TxException(QStringLiteral("Не удалось выбрать график: ") + text,
                              {QStringLiteral("{B87E9D55-0DE2-4687-9E12-59DB4FB8588C}")});
        FChart->SetMarksVisible(FShowMarks);
        FChart->Clear();
        const Platform::TAdvStringGrid &g = FDays;
        for (int r = g.FixedRows(); r < g.RowCount() - 1; ++r) {
            const QString day = g.Cells(2, r);
            const bool weekend = day == QStringLiteral("сб") || day == QStringLiteral("вс");
            const QColor color = weekend ? QColor(Qt::red) : QColor(Qt::blue);
            const QString cell = g.Cells(col, r);
            double value = 0;
            if (cell.contains(QLatin1Char(':'))) {
                const quint32 secs = GridCells::CellToSec(cell);
                if (FHideZero && secs == 0)
                    continue;
                value = double(secs / 60);
            } else {
                // The value object behind the cell, else its text (thousands separators read).
                long double v = 0;
                const Platform::TCellObject *o = g.Objects(col, r);
                if (!(o && o->SortValue(v)) && !cell.trimmed().isEmpty() &&
                    !Platform::TGridCondition::ReadNumber(cell, v))
                    throw TxException(QStringLiteral("Не число: ") + cell,
                                      {QStringLiteral("{5D2A7C41-9E3B-4F68-A1C0-7B8E2D4F6A93}")});
                value = std::round(double(v) * 10000.0) / 10000.0;
                if (FHideZero && value == 0)
                    continue;
            }
            FChart->Add(value, g.Cells(1, r), color);
        }
        FChart->SetTitle(text);
    } catch (const std::exception &e) {
        throw TxException(QString(), {QStringLiteral("{0887CB91-70FA-4339-B236-20BF59405E6A}")},
                          &e);
    }
}

void TPhoneDetailDayChart::lbGraphicsChange() {
    const int row = FMeasures->currentRow();
    if (row >= 0 && FMeasures->item(row)->text().isEmpty() && row + 1 < FMeasures->count()) {
        const QSignalBlocker block(FMeasures);
        FMeasures->setCurrentRow(row + 1);
    }
    Fill();
}

void TPhoneDetailDayChart::bnSaveGfafClick() {
    Platform::FileRequest r;
    r.parent = &FSheet;
    r.filter = QStringLiteral("*.bmp|*.bmp");
    r.defaultExt = QStringLiteral("*.bmp");
    const std::optional<QString> name = Platform::Dialogs::SaveFile(r);
    if (name && !name->isEmpty())
        FChart->SaveToFile(*name);
}

} // namespace Korimo::Forms::PhoneDetail
