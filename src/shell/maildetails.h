#pragma once

// The mailing of prepared call-detail workbooks: every workbook of a folder goes to the
// addresses written in its sheet "Информация о телефоне" (cell B6), one message per address.

#include "platform/mail/smtpclient.h"
#include "shell/windowcontext.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace Korimo::Forms::MailDetails {

class TfrmMailDetails : public QWidget {
    Q_OBJECT
public:
    // Message kinds of the list.
    enum TMailStatus { msError = 1, msInfo = 2 };

    static QString IniSection() { return QStringLiteral("Mail Deails"); }
    // The sheet and the cell (row, column from 1) that hold a workbook's addresses.
    static QString InfoSheetName() { return QStringLiteral("Информация о телефоне"); }

    // Owner: the main window (the window stays a top-level window of its own) or null.
    TfrmMailDetails(QWidget *Owner, const TWindowContext &Context);
    ~TfrmMailDetails() override;

    void LoadMailSettings();
    void SaveMailSettings();
    void UpdateMailButtons();
    // The trimmed text of cell B6 of the workbook's sheet "Информация о телефоне";
    // TxException "Нераспознанный формат детализации" on any failure.
    static QString ReadDetailEmails(const QString &Path);
    // The lines of an address cell: "," and ";" (and line breaks) separate them.
    static QStringList SplitEmails(const QString &Text);
    void AddMailStatus(TMailStatus Kind, const QString &Text);
    static void ZipDetailFile(const QString &FileName, const QString &ZipName);
    void SendDetailMail(const QString &Path, const QString &Address);

    // The commands.
    void bnChectDetAndMailClick();
    void bnSendDetailsClick();
    void bnTestMailClick();
    void bnChooseDirClick();
    void ToggleSmtpSetup();
    // Opens the editor of a field: "SMTP", "Login", "Password", "FromMail", "FromName",
    // "Subject", "Body".
    void EditMailField(const QString &Field);

    // The messages to send, "address=path", in the order found.
    QStringList MailList() const;
    bool Running() const { return FRunning; }
    bool DetAndMailChecked() const { return FDetAndMailChecked; }
    // The password of the run (plain, in memory only).
    const QString &Password() const { return FPassword; }
    void SetPassword(const QString &Password);
    // The server settings of a send.
    Platform::TSmtpSettings SmtpSettings() const;
    // The box shown when the server offers no encryption and plain transport was not chosen.
    static QString NoEncryptionMessage(const QString &host, int port);
    // The box of a server whose certificate is not trusted.
    static QString UntrustedCertificateMessage(const QString &host, int port);
    // The box of a server the send stopped at before the login.
    static QString ServerErrorMessage(const Platform::ESmtpServerError &e);

    // The pause between two mails (CommonMethods::wait); tests replace it.
    void SetWait(std::function<void(unsigned)> wait) { Wait = std::move(wait); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The pause between two mails.
    std::function<void(unsigned)> Wait;
    // Sends one message (TSmtpClient::Send).
    std::function<void(const Platform::TSmtpSettings &, const Platform::TMailMessage &)> Send;

    // Controls.
    QGroupBox *gbSmtpSetup;
    QWidget *plSmtpSetup; // the group's contents, hidden while collapsed
    QLabel *stSMTP, *stLogin, *stPassword, *stFromMail, *stFromName, *stSubject;
    QComboBox *cbPort;
    QCheckBox *cbImplicitTls;
    // Plain transport, chosen for the server named when it was ticked (stored with its name).
    QCheckBox *cbPlainTransport;
    QRadioButton *rbCode_Win1251, *rbCode_KOI8, *rbCode_UTF8;
    QToolButton *bnShowHideSmtpSetup;
    QLabel *lblSmtpSetup; // the group's caption beside the toggle box
    QPlainTextEdit *memBody;
    QCheckBox *cbZipBeforeSend;
    QPushButton *bnTestMail;
    QLineEdit *edPath;
    QToolButton *bnChooseDir;
    QPushButton *bnChectDetAndMail;
    QPushButton *bnSendDetails;
    QLabel *lblProgress, *lblCurrentMail;
    QCheckBox *cbShowOnlyErrors;
    QListWidget *lbStatus;
    QPushButton *bnClose;

    void CreateControls();
    QLabel *AddField(QGridLayout *grid, int row, const QString &caption, const QString &field);
    void SetSendButton(bool running);
    QString BodyText() const;
    Platform::TextEncoding CharSet() const;
    quint16 PasswordKey() const;

    TWindowContext FContext;
    bool FDetAndMailChecked = false;
    bool FRunning = false;
    bool FCloseAfterRun = false;
    bool FPositionLoaded = false;
    bool FLoading = false;
    QString FPassword;
    struct TMailItem {
        QString Address;
        QString Path;
    };
    QList<TMailItem> FMailList;
};

} // namespace Korimo::Forms::MailDetails
