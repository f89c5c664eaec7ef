#pragma once

// The search box of the call-detail window: a text and "Найти" over the grid of the shown
// page, which the page searches. The text turns red while the grid does not hold it.

#include <QObject>

class QHBoxLayout;
class QLineEdit;
class QToolButton;
class QWidget;

namespace Korimo::Forms::PhoneDetail {

class TPhoneDetailGridPage;

class TPhoneDetailFind : public QObject {
    Q_OBJECT
public:
    // Builds the box on Parent at the end of Tools.
    TPhoneDetailFind(QWidget &Parent, QHBoxLayout &Tools);

    QLineEdit *edFind() const { return FText; }
    QToolButton *bnFind() const { return FFind; }

    // The page searched; null for a page without a grid.
    void SetTarget(TPhoneDetailGridPage *Page) { FTarget = Page; }
    TPhoneDetailGridPage *Target() const { return FTarget; }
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
    TPhoneDetailGridPage *FTarget = nullptr;
};

} // namespace Korimo::Forms::PhoneDetail
