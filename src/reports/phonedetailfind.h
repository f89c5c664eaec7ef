#pragma once

// The search box of the call-detail window: a text and "Найти" over the grid of the shown
// page. The text turns red while the grid does not hold it.

#include <QObject>

class QHBoxLayout;
class QLineEdit;
class QToolButton;
class QWidget;

namespace Platform {
class TAdvStringGrid;
}

namespace Korimo::Forms::PhoneDetail {

class TPhoneDetailFind : public QObject {
    Q_OBJECT
public:
    // Builds the box on Parent at the end of Tools.
    TPhoneDetailFind(QWidget &Parent, QHBoxLayout &Tools);

    QLineEdit *edFind() const { return FText; }
    QToolButton *bnFind() const { return FFind; }

    // The grid searched; null for a page without one.
    void SetTarget(Platform::TAdvStringGrid *Grid) { FTarget = Grid; }
    Platform::TAdvStringGrid *Target() const { return FTarget; }
    void SetVisible(bool Visible);

    // A changed text is looked for from the top, the box red when it is not found.
    void edFindChange();
    // The next cell holding the text, from the top again past the last one.
    void bnFindClick();

private:
    void ShowFound(bool Found);

    QWidget &FParent;
    QLineEdit *FText = nullptr;
    QToolButton *FFind = nullptr;
    Platform::TAdvStringGrid *FTarget = nullptr;
};

} // namespace Korimo::Forms::PhoneDetail
