/*
 * Asks which directory a phone number belongs to and under what name, and stores the answer. The
 * constructor builds the dialog; Query fills it for one number from the phone type store, runs it
 * and, once accepted, updates, inserts or deletes the entry. The "Занести в справочник" box
 * decides which: ticked, the type and alias are saved, unticked, the entry is removed. A type is
 * "S", "P", "K" or a digit from "1" to "7" for one of the additional directories.
 */
#include "reports/phonetypechange.h"

#include "core/commonmethods.h"
#include "forms/formmethods.h"
#include "platform/dialogs/dialogs.h"
#include "platform/widgetdialogs/widgetdialogs.h"
#include "shell/mainform.h"
#include "storage/phonetypestore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Korimo::Forms::Helpers::PhoneTypeChange {

using Classes::Common::CommonMethods;

// Without a parent the main window becomes the owner, and Query places the dialog over that owner.
TfrmPhoneTypeChange::TfrmPhoneTypeChange(Platform::TADOConnection *Reestr, QWidget *Parent)
    : QDialog(Parent ? Parent : Main::frmMain), FReestr(Reestr) {
    setWindowFlags(windowFlags() | Qt::Tool);
    setWindowTitle(QStringLiteral("Изменить тип телефона"));
    auto *main = new QVBoxLayout(this);
    auto *num = new QHBoxLayout;
    num->addWidget(new QLabel(QStringLiteral("Номер: "), this));
    lblPhoneNum = new QLabel(this);
    QFont bold = lblPhoneNum->font();
    bold.setBold(true);
    lblPhoneNum->setFont(bold);
    num->addWidget(lblPhoneNum, 1);
    main->addLayout(num);
    cbAddToSprav = new QCheckBox(QStringLiteral("Занести в справочник"), this);
    main->addWidget(cbAddToSprav);
    auto *grid = new QGridLayout;
    rbSotrud = new QRadioButton(QStringLiteral("Сотрудники"), this);
    rbPartner = new QRadioButton(QStringLiteral("Партнеры"), this);
    rbKnown = new QRadioButton(QStringLiteral("Известные телефоны"), this);
    rbCustom = new QRadioButton(QStringLiteral("Дополнительный справочник"), this);
    rbKnown->setChecked(true);
    cbCustom = new QComboBox(this);
    cbCustom->setEnabled(false);
    grid->addWidget(rbSotrud, 0, 0);
    grid->addWidget(rbPartner, 1, 0);
    grid->addWidget(rbKnown, 2, 0);
    grid->addWidget(rbCustom, 3, 0);
    grid->addWidget(cbCustom, 3, 1);
    main->addLayout(grid);
    lblAlias = new QLabel(QStringLiteral("Под именем"), this);
    edAlias = new QLineEdit(this);
    main->addWidget(lblAlias);
    main->addWidget(edAlias);
    auto *buttons = new QHBoxLayout;
    bnOK = new QPushButton(QStringLiteral("Сохранить"), this);
    bnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    Classes::Common::FormMethods::SetObjectNames({
        {lblPhoneNum, "lblPhoneNum"},
        {cbAddToSprav, "cbAddToSprav"},
        {rbSotrud, "rbSotrud"},
        {rbPartner, "rbPartner"},
        {rbKnown, "rbKnown"},
        {rbCustom, "rbCustom"},
        {cbCustom, "cbCustom"},
        {lblAlias, "lblAlias"},
        {edAlias, "edAlias"},
        {bnOK, "bnOK"},
        {bnCancel, "bnCancel"},
    });
    // Enter presses "Сохранить" only in the alias; Escape cancels everywhere.
    for (QPushButton *b : {bnOK, bnCancel}) {
        // QDialog turns autoDefault on for its push buttons, so without this Enter in another
        // control could press one of them.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    buttons->addStretch();
    buttons->addWidget(bnOK);
    buttons->addWidget(bnCancel);
    main->addLayout(buttons);

    connect(bnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // With no default button left, Enter in the alias has to be connected by hand.
    connect(edAlias, &QLineEdit::returnPressed, bnOK, &QPushButton::click);
    // clicked comes only from the user, not from setChecked, so Query calls the handler itself
    // after setting the box.
    connect(cbAddToSprav, &QCheckBox::clicked, this, [this] { cbAddToSpravClick(); });
    for (QRadioButton *r : {rbSotrud, rbPartner, rbKnown, rbCustom})
        connect(r, &QRadioButton::clicked, this, [this] { RadioClick(); });
}

TfrmPhoneTypeChange::~TfrmPhoneTypeChange() = default;

void TfrmPhoneTypeChange::cbAddToSpravClick() {
    const bool on = cbAddToSprav->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{rbSotrud, rbPartner, rbKnown, rbCustom,
                                                       lblAlias, edAlias})
        w->setEnabled(on);
    // Gives the alias field the button colour while it is off. Both colours come from the dialog's
    // palette, not from the field's own, so the normal one is still there when the box is ticked
    // again.
    QPalette p = edAlias->palette();
    p.setColor(QPalette::Base,
               on ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    edAlias->setPalette(p);
}

// Runs for a click on any of the four buttons, so choosing another one switches the list off
// again.
void TfrmPhoneTypeChange::RadioClick() {
    cbCustom->setEnabled(rbCustom->isChecked());
}

// PhoneType and PhoneAlias are results only; what the caller passes in is overwritten. After a
// cancel the function returns false and they hold the stored entry, or "K" and an empty alias if
// there was none.
bool TfrmPhoneTypeChange::Query(const QString &PhoneNum, QString &PhoneType, QString &PhoneAlias) {
    lblPhoneNum->setText(PhoneNum);
    cbCustom->clear();
    // The order matters: type "i" sits at index i - 1, and both conversions below rely on it. The
    // list is rebuilt at each call and so takes the current names.
    for (int i = 1; i <= 7; ++i)
        cbCustom->addItem(
            QStringLiteral("%1. %2").arg(i).arg(CommonMethods::PhoneSpravName(QString::number(i))));
    cbCustom->setCurrentIndex(0);
    cbCustom->setEnabled(false);

    Storage::TPhoneTypeStore store(FReestr);
    // The same key serves for the lookup and for each later write; Insert is also given the number
    // as it was passed in.
    const QString key = CommonMethods::PhoneNumTo10(PhoneNum);
    const auto found = store.Find(key);
    if (found) {
        PhoneType = found->PhoneType;
        PhoneAlias = found->Alias;
        cbAddToSprav->setChecked(true);
    } else {
        // "K" is only a suggestion for a new number: the box stays unticked, so accepting the
        // dialog as it stands stores nothing.
        PhoneType = QStringLiteral("K");
        PhoneAlias.clear();
        cbAddToSprav->setChecked(false);
    }
    bool ok = false;
    // Letters leave ok false, so only a numeric type can reach the last branch.
    const int custom = PhoneType.toInt(&ok);
    if (PhoneType == QLatin1String("S"))
        rbSotrud->setChecked(true);
    else if (PhoneType == QLatin1String("P"))
        rbPartner->setChecked(true);
    else if (PhoneType == QLatin1String("K"))
        rbKnown->setChecked(true);
    else if (ok && custom >= 1 && custom <= 7) {
        rbCustom->setChecked(true);
        // Type "3" selects index 2, the third entry.
        cbCustom->setCurrentIndex(custom - 1);
    }
    edAlias->setText(PhoneAlias);
    // Brings the enabled state and the alias colour in line with the box that was just set by
    // code.
    cbAddToSpravClick();
    // The size has to be final before the dialog is placed over its owner.
    adjustSize();
    Platform::WidgetDialogs::PlaceOverOwner(*this, parentWidget());

    if (Platform::Dialogs::Exec(*this) != QDialog::Accepted)
        return false;

    if (cbAddToSprav->isChecked()) {
        // Reverses the mapping above: index 2 gives type "3".
        if (rbSotrud->isChecked())
            PhoneType = QStringLiteral("S");
        else if (rbPartner->isChecked())
            PhoneType = QStringLiteral("P");
        else if (rbKnown->isChecked())
            PhoneType = QStringLiteral("K");
        else
            PhoneType = QString::number(cbCustom->currentIndex() + 1);
        // found still tells whether the entry existed before the dialog opened, and so chooses
        // between update and insert.
        PhoneAlias = edAlias->text();
        if (found)
            store.Update(key, PhoneType, PhoneAlias);
        else
            store.Insert(key, PhoneNum, PhoneType, PhoneAlias);
    } else {
        // Here the function returns true with both results empty, which tells the caller that the
        // number is now in no directory. Delete is called even if no entry was found.
        PhoneType.clear();
        PhoneAlias.clear();
        store.Delete(key);
    }
    return true;
}

} // namespace Korimo::Forms::Helpers::PhoneTypeChange
