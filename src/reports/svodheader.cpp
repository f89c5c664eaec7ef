/*
 * Builds the header's two rows of widgets and offers setters, so the window never touches a label
 * or button itself. ShowSheetCommands decides what is visible for a kind of sheet, while the row
 * setters fill in the texts; the two are independent, so hidden labels still keep their text for
 * AliasText and PhoneText. User actions go the other way: clicks and edits in the find box leave
 * as the header's own signals, and whoever handles a find reports the result back through
 * MarkFind.
 */
#include "reports/svodheader.h"

#include "forms/flowlayout.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace Korimo::Forms::SvodReport {

namespace {

// A one-line label that may be narrower than its text: the text is cut on the right with an
// ellipsis and shown whole as the label's tip.
class TCutLabel : public QLabel {
public:
    // An explicit minimum width takes precedence over the label's minimum size hint in a layout;
    // without it the full text would set the least width and nothing could be cut.
    explicit TCutLabel(QWidget *Parent) : QLabel(Parent) { setMinimumWidth(1); }

    // The size hint is the room the whole text wants: with a hint of 180 and a width of 120 the
    // label counts as cut, at 180 or more it does not.
    bool Cut() const { return width() < sizeHint().width(); }

protected:
    // A label that fits is left to QLabel. A cut one is drawn here with the same alignment,
    // palette and enabled state, and text() itself stays whole, so callers reading it never get
    // the ellipsis.
    void paintEvent(QPaintEvent *Event) override {
        if (!Cut()) {
            QLabel::paintEvent(Event);
            return;
        }
        QPainter p(this);
        const QRect r = contentsRect();
        style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideRight, r.width()),
                              foregroundRole());
    }
    bool event(QEvent *Event) override {
        // A tip set explicitly on the label wins and takes the normal path. Otherwise the event is
        // consumed here, and hideText removes a tip still on screen when the text now fits.
        if (Event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
            if (Cut())
                QToolTip::showText(static_cast<QHelpEvent *>(Event)->globalPos(), text(), this);
            else
                QToolTip::hideText();
            return true;
        }
        return QLabel::event(Event);
    }
};

} // namespace

QColor FindMissColor() {
    return QColor(255, 187, 187);
}

void MarkFindBox(QLineEdit &Box, bool Found) {
    QPalette p = Box.palette();
    // The normal colour is taken from the application's palette, not from the box, since the box's
    // own palette may still hold the miss colour from an earlier search.
    p.setColor(QPalette::Base,
               Found ? QApplication::palette().color(QPalette::Base) : FindMissColor());
    Box.setPalette(p);
}

TSvodHeader::TSvodHeader(const QList<QToolButton *> &Tools, QWidget *Parent) : QWidget(Parent) {
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);

    // The labels of the current row, then the buttons; a row that does not fit the window's
    // width goes on in the next line, so no text widens the window.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("plHeader"));
    auto *top = new Classes::Common::TFlowLayout(header);
    auto *labels = new QWidget(header);
    auto *ll = new QHBoxLayout(labels);
    ll->setContentsMargins(0, 0, 0, 0);
    // The five labels share one inner widget, so the flow layout moves them to another line as a
    // single item and a caption is not parted from its value.
    lblNDS = new TCutLabel(labels);
    lblPhoneOrPodrazd = new QLabel(QStringLiteral("Телефон:"), labels);
    lblPhoneNum = new TCutLabel(labels);
    lblSotrud = new QLabel(QStringLiteral("Сотрудник:"), labels);
    lblAlias = new TCutLabel(labels);
    lblNDS->setObjectName(QStringLiteral("lblNDS"));
    lblPhoneOrPodrazd->setObjectName(QStringLiteral("lblPhoneOrPodrazd"));
    lblSotrud->setObjectName(QStringLiteral("lblSotrud"));
    lblPhoneNum->setObjectName(QStringLiteral("lblPhoneNum"));
    lblAlias->setObjectName(QStringLiteral("lblAlias"));
    for (QLabel *l : {lblNDS, lblPhoneOrPodrazd, lblPhoneNum, lblSotrud, lblAlias})
        ll->addWidget(l);
    top->addWidget(labels);
    for (QToolButton *b : Tools)
        top->addWidget(b);
    bnShowDetailByOnePhoneOrDep = new QPushButton(QStringLiteral("Детализация"), header);
    bnShowDetailByAllPhonesOrChecked =
        new QPushButton(QStringLiteral("Детализация по всем номерам"), header);
    bnExportSvodReports = new QPushButton(QStringLiteral("Экспорт"), header);
    bnShowDetailByOnePhoneOrDep->setObjectName(QStringLiteral("bnShowDetailByOnePhoneOrDep"));
    bnShowDetailByAllPhonesOrChecked->setObjectName(
        QStringLiteral("bnShowDetailByAllPhonesOrChecked"));
    bnExportSvodReports->setObjectName(QStringLiteral("bnExportSvodReports"));
    for (QPushButton *b :
         {bnShowDetailByOnePhoneOrDep, bnShowDetailByAllPhonesOrChecked, bnExportSvodReports})
        top->addWidget(b);
    rows->addWidget(header);

    // The tool panel with the find box.
    plTools = new QWidget(this);
    plTools->setObjectName(QStringLiteral("plTools"));
    auto *tl = new QHBoxLayout(plTools);
    tl->setContentsMargins(0, 0, 0, 0);
    edFind = new QLineEdit(plTools);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind->setPlaceholderText(QStringLiteral("Поиск в таблице"));
    auto *bnFind = new QPushButton(QStringLiteral("Искать дальше"), plTools);
    bnFind->setObjectName(QStringLiteral("bnFind"));
    tl->addWidget(edFind);
    tl->addWidget(bnFind);
    tl->addStretch(1);
    rows->addWidget(plTools);

    // The header handles none of these itself; each is passed on as a signal. Enter in the find
    // box and the find button share FindNextClicked, so both step to the next hit.
    connect(bnShowDetailByOnePhoneOrDep, &QPushButton::clicked, this,
            &TSvodHeader::DetailOneClicked);
    connect(bnShowDetailByAllPhonesOrChecked, &QPushButton::clicked, this,
            &TSvodHeader::DetailAllClicked);
    connect(bnExportSvodReports, &QPushButton::clicked, this, &TSvodHeader::ExportClicked);
    connect(edFind, &QLineEdit::textChanged, this, &TSvodHeader::FindChanged);
    connect(edFind, &QLineEdit::returnPressed, this, &TSvodHeader::FindNextClicked);
    connect(bnFind, &QPushButton::clicked, this, &TSvodHeader::FindNextClicked);
}

TSvodHeader::~TSvodHeader() = default;

void TSvodHeader::SetNdsCaption(const QString &Caption) {
    lblNDS->setText(Caption);
}

// Changes only the enabled state. Visibility belongs to ShowSheetCommands, so switching sheets
// during a build does not enable a button again.
void TSvodHeader::SetCommandsEnabled(bool Enabled) {
    for (QPushButton *b :
         {bnShowDetailByOnePhoneOrDep, bnShowDetailByAllPhonesOrChecked, bnExportSvodReports})
        b->setEnabled(Enabled);
}

// Department shows the first caption and value and hides the employee pair. Phone shows all four
// labels and None hides all four. The VAT label and the export button are the same on every sheet
// and are not touched.
void TSvodHeader::ShowSheetCommands(TRowLabels Labels, bool DetailButtons, bool Find) {
    bnShowDetailByOnePhoneOrDep->setVisible(DetailButtons);
    bnShowDetailByAllPhonesOrChecked->setVisible(DetailButtons);
    plTools->setVisible(Find);
    if (Labels == TRowLabels::Department) {
        lblPhoneOrPodrazd->setText(QStringLiteral("Подразд.:"));
        lblPhoneOrPodrazd->show();
        lblPhoneNum->show();
        lblSotrud->hide();
        lblAlias->hide();
        return;
    }
    // The phone caption has to be set again here because a visit to a department sheet replaces it
    // in the same label.
    const bool shown = Labels == TRowLabels::Phone;
    if (shown)
        lblPhoneOrPodrazd->setText(QStringLiteral("Телефон:"));
    for (QLabel *l : {lblPhoneOrPodrazd, lblPhoneNum, lblSotrud, lblAlias})
        l->setVisible(shown);
}

// Fills the labels and the detail button together, so the button names the row it will open. For
// phone 101 and name Desk the button ends in "101" and its tip in "101 (Desk)"; an empty name
// leaves out the brackets.
void TSvodHeader::ShowPhoneRow(const QString &Phone, const QString &Name) {
    lblPhoneNum->setText(Phone);
    lblAlias->setText(Name);
    bnShowDetailByOnePhoneOrDep->setText(QStringLiteral("Детализация по телефону: ") + Phone);
    QString hint = QStringLiteral("Детализация по телефону ") + Phone;
    if (!Name.isEmpty())
        hint += QStringLiteral(" (") + Name + QLatin1Char(')');
    bnShowDetailByOnePhoneOrDep->setToolTip(hint);
}

void TSvodHeader::ShowDepartmentRow(const QString &Department, const QString &Name) {
    lblPhoneNum->setText(Department);
    lblAlias->setText(Name);
    // The button shows at most 8 characters of the department: "Security" stays whole, "Logistics"
    // becomes "Logistic...". The tip always has the full name.
    bnShowDetailByOnePhoneOrDep->setText(
        QStringLiteral("Детализация по подразделению: ") +
        (Department.size() > 8 ? Department.left(8) + QStringLiteral("...") : Department));
    bnShowDetailByOnePhoneOrDep->setToolTip(QStringLiteral("Детализация по подразделению: ") +
                                            Department);
}

// Only the two value labels are emptied; the detail button keeps the text and tip of the last row
// shown.
void TSvodHeader::ClearRow() {
    lblPhoneNum->clear();
    lblAlias->clear();
}

void TSvodHeader::SetPhoneText(const QString &Phone) {
    lblPhoneNum->setText(Phone);
}

QString TSvodHeader::PhoneText() const {
    return lblPhoneNum->text();
}

QString TSvodHeader::AliasText() const {
    return lblAlias->text();
}

QString TSvodHeader::FindText() const {
    return edFind->text();
}

void TSvodHeader::MarkFind(bool Found) {
    MarkFindBox(*edFind, Found);
}

} // namespace Korimo::Forms::SvodReport
