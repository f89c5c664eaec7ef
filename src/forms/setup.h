#pragma once

// The settings dialog: it edits the program's settings object and writes it to the settings
// file.

#include "core/settings.h"

#include <QDialog>
#include <QFrame>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace Platform {
class TMemIniFile;
}

namespace Korimo::Forms::Setup {

// A clickable colour panel; a click offers the colour dialog.
class TColorPanel : public QFrame {
    Q_OBJECT
public:
    explicit TColorPanel(const QString &caption, QWidget *parent = nullptr);
    QColor Color() const { return FColor; }
    void SetColor(const QColor &color);
    void Click();

    // The colour dialog: initial colour and parent in, nullopt when cancelled.
    using TChooser = std::function<std::optional<QColor>(const QColor &, QWidget *)>;
    // Empty: Qt's colour dialog.
    void SetChooser(TChooser chooser);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *FCaption;
    QColor FColor;
    TChooser FChooser;
};

class TfrmSetup : public QDialog {
    Q_OBJECT
public:
    // Edits settings, read from and saved to ini; both must outlive the dialog. The settings
    // are read from the file and applied at once.
    TfrmSetup(Korimo::Classes::Common::TSettings &settings, Platform::TMemIniFile &ini,
              QWidget *parent = nullptr);
    ~TfrmSetup() override;

    void LoadSettings();
    void SaveSettings();
    void SetUseTotalPlataQuestionValue();
    // Shows the dialog modally (the main window's command); true when saved.
    bool Execute();

    // Cancel, Esc and the close icon: every control is reloaded from the settings file.
    void reject() override;

    // The settings as last loaded or saved (not the unsaved state of the controls).
    const Korimo::Classes::Common::TSettings &Settings() const { return FSettings; }
    // The key of the stored mail password's scrambler ([Setup] "MailPasswordKey").
    quint16 MailPasswordKey() const { return FSettings.MailPasswordKey; }

    // The server connection string of the storage page: the edit's text (shown without its
    // password) with the password kept apart.
    QString ServerConnectionString() const;
    // The data-link button: the connection-string editor.
    void bnMSSQL_CreateConnStrClick();
    // "Check and create" of server mode on a connection of its own: the registry connection
    // stays where it is. Errors go to the error box and the dialog stays open.
    void bnMSSQL_CheckAndCreateClick();
    // The check itself (the storage's routine, given at start-up): returns a warning to
    // show, or an empty text; raises on failure.
    using TServerCheck = std::function<QString(const QString &connectionString)>;
    void SetServerCheck(TServerCheck check) { FCheckServer = std::move(check); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Storage page (hidden).
    QRadioButton *rbLocal;
    QRadioButton *rbMSSQL;
    QLineEdit *edMSSQL_ConnStr;
    QLineEdit *edLOCAL_Catalog;
    QPushButton *bnLOCAL_SelectDir;
    QPushButton *bnLOCAL_Check;
    QLabel *lblMSSQL_ConnStr;
    QPushButton *bnMSSQL_CreateConnStr;
    QPushButton *bnMSSQL_CheckAndCreate;
    // Colours.
    TColorPanel *plSotrud;
    TColorPanel *plPartner;
    TColorPanel *plKnown;
    TColorPanel *plAllOther;
    TColorPanel *plGridGraph;
    // General and further settings.
    QCheckBox *cbIfOnePhoneThenAutoDetail;
    QCheckBox *cbMtsHtml_UseCorrectTable;
    std::array<QCheckBox *, 7> cbDay;   // cbDay_01 .. cbDay_07
    std::array<QCheckBox *, 24> cbHour; // cbHour_00 .. cbHour_23
    QCheckBox *cbCorrectCost;
    QComboBox *cbCorrectCostOperation;
    QLabel *lblCorrectCostConstant;
    QLineEdit *edCorrectCostConstant;
    QCheckBox *cb_IgnoreEmptyAbonentAndNullCost;
    QCheckBox *cb_OpenMainWindowAfterStart;
    QCheckBox *cb_ShowAdminTools;
    QCheckBox *cb_ShowOperIcons;
    QCheckBox *cb_ShowInDetailPlates;
    QCheckBox *cbSmsIfOneSec;
    QLabel *lblSmsIfOneSec;
    QCheckBox *cbMDI;
    QCheckBox *cbAddNdsToFileNames;
    QCheckBox *cbAddAbcdefButtons;
    QCheckBox *cbFixPhoneSotrud;
    QComboBox *cbUseTotalPlataQuestion;
    QLineEdit *edCompareDigits;
    QComboBox *cbRoundCost;
    QRadioButton *rbMinRound_After60;
    QRadioButton *rbMinRound_Minutes;

    QTabWidget *PageControl;
    QWidget *tsBase;
    QPushButton *bnOK;
    QPushButton *bnCancel;

    TServerCheck FCheckServer;
    void BuildGeneralPage();
    void BuildExtraPage();
    void BuildWorkTimePage();
    void BuildBasePage();
    void rbBaseClick();
    void cbCorrectCostClick();
    void bnOKClick();
    void bnCancelClick();

    // The colour panels and the plain check boxes (the calendar apart) with the settings
    // they edit.
    std::vector<std::pair<TColorPanel *, int Korimo::Classes::Common::TSettings::*>>
    ColorPanels() const;
    std::vector<std::pair<QCheckBox *, bool Korimo::Classes::Common::TSettings::*>>
    CheckBoxes() const;
    // Controls to settings and back.
    void ReadControls();
    void WriteControls();

    Korimo::Classes::Common::TSettings &FSettings;
    Platform::TMemIniFile &FIni;
    // The password of the server connection string, never shown.
    QString FServerPassword;
};

// The one settings dialog of the run; null until the second start-up stage creates it.
extern TfrmSetup *frmSetup;

} // namespace Korimo::Forms::Setup
