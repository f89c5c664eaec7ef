#pragma once

// A layout that places its widgets in a row and starts a new row where the next one does not
// fit, so a bar of buttons never asks for more width than its widest button.

#include <QLayout>
#include <QList>

namespace Korimo::Classes::Common {

class TFlowLayout : public QLayout {
public:
    explicit TFlowLayout(QWidget *Parent = nullptr, int Spacing = 6);
    ~TFlowLayout() override;

    void addItem(QLayoutItem *Item) override;
    // Puts Widget at Index (counted among the layout's items), or last.
    void insertWidget(int Index, QWidget *Widget);
    int count() const override;
    QLayoutItem *itemAt(int Index) const override;
    QLayoutItem *takeAt(int Index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int Width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &Rect) override;

private:
    // Places the items in Rect (only measures unless Apply); answers the height used.
    int Arrange(const QRect &Rect, bool Apply) const;

    QList<QLayoutItem *> FItems;
};

} // namespace Korimo::Classes::Common
