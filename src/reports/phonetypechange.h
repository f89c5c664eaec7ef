#pragma once

// The phone type dialog "Изменить тип телефона": puts a number into a directory, changes its
// directory and alias, or takes it out of the directories.

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Platform {
class TADOConnection;
}

namespace Korimo::Forms::Helpers::PhoneTypeChange {

class TfrmPhoneTypeChange : public QDialog {
    Q_OBJECT
public:
    // Reestr: the registry connection the entry is read from and written to.
    explicit TfrmPhoneTypeChange(Platform::TADOConnection *Reestr, QWidget *Parent = nullptr);
    ~TfrmPhoneTypeChange() override;

    // Runs the dialog for PhoneNum (as the grid shows it). True after "Сохранить": the
    // directory has been changed and PhoneType and PhoneAlias hold the new values (both empty
    // when the number left the directories). False otherwise: nothing is written and they hold
    // the values read at the start. Database errors reach the caller.
    bool Query(const QString &PhoneNum, QString &PhoneType, QString &PhoneAlias);

private:
    QLabel *lblPhoneNum;
    QCheckBox *cbAddToSprav;
    QRadioButton *rbSotrud;
    QRadioButton *rbPartner;
    QRadioButton *rbKnown;
    QRadioButton *rbCustom;
    QComboBox *cbCustom;
    QLabel *lblAlias;
    QLineEdit *edAlias;
    QPushButton *bnOK;
    QPushButton *bnCancel;

    void cbAddToSpravClick();
    void RadioClick();

    Platform::TADOConnection *FReestr;
};

} // namespace Korimo::Forms::Helpers::PhoneTypeChange
