/*
 * Turns a growing list of bars into a Qt Charts widget, and into images and image files on
 * request. Additions only mark the chart out of date and queue one rebuild, while clearing or
 * recolouring rebuilds at once. A rebuild throws away the bar sets and derives them, the
 * categories and the value range again from the stored bars, so those bars are the sole source of
 * what is drawn. Taking an image first brings the chart up to date, and saving to a file goes
 * through that same image.
 */
#include "platform/chart/barchart.h"

#include "platform/rtl/exception.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QHash>
#include <QImageWriter>
#include <QPainter>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <vector>

namespace Platform {

namespace {

struct TBar {
    double Value = 0;
    QString Label;
    QColor Color; // invalid: the series' colour
};

// Category labels must be unique on a category axis; a repeated label gets zero-width spaces
// appended, which draw nothing, so that every bar keeps a category of its own.
QStringList UniqueCategories(const std::vector<TBar> &bars) {
    QStringList out;
    out.reserve(qsizetype(bars.size()));
    QHash<QString, int> seen;
    for (const TBar &bar : bars) {
        // A category must be a valid string for Qt Charts, so a null label becomes an empty one
        // and its bar still gets a place on the axis.
        QString label = bar.Label.isNull() ? QStringLiteral("") : bar.Label;
        // Counted under the label as given, before anything is appended: three bars labelled "a"
        // become "a", "a" with one zero-width space and "a" with two.
        int &times = seen[label];
        if (times > 0)
            label += QString(times, QChar(0x200B));
        ++times;
        out << label;
    }
    return out;
}

} // namespace

// The bars are kept here and handed to the chart in one pass (deferred until the event loop
// runs or an image is taken), so that filling thousands of bars stays linear. Bars of one
// colour share a bar set of a stacked series: at each category only one set holds a value and
// the others hold 0, which Qt Charts neither draws nor labels.
struct TBarChart::TImpl {
    QChartView *View = nullptr;
    QChart *Chart = nullptr;
    QStackedBarSeries *Series = nullptr;
    QBarCategoryAxis *AxisX = nullptr;
    QValueAxis *AxisY = nullptr;
    std::vector<TBar> Bars;
    QColor SeriesColor = QColor(0x20, 0x9f, 0xdf);
    QString SeriesTitle;
    // Dirty says that Bars holds something the chart doesn't show yet. Scheduled says that a
    // queued rebuild is still waiting in the event loop. They are separate because an image taken
    // in between clears Dirty while the queued call is still to come.
    bool Dirty = false;
    bool Scheduled = false;

    // The series' colour is looked up here and not stored in the bar, so changing it later
    // recolours the bars that have no colour of their own.
    QColor ColorOf(const TBar &bar) const { return bar.Color.isValid() ? bar.Color : SeriesColor; }

    // Groups the bars by drawn colour and gives each colour a full row of values, one per bar.
    // Bars 5 red, 7 blue, 3 red give the rows 5, 0, 3 and 0, 7, 0. The position in a row is the
    // bar's index, which must match the order of the categories set below. Time and memory grow
    // with bars times distinct colours.
    void Rebuild() {
        Dirty = false;
        Series->clear();

        std::vector<QColor> colors;
        std::vector<QList<qreal>> values;
        const qsizetype n = qsizetype(Bars.size());
        for (qsizetype i = 0; i < n; ++i) {
            const QColor color = ColorOf(Bars[size_t(i)]);
            auto it = std::find(colors.begin(), colors.end(), color);
            size_t set = size_t(it - colors.begin());
            if (it == colors.end()) {
                colors.push_back(color);
                // A new colour starts with zeros for all n bars, so colors and values stay the
                // same length and share one index.
                values.emplace_back(n, 0.0);
            }
            values[set][i] = Bars[size_t(i)].Value;
        }

        QList<QBarSet *> sets;
        for (size_t s = 0; s < colors.size(); ++s) {
            auto *set = new QBarSet(SeriesTitle);
            set->append(values[s]);
            set->setColor(colors[s]);
            set->setBorderColor(colors[s].darker(160));
            set->setLabelColor(Qt::black);
            sets << set;
        }
        // The series takes ownership of the sets here, and its clear() at the start of the next
        // rebuild deletes them.
        Series->append(sets);

        AxisX->setCategories(UniqueCategories(Bars));

        double lo = 0, hi = 0;
        for (const TBar &bar : Bars) {
            lo = std::min(lo, bar.Value);
            hi = std::max(hi, bar.Value);
        }
        // Both limits start at 0, so the axis includes zero and this holds only when no bar
        // differs from 0, or there are none. The range then becomes 0 to 1.08 instead of having no
        // height. With a highest bar of 100 and none below zero, the top is 108 before rounding to
        // nice numbers.
        if (hi <= lo)
            hi = lo + 1;
        // Room above the highest bar for its mark.
        AxisY->setRange(lo, hi + (hi - lo) * 0.08);
        AxisY->applyNiceNumbers();
    }

    void EnsureBuilt() {
        if (Dirty)
            Rebuild();
    }
};

TBarChart::TBarChart(QWidget *parent) : QWidget(parent), d(std::make_unique<TImpl>()) {
    d->Chart = new QChart();
    d->Chart->legend()->hide();
    d->Chart->setAnimationOptions(QChart::NoAnimation);
    d->Chart->setBackgroundRoundness(0);
    d->Chart->setDropShadowEnabled(false);
    QFont titleFont = d->Chart->titleFont();
    titleFont.setBold(true);
    d->Chart->setTitleFont(titleFont);

    d->Series = new QStackedBarSeries();
    d->Series->setBarWidth(0.7);
    d->Series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    d->Series->setLabelsVisible(true);
    d->Chart->addSeries(d->Series);

    d->AxisX = new QBarCategoryAxis();
    d->AxisY = new QValueAxis();
    d->AxisY->setLabelFormat(QStringLiteral("%g"));
    d->Chart->addAxis(d->AxisX, Qt::AlignBottom);
    d->Chart->addAxis(d->AxisY, Qt::AlignLeft);
    // Both the series and the axes must already belong to the chart before they can be attached to
    // each other.
    d->Series->attachAxis(d->AxisX);
    d->Series->attachAxis(d->AxisY);

    d->View = new QChartView(d->Chart, this);
    d->View->setRenderHint(QPainter::Antialiasing);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->View);

    d->Rebuild();
}

TBarChart::~TBarChart() = default;

QString TBarChart::Title() const {
    return d->Chart->title();
}
void TBarChart::SetTitle(const QString &title) {
    d->Chart->setTitle(title);
}
QString TBarChart::LeftAxisTitle() const {
    return d->AxisY->titleText();
}
void TBarChart::SetLeftAxisTitle(const QString &title) {
    d->AxisY->setTitleText(title);
}
QString TBarChart::BottomAxisTitle() const {
    return d->AxisX->titleText();
}
void TBarChart::SetBottomAxisTitle(const QString &title) {
    d->AxisX->setTitleText(title);
}
int TBarChart::BottomLabelsAngle() const {
    // Qt counts label angles clockwise, so the sign is turned here and in the setter: 90 is stored
    // as -90 and read back as 90.
    return -d->AxisX->labelsAngle();
}
void TBarChart::SetBottomLabelsAngle(int degrees) {
    d->AxisX->setLabelsAngle(-degrees);
}

QString TBarChart::SeriesTitle() const {
    return d->SeriesTitle;
}
void TBarChart::SetSeriesTitle(const QString &title) {
    d->SeriesTitle = title;
    d->Series->setName(title);
    // Renames the existing sets in place, which saves a rebuild; later rebuilds take the title
    // from d->SeriesTitle.
    for (QBarSet *set : d->Series->barSets())
        set->setLabel(title);
}

QColor TBarChart::SeriesColor() const {
    return d->SeriesColor;
}
void TBarChart::SetSeriesColor(const QColor &color) {
    d->SeriesColor = color;
    d->Rebuild();
}

bool TBarChart::MarksVisible() const {
    return d->Series->isLabelsVisible();
}
void TBarChart::SetMarksVisible(bool visible) {
    d->Series->setLabelsVisible(visible);
}

void TBarChart::Clear() {
    d->Bars.clear();
    d->Rebuild();
}

int TBarChart::Add(double value, const QString &label, const QColor &color) {
    d->Bars.push_back({value, label, color});
    d->Dirty = true;
    // A thousand additions in a row post a single call. The widget is the context object, so Qt
    // drops the call if the widget is destroyed first. If an image or a recolouring has already
    // rebuilt the chart, the call finds Dirty false and does nothing.
    if (!d->Scheduled) {
        d->Scheduled = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                d->Scheduled = false;
                d->EnsureBuilt();
            },
            Qt::QueuedConnection);
    }
    return int(d->Bars.size()) - 1;
}

int TBarChart::Count() const {
    return int(d->Bars.size());
}
double TBarChart::Value(int index) const {
    // at() throws std::out_of_range for a bad index; a negative one turns into a huge unsigned
    // value and is caught the same way.
    return d->Bars.at(size_t(index)).Value;
}
QString TBarChart::Label(int index) const {
    return d->Bars.at(size_t(index)).Label;
}
QColor TBarChart::BarColor(int index) const {
    return d->ColorOf(d->Bars.at(size_t(index)));
}

void TBarChart::SetBarColor(int index, const QColor &color) {
    // An invalid colour puts the bar back to the series' colour.
    d->Bars.at(size_t(index)).Color = color;
    d->Rebuild();
}

QImage TBarChart::ToImage(const QSize &size) const {
    d->EnsureBuilt();
    const QSize target = size.isEmpty() ? this->size() : size;
    QImage image(target, QImage::Format_RGB32);
    image.fill(Qt::white);

    // Lay the chart out at the target size, draw it, and give it back its own size.
    const QSizeF old = d->Chart->size();
    // The widget's own chart is resized for the drawing, so layout requests are delivered at once,
    // here and after the size is restored, instead of waiting for the event loop. Otherwise the
    // image could show the layout of the old size.
    d->Chart->resize(target);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        d->Chart->scene()->render(&painter, QRectF(QPointF(0, 0), QSizeF(target)),
                                  QRectF(d->Chart->pos(), QSizeF(target)));
    }
    d->Chart->resize(old);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return image;
}

void TBarChart::SaveToFile(const QString &fileName, const QSize &size) const {
    const QImage image = ToImage(size);
    // "Chart.PNG" gives "png". A missing or unsupported extension gives BMP data, but the file
    // name is kept as it was passed.
    QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        format = "bmp";
    QImageWriter writer(fileName, format);
    if (!writer.write(image))
        throw Rtl::EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2")
                .arg(QDir::toNativeSeparators(fileName), writer.errorString()));
}

} // namespace Platform
