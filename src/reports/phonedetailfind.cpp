/*
 * Runs the search box over a grid page: a changed text is searched for from the top, Enter and the
 * button go on to the next hit, and either result sets the colour of the box. The page to search
 * is set from outside and may be null, in which case neither search runs.
 */
#include "reports/phonedetailfind.h"

#include "reports/phonedetailpage.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace Korimo::Forms::PhoneDetail {

namespace {

const QColor NotFoundColor(255, 187, 187);

} // namespace

TPhoneDetailFind::TPhoneDetailFind(QWidget &Parent, QHBoxLayout &Tools)
    : QObject(&Parent), FParent(Parent) {
    FText = new QLineEdit(&Parent);
    FText->setObjectName(QStringLiteral("edFind"));
    FText->setPlaceholderText(QStringLiteral("Поиск"));
    FText->setAutoFillBackground(true);
    FFind = new QToolButton(&Parent);
    FFind->setObjectName(QStringLiteral("bnFind"));
    FFind->setText(QStringLiteral("Найти"));
    Tools.addWidget(FText);
    Tools.addWidget(FFind);
    connect(FText, &QLineEdit::textChanged, this, [this] { edFindChange(); });
    // Enter presses the button, so it has no effect while the button is disabled.
    connect(FText, &QLineEdit::returnPressed, FFind, &QToolButton::click);
    connect(FFind, &QToolButton::clicked, this, [this] { bnFindClick(); });
}

void TPhoneDetailFind::SetVisible(bool Visible) {
    FText->setVisible(Visible);
    FFind->setVisible(Visible);
}

void TPhoneDetailFind::ShowFound(bool Found) {
    QPalette p = FText->palette();
    // The normal colour comes from the parent, since the box's own Base may still be the red one.
    p.setColor(QPalette::Base, Found ? FParent.palette().color(QPalette::Base) : NotFoundColor);
    FText->setPalette(p);
}

void TPhoneDetailFind::edFindChange() {
    const QString text = FText->text();
    // An empty text or a null target counts as found, so clearing the box removes the red.
    bool found = true;
    if (!text.isEmpty() && FTarget)
        found = FTarget->Find(text, false);
    ShowFound(found);
}

void TPhoneDetailFind::bnFindClick() {
    const QString text = FText->text();
    if (text.isEmpty() || !FTarget)
        return;
    ShowFound(FTarget->Find(text, true));
}

} // namespace Korimo::Forms::PhoneDetail
