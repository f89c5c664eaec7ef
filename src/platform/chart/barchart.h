#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

namespace Platform {

// A bar chart of one series: each bar has a value, a category label and a colour of its own;
// the value marks (labels above the bars) can be shown or hidden. No legend.
class TBarChart : public QWidget {
    Q_OBJECT
public:
    explicit TBarChart(QWidget *parent = nullptr);
    ~TBarChart() override;

    QString Title() const;
    void SetTitle(const QString &title);
    QString LeftAxisTitle() const;
    void SetLeftAxisTitle(const QString &title);
    QString BottomAxisTitle() const;
    void SetBottomAxisTitle(const QString &title);
    // Angle of the category labels in degrees, counter-clockwise (90 reads bottom to top).
    int BottomLabelsAngle() const;
    void SetBottomLabelsAngle(int degrees);

    // The series' name and its own colour, which bars added without a colour take.
    QString SeriesTitle() const;
    void SetSeriesTitle(const QString &title);
    QColor SeriesColor() const;
    void SetSeriesColor(const QColor &color);

    bool MarksVisible() const;
    void SetMarksVisible(bool visible);

    // Removes every bar.
    void Clear();
    // Appends a bar and returns its index; an invalid colour means the series' colour. Labels
    // need not be unique. A bar of value 0 draws nothing and shows no mark.
    int Add(double value, const QString &label, const QColor &color = QColor());
    int Count() const;
    double Value(int index) const;
    QString Label(int index) const;
    // The colour the bar is drawn in (the series' colour for a bar added without one).
    QColor BarColor(int index) const;
    void SetBarColor(int index, const QColor &color);

    // The chart drawn into an image of the given size; an empty size means the widget's size.
    QImage ToImage(const QSize &size = QSize()) const;
    // Saves ToImage(size) under fileName in the format its extension names when Qt writes that
    // format, else as a bitmap (BMP). Throws Rtl::EFCreateError when the file cannot be written.
    void SaveToFile(const QString &fileName, const QSize &size = QSize()) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};

} // namespace Platform
