/*
 * Shows the window that mails prepared Excel workbooks to the addresses written inside them. The
 * controls hold the server and letter settings, apart from the password, which has a field of its
 * own; they are read from the settings file at construction and written back on changes and on
 * closing. A mailing takes two steps: the check reads the folder into a list of address and path
 * pairs, then the send loop works through that list. Test letter and mailing share one routine
 * that builds and sends a message. One flag marks a running mailing and doubles as the stop
 * request; another blocks saving while settings are loaded.
 */
#include "shell/maildetails.h"

#include "core/commonmethods.h"
#include "core/encodedecode.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "core/version.h"
#include "forms/formmethods.h"
#include "platform/codepage/codepage.h"
#include "platform/dialogs/dialogs.h"
#include "platform/excel/excelreader.h"
#include "platform/ini/memini.h"
#include "platform/zip/zip.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

// Declared at global scope because Qt's resource compiler generates the function there. The same
// declaration inside the Korimo namespace would name a different function that nothing defines.
int qInitResources_shell();

namespace Korimo::Forms::MailDetails {

using Classes::Common::CommonMethods;
using Classes::Common::FormMethods;
using Classes::Exceptions::TxException;
using Platform::CodePage;
using Platform::Dialogs;
using Platform::TextEncoding;

namespace {

// The dynamic property that ties a clickable widget to its setting: CreateControls and AddField
// set it, and eventFilter reads it to learn which field to edit.
const char *const kFieldProperty = "mailField";
// The temporary file name of the test workbook, which the recipient also sees as the attachment
// name. With zipping on, SendDetailMail keeps the base name and changes the ending to .zip.
const QString kTestWorkbookName = QStringLiteral("Имя сотрудника - 5551234001.xlsx");

// Describes the input box for one editable field. Field has to equal the name that AddField or the
// mailField property carries, otherwise EditMailField finds no entry and a click does nothing.
struct TFieldEditor {
    const char *Field;
    const char *Caption;
    const char *Prompt;
    int Lines;
    bool Password;
};

// EditMailField searches this table by Field. Body is the one entry that is neither a password nor
// backed by a label, and that is how the memo is chosen as its target; a new entry therefore also
// needs its label added to the choice there.
const TFieldEditor kEditors[] = {
    {"SMTP", "SMTP-сервер", "Адрес SMTP-сервера", 1, false},
    {"Login", "Лоигин", "Логин для SMTP-сервера", 1, false},
    {"Password", "Пароль", "Пароль для SMTP-сервера", 1, true},
    {"FromMail", "От кого (e-mail)", "E-Mail \"От кого\"", 1, false},
    {"FromName", "От кого (Имя)", "Имя \"От кого\"", 1, false},
    {"Subject", "Subject", "Заголовок письма (Subject)", 1, false},
    {"Body", "Текст письма", "Текст письма", 7, false},
};

// The static local makes the registration run once, on the first call, however often a test letter
// is sent. It has to happen before the embedded workbook is looked up, since the resource's own
// initialiser may not have been linked in.
void RegisterResources() {
    static const int registered = qInitResources_shell();
    Q_UNUSED(registered);
}

} // namespace

// The settings can be loaded only after CreateControls, because loading writes straight into the
// widgets. WA_DeleteOnClose means that an accepted close destroys the object, so closeEvent has to
// refuse while the send loop is still on the stack.
TfrmMailDetails::TfrmMailDetails(QWidget *Owner, const TWindowContext &Context)
    : QWidget(Owner, Qt::Window), FContext(Context) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Рассылка детализаций по e-mail"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Wait and Send are replaceable members. The pause between two messages goes through Wait, and
    // both the mailing and the test letter go through Send, so substituting these two changes
    // timing and delivery without touching the rest.
    Wait = [](unsigned msec) { CommonMethods::wait(msec); };
    Send = [](const Platform::TSmtpSettings &s, const Platform::TMailMessage &m) {
        Platform::TSmtpClient::Send(s, m);
    };
    CreateControls();
    lblProgress->setText(QStringLiteral("0/0"));
    lblCurrentMail->clear();
    LoadMailSettings();
}

// Also covers a window destroyed by its owner without a close event, which would otherwise leave
// the last settings unsaved. An exception leaving a destructor ends the program, hence the catch
// around both steps.
TfrmMailDetails::~TfrmMailDetails() {
    try {
        if (FContext.IniFile)
            FormMethods::SaveFormPosition(FContext.IniFile, this, IniSection());
        SaveMailSettings();
    } catch (...) {
        // Nothing of the settings is worth an error while the window goes.
    }
}

// Builds one row: caption, sunken label, "..." button. The label is a click target as well as a
// display: the property and the event filter lead a left click to the same EditMailField call as
// the button. The returned label is where the setting's text lives, and saving reads it back from
// there.
QLabel *TfrmMailDetails::AddField(QGridLayout *grid, int row, const QString &caption,
                                  const QString &field) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    auto *text = new QLabel(this);
    text->setFrameShape(QFrame::Panel);
    text->setFrameShadow(QFrame::Sunken);
    text->setCursor(Qt::PointingHandCursor);
    text->setMinimumWidth(220);
    text->setProperty(kFieldProperty, field);
    text->installEventFilter(this);
    grid->addWidget(text, row, 1);
    auto *button = new QToolButton(this);
    button->setText(QStringLiteral("..."));
    connect(button, &QToolButton::clicked, this, [this, field] { EditMailField(field); });
    grid->addWidget(button, row, 2);
    return text;
}

void TfrmMailDetails::CreateControls() {
    auto *root = new QVBoxLayout(this);

    // The caption is a row of its own beside the toggle box, which so covers none of it.
    gbSmtpSetup = new QGroupBox(this);
    gbSmtpSetup->installEventFilter(this);
    auto *smtpLayout = new QVBoxLayout(gbSmtpSetup);
    auto *smtpHeader = new QHBoxLayout;
    bnShowHideSmtpSetup = new QToolButton(gbSmtpSetup);
    bnShowHideSmtpSetup->setCheckable(true);
    bnShowHideSmtpSetup->setChecked(true);
    bnShowHideSmtpSetup->setFixedSize(14, 14);
    bnShowHideSmtpSetup->setToolTip(QStringLiteral("Показать/скрыть настройки почтового сервера"));
    lblSmtpSetup = new QLabel(QStringLiteral("Настройки почтового сервера"), gbSmtpSetup);
    smtpHeader->addWidget(bnShowHideSmtpSetup);
    smtpHeader->addWidget(lblSmtpSetup, 1);
    smtpLayout->addLayout(smtpHeader);
    connect(bnShowHideSmtpSetup, &QToolButton::clicked, this, [this] { ToggleSmtpSetup(); });
    plSmtpSetup = new QWidget(gbSmtpSetup);
    smtpLayout->addWidget(plSmtpSetup);
    auto *grid = new QGridLayout(plSmtpSetup);
    stSMTP = AddField(grid, 0, QStringLiteral("SMTP-сервер"), QStringLiteral("SMTP"));
    stLogin = AddField(grid, 1, QStringLiteral("Логин"), QStringLiteral("Login"));
    stPassword = AddField(grid, 2, QStringLiteral("Пароль"), QStringLiteral("Password"));
    stFromMail =
        AddField(grid, 3, QStringLiteral("e-mail \"От кого\""), QStringLiteral("FromMail"));
    stFromName = AddField(grid, 4, QStringLiteral("Имя \"От кого\""), QStringLiteral("FromName"));
    // The port and the kind of TLS are ours: STARTTLS is used whenever the server offers it.
    grid->addWidget(new QLabel(QStringLiteral("Порт"), this), 5, 0);
    cbPort = new QComboBox(this);
    cbPort->setEditable(true);
    cbPort->addItems({QStringLiteral("25"), QStringLiteral("587"), QStringLiteral("465")});
    // The validator limits what can be typed but still lets an empty box through, so the code that
    // reads the port checks the range again. The items are added before the signal is connected,
    // so filling the list triggers no save.
    cbPort->setValidator(new QIntValidator(1, 65535, cbPort));
    // Fires on each edit, not when editing ends: typing 587 into an empty box saves 5, 58 and 587
    // in turn. An emptied box converts to 0 and is stored as 25.
    connect(cbPort, &QComboBox::currentTextChanged, this, [this] {
        if (!FLoading)
            SaveMailSettings();
    });
    grid->addWidget(cbPort, 5, 1);
    cbImplicitTls = new QCheckBox(QStringLiteral("SSL/TLS с начала соединения (SMTPS)"), this);
    connect(cbImplicitTls, &QCheckBox::toggled, this, [this] {
        if (!FLoading)
            SaveMailSettings();
    });
    grid->addWidget(cbImplicitTls, 6, 1, 1, 2);
    cbPlainTransport =
        new QCheckBox(QStringLiteral("Без шифрования (пароль и письма передаются открыто)"), this);
    // Keeps the two transport boxes from being ticked together. Ticking this one while the other
    // is on first saves through the handler above, then unticks the other, whose own handler saves
    // again, so the stored result is the final state. Unticking does not touch the other box, so
    // there is no loop. With neither ticked, SmtpSettings chooses STARTTLS.
    connect(cbImplicitTls, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbPlainTransport->setChecked(false);
    });
    connect(cbPlainTransport, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbImplicitTls->setChecked(false);
        if (!FLoading)
            SaveMailSettings();
    });
    grid->addWidget(cbPlainTransport, 7, 1, 1, 2);
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(new QLabel(QStringLiteral("Кодировка письма:"), this));
    rbCode_Win1251 = new QRadioButton(QStringLiteral("Win1251"), this);
    rbCode_KOI8 = new QRadioButton(QStringLiteral("KOI8-R"), this);
    rbCode_UTF8 = new QRadioButton(QStringLiteral("UTF-8"), this);
    for (QRadioButton *rb : {rbCode_Win1251, rbCode_KOI8, rbCode_UTF8}) {
        codeRow->addWidget(rb);
        // Changing the choice fires toggled twice, once for the button going off and once for the
        // one going on. Testing on skips the first, when the new choice may not be settled yet,
        // and saves once.
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !FLoading)
                SaveMailSettings();
        });
    }
    codeRow->addStretch();
    grid->addLayout(codeRow, 8, 0, 1, 3);
    // The server and the letter side by side: the window fits a screen of 768 pixels.
    auto *top = new QHBoxLayout;
    top->addWidget(gbSmtpSetup, 1, Qt::AlignTop);
    root->addLayout(top);

    auto *gbLetter = new QGroupBox(QStringLiteral("Настройки письма"), this);
    auto *letter = new QGridLayout(gbLetter);
    letter->addWidget(new QLabel(QStringLiteral("Заголовок письма (Subject)"), this), 0, 0);
    stSubject = new QLabel(this);
    stSubject->setFrameShape(QFrame::Panel);
    stSubject->setFrameShadow(QFrame::Sunken);
    stSubject->setCursor(Qt::PointingHandCursor);
    stSubject->setProperty(kFieldProperty, QStringLiteral("Subject"));
    stSubject->installEventFilter(this);
    letter->addWidget(stSubject, 0, 1);
    auto *subjectButton = new QToolButton(this);
    subjectButton->setText(QStringLiteral("..."));
    connect(subjectButton, &QToolButton::clicked, this,
            [this] { EditMailField(QStringLiteral("Subject")); });
    letter->addWidget(subjectButton, 0, 2);
    letter->addWidget(new QLabel(QStringLiteral("Текст письма"), this), 1, 0, 1, 3);
    memBody = new QPlainTextEdit(this);
    memBody->setReadOnly(true);
    // A few lines, so that the window fits a small screen; a click edits the whole text.
    memBody->setFixedHeight(memBody->fontMetrics().lineSpacing() * 4 + 2 * memBody->frameWidth() +
                            int(memBody->document()->documentMargin() * 2));
    // A scroll area receives its mouse events on the viewport, so the property and the filter go
    // there; on memBody itself a click into the text would not reach eventFilter.
    memBody->viewport()->setProperty(kFieldProperty, QStringLiteral("Body"));
    memBody->viewport()->installEventFilter(this);
    letter->addWidget(memBody, 2, 0, 1, 3);
    cbZipBeforeSend =
        new QCheckBox(QStringLiteral("Архивировать файлы детализаций перед отправкой (zip)"), this);
    connect(cbZipBeforeSend, &QCheckBox::toggled, this, [this] {
        if (!FLoading)
            SaveMailSettings();
    });
    letter->addWidget(cbZipBeforeSend, 3, 0, 1, 3);
    bnTestMail =
        new QPushButton(QStringLiteral("Проверить настройки (отправить тестовое письмо)"), this);
    connect(bnTestMail, &QPushButton::clicked, this, [this] { bnTestMailClick(); });
    letter->addWidget(bnTestMail, 4, 0, 1, 3);
    top->addWidget(gbLetter, 1);

    auto *gbMailing = new QGroupBox(QStringLiteral("Рассылка детализаций по e-mail"), this);
    auto *mailing = new QGridLayout(gbMailing);
    mailing->addWidget(
        new QLabel(QStringLiteral("Папка с подготовленными Excel-детализациями"), this), 0, 0, 1,
        2);
    edPath = new QLineEdit(this);
    // A check result holds for the folder it was made in, so any edit of the path withdraws it and
    // the send button is disabled until the check is run again. The path is not saved here; it
    // goes out with the next save of the settings, at the latest on closing.
    connect(edPath, &QLineEdit::textChanged, this, [this] {
        if (FLoading)
            return;
        FDetAndMailChecked = false;
        UpdateMailButtons();
    });
    mailing->addWidget(edPath, 1, 0);
    bnChooseDir = new QToolButton(this);
    bnChooseDir->setText(QStringLiteral("..."));
    connect(bnChooseDir, &QToolButton::clicked, this, [this] { bnChooseDirClick(); });
    mailing->addWidget(bnChooseDir, 1, 1);
    bnChectDetAndMail =
        new QPushButton(QStringLiteral("Проверить детализации и e-mail адреса"), this);
    connect(bnChectDetAndMail, &QPushButton::clicked, this, [this] { bnChectDetAndMailClick(); });
    mailing->addWidget(bnChectDetAndMail, 2, 0, 1, 2);
    bnSendDetails = new QPushButton(this);
    QFont bold = bnSendDetails->font();
    bold.setBold(true);
    bnSendDetails->setFont(bold);
    SetSendButton(false);
    connect(bnSendDetails, &QPushButton::clicked, this, [this] { bnSendDetailsClick(); });
    mailing->addWidget(bnSendDetails, 3, 0, 1, 2);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(new QLabel(QStringLiteral("Отправка письма:"), this));
    lblProgress = new QLabel(this);
    progressRow->addWidget(lblProgress);
    progressRow->addSpacing(16);
    progressRow->addWidget(new QLabel(QStringLiteral("e-mail:"), this));
    lblCurrentMail = new QLabel(this);
    progressRow->addWidget(lblCurrentMail, 1);
    mailing->addLayout(progressRow, 4, 0, 1, 2);
    root->addWidget(gbMailing);

    auto *gbStatus = new QGroupBox(QStringLiteral("Сообщения"), this);
    auto *status = new QVBoxLayout(gbStatus);
    cbShowOnlyErrors = new QCheckBox(QStringLiteral("Показывать только ошибки"), this);
    connect(cbShowOnlyErrors, &QCheckBox::toggled, this, [this] {
        if (!FLoading)
            SaveMailSettings();
    });
    status->addWidget(cbShowOnlyErrors);
    lbStatus = new QListWidget(this);
    lbStatus->setMinimumHeight(lbStatus->fontMetrics().lineSpacing() * 3);
    lbStatus->setStyleSheet(QStringLiteral("QListWidget::item { padding-left: 2px; }"));
    status->addWidget(lbStatus);
    root->addWidget(gbStatus, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    // During a mailing close() is refused by closeEvent, which turns it into a stop request, so
    // this button also works as a delayed close.
    connect(bnClose, &QPushButton::clicked, this, [this] {
        SaveMailSettings();
        close();
    });
    bottom->addWidget(bnClose);
    root->addLayout(bottom);
    FormMethods::SetObjectNames({
        {gbSmtpSetup, "gbSmtpSetup"},
        {plSmtpSetup, "plSmtpSetup"},
        {stSMTP, "stSMTP"},
        {stLogin, "stLogin"},
        {stPassword, "stPassword"},
        {stFromMail, "stFromMail"},
        {stFromName, "stFromName"},
        {stSubject, "stSubject"},
        {cbPort, "cbPort"},
        {cbImplicitTls, "cbImplicitTls"},
        {cbPlainTransport, "cbPlainTransport"},
        {rbCode_Win1251, "rbCode_Win1251"},
        {rbCode_KOI8, "rbCode_KOI8"},
        {rbCode_UTF8, "rbCode_UTF8"},
        {bnShowHideSmtpSetup, "bnShowHideSmtpSetup"},
        {lblSmtpSetup, "lblSmtpSetup"},
        {memBody, "memBody"},
        {cbZipBeforeSend, "cbZipBeforeSend"},
        {bnTestMail, "bnTestMail"},
        {edPath, "edPath"},
        {bnChooseDir, "bnChooseDir"},
        {bnChectDetAndMail, "bnChectDetAndMail"},
        {bnSendDetails, "bnSendDetails"},
        {lblProgress, "lblProgress"},
        {lblCurrentMail, "lblCurrentMail"},
        {cbShowOnlyErrors, "cbShowOnlyErrors"},
        {lbStatus, "lbStatus"},
        {bnClose, "bnClose"},
    });
}

// Changes only the look of the button. Whether it can be pressed is decided by UpdateMailButtons,
// and what a press does by FRunning.
void TfrmMailDetails::SetSendButton(bool running) {
    bnSendDetails->setText(running ? QStringLiteral("Остановить!")
                                   : QStringLiteral("Отправить детализации абонентам"));
    QPalette p = bnSendDetails->palette();
    p.setColor(QPalette::ButtonText, running ? QColor(Qt::red) : QColor(Qt::blue));
    bnSendDetails->setPalette(p);
}

// Loading and saving both take the key from here. They have to agree, or a stored password would
// decode to something else.
quint16 TfrmMailDetails::PasswordKey() const {
    return FContext.Settings ? FContext.Settings->MailPasswordKey : EncodeDecode::DefaultKey;
}

// Fills the controls from the settings file; without one they keep the state CreateControls gave
// them. Some reads depend on earlier ones: the plain transport choice is compared with the server
// name and the SMTPS box, so both have to be set before it.
void TfrmMailDetails::LoadMailSettings() {
    Platform::TMemIniFile *ini = FContext.IniFile;
    if (!ini)
        return;
    const QString s = IniSection();
    // Without this flag the change handlers would save half-loaded settings. With port 465 and
    // ImplicitTLS stored, setting the port would write the still unticked box back as false before
    // the line that reads it.
    FLoading = true;
    edPath->setText(ini->ReadString(s, QStringLiteral("Path"), QString()));
    stSMTP->setText(ini->ReadString(s, QStringLiteral("SMTP"), QString()));
    stLogin->setText(ini->ReadString(s, QStringLiteral("Login"), QString()));
    // Reverses SaveMailSettings: decode with the key, then convert from the ANSI code page. The
    // clear text stays in FPassword and the label gets asterisks, so the password must never be
    // taken from the label.
    FPassword = CodePage::DecodeAnsi(EncodeDecode::DecodeString(
        ini->ReadString(s, QStringLiteral("Password"), QString()), PasswordKey()));
    stPassword->setText(CommonMethods::StrToAsterisk(FPassword, -1));
    stFromMail->setText(ini->ReadString(s, QStringLiteral("FromMail"), QString()));
    stFromName->setText(ini->ReadString(s, QStringLiteral("FromName"), QString()));
    stSubject->setText(ini->ReadString(s, QStringLiteral("Subject"), QString()));
    const int port = ini->ReadInteger(s, QStringLiteral("Port"), 25);
    // A number outside 1 to 65535, such as 0 or 70000, falls back to 25. The same rule applies
    // when saving and when sending.
    cbPort->setCurrentText(QString::number(port >= 1 && port <= 65535 ? port : 25));
    cbImplicitTls->setChecked(ini->ReadBool(s, QStringLiteral("ImplicitTLS"), false));
    // The choice holds for the server it was made for only.
    const QString plainHost = ini->ReadString(s, QStringLiteral("PlainTransportServer"), QString());
    // Ticked only when a server name was stored, SMTPS is off, and the stored name equals the
    // present server, ignoring case and outer spaces. If the server entry in the file was changed
    // on its own, the choice no longer applies.
    cbPlainTransport->setChecked(!plainHost.isEmpty() && !cbImplicitTls->isChecked() &&
                                 plainHost.compare(stSMTP->text().trimmed(), Qt::CaseInsensitive) ==
                                     0);
    const QString code = ini->ReadString(s, QStringLiteral("Code"), QStringLiteral("Win1251"));
    if (code == QLatin1String("KOI8"))
        rbCode_KOI8->setChecked(true);
    else if (code == QLatin1String("UTF8"))
        rbCode_UTF8->setChecked(true);
    else
        rbCode_Win1251->setChecked(true);
    cbZipBeforeSend->setChecked(ini->ReadBool(s, QStringLiteral("ZipBeforeSend"), false));
    cbShowOnlyErrors->setChecked(ini->ReadBool(s, QStringLiteral("ShowInLogOnlyErrors"), false));
    // The body is stored as hex digits of its ANSI bytes, which keeps line breaks out of the
    // settings file. One closing CRLF is removed, since BodyText adds one, and the rest become
    // plain line feeds as the memo uses them. "A\n" is stored as 410D0A0D0A and comes back as
    // "A\n".
    QString body = CodePage::DecodeAnsi(
        QByteArray::fromHex(ini->ReadString(s, QStringLiteral("Body"), QString()).toLatin1()));
    if (body.endsWith(QLatin1String("\r\n")))
        body.chop(2);
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    memBody->setPlainText(body);
    // ToggleSmtpSetup flips the state rather than setting it, so this relies on the panel still
    // being expanded, as it is right after CreateControls.
    if (ini->ReadBool(s, QStringLiteral("HideSmtpSetup"), false))
        ToggleSmtpSetup();
    bnShowHideSmtpSetup->setChecked(plSmtpSetup->property("collapsed").toInt() == 0);
    FLoading = false;
}

// Gives the body with CRLF line ends and a closing CRLF, for both the settings file and the
// letter. "Hi\nA" becomes "Hi\r\nA\r\n". An empty memo gives an empty string instead of a lone
// line break.
QString TfrmMailDetails::BodyText() const {
    const QString text = memBody->toPlainText();
    if (text.isEmpty())
        return QString();
    return text.split(QLatin1Char('\n')).join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

// Writes the complete set of settings each time, whichever control changed, so every control has
// to hold a valid state when this runs. It does nothing without a settings file or while
// LoadMailSettings is filling the controls.
void TfrmMailDetails::SaveMailSettings() {
    Platform::TMemIniFile *ini = FContext.IniFile;
    if (!ini || FLoading)
        return;
    const QString s = IniSection();
    ini->WriteString(s, QStringLiteral("Path"), edPath->text());
    ini->WriteString(s, QStringLiteral("SMTP"), stSMTP->text());
    ini->WriteString(s, QStringLiteral("Login"), stLogin->text());
    ini->WriteString(s, QStringLiteral("Password"),
                     EncodeDecode::EncodeString(CodePage::EncodeAnsi(FPassword), PasswordKey()));
    ini->WriteString(s, QStringLiteral("FromMail"), stFromMail->text());
    ini->WriteString(s, QStringLiteral("FromName"), stFromName->text());
    ini->WriteString(s, QStringLiteral("Subject"), stSubject->text());
    const int port = cbPort->currentText().toInt();
    ini->WriteInteger(s, QStringLiteral("Port"), port >= 1 && port <= 65535 ? port : 25);
    ini->WriteBool(s, QStringLiteral("ImplicitTLS"), cbImplicitTls->isChecked());
    // Stores the server's name instead of a yes or no, so that loading can tell which server the
    // choice was made for. An empty name means it was not chosen.
    ini->WriteString(s, QStringLiteral("PlainTransportServer"),
                     cbPlainTransport->isChecked() ? stSMTP->text().trimmed() : QString());
    ini->WriteString(s, QStringLiteral("Code"),
                     rbCode_Win1251->isChecked() ? QStringLiteral("Win1251")
                     : rbCode_KOI8->isChecked()  ? QStringLiteral("KOI8")
                                                 : QStringLiteral("UTF8"));
    ini->WriteBool(s, QStringLiteral("ZipBeforeSend"), cbZipBeforeSend->isChecked());
    ini->WriteBool(s, QStringLiteral("ShowInLogOnlyErrors"), cbShowOnlyErrors->isChecked());
    ini->WriteBool(s, QStringLiteral("HideSmtpSetup"),
                   plSmtpSetup->property("collapsed").toInt() == 1);
    ini->WriteString(s, QStringLiteral("Body"),
                     QString::fromLatin1(CodePage::EncodeAnsi(BodyText()).toHex().toUpper()));
}

// The single place that derives what can be pressed from the server, the path, the check result
// and FRunning; call it after changing any of these. During a mailing the send button stays
// enabled because it is then the stop button, while the folder, the check and the test letter are
// locked.
void TfrmMailDetails::UpdateMailButtons() {
    bnTestMail->setEnabled(!stSMTP->text().isEmpty() && !FRunning);
    bnChectDetAndMail->setEnabled(!stSMTP->text().isEmpty() && !edPath->text().isEmpty() &&
                                  !FRunning);
    bnSendDetails->setEnabled(FRunning || (!stSMTP->text().isEmpty() && !edPath->text().isEmpty() &&
                                           FDetAndMailChecked && !FMailList.isEmpty()));
    bnChooseDir->setEnabled(!FRunning);
    edPath->setReadOnly(FRunning);
}

void TfrmMailDetails::ToggleSmtpSetup() {
    // The state is kept in a property, which reads as 0 while unset, that is, expanded.
    // isVisible() would not do: it is false for every child until the window is shown, and loading
    // calls this before then.
    const bool collapsed = plSmtpSetup->property("collapsed").toInt() == 1;
    plSmtpSetup->setVisible(collapsed);
    plSmtpSetup->setProperty("collapsed", collapsed ? 0 : 1);
    // A click has already flipped the checkable button, but a double click on the group box or a
    // call during loading has not. Setting it from the panel's state brings the two together in
    // each case.
    bnShowHideSmtpSetup->setChecked(collapsed);
    if (!FLoading)
        SaveMailSettings();
}

void TfrmMailDetails::SetPassword(const QString &Password) {
    FPassword = Password;
    stPassword->setText(CommonMethods::StrToAsterisk(FPassword, -1));
}

// Asks for a new value in an input box and stores it in FPassword, a label or the memo. A
// cancelled box changes nothing. Editing is refused during a mailing, because each message reads
// the controls afresh and the letters of one run could then differ.
void TfrmMailDetails::EditMailField(const QString &Field) {
    if (FRunning)
        return;
    for (const TFieldEditor &e : kEditors) {
        if (Field != QLatin1String(e.Field))
            continue;
        Platform::InputRequest r;
        r.parent = this;
        r.caption = QString::fromUtf8(e.Caption);
        r.prompt = QString::fromUtf8(e.Prompt);
        r.lines = e.Lines;
        r.password = e.Password;
        QLabel *label = Field == QLatin1String("SMTP")       ? stSMTP
                        : Field == QLatin1String("Login")    ? stLogin
                        : Field == QLatin1String("FromMail") ? stFromMail
                        : Field == QLatin1String("FromName") ? stFromName
                        : Field == QLatin1String("Subject")  ? stSubject
                                                             : nullptr;
        if (e.Password)
            r.value = FPassword;
        else if (label)
            r.value = label->text();
        else
            r.value = memBody->toPlainText();
        const std::optional<QString> v = Dialogs::Input(r);
        if (!v)
            return;
        if (e.Password) {
            SetPassword(*v);
        } else if (label) {
            // Plain transport chosen for one server is not carried over to another.
            if (label == stSMTP &&
                v->trimmed().compare(stSMTP->text().trimmed(), Qt::CaseInsensitive) != 0) {
                // The server label still holds the old name here, so the save that unticking would
                // trigger is suppressed. The SaveMailSettings call further down writes the new
                // name and the cleared choice together. A mere change of case or outer spaces does
                // not get this far.
                FLoading = true;
                cbPlainTransport->setChecked(false);
                FLoading = false;
            }
            label->setText(*v);
        } else {
            QString body = *v;
            body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            memBody->setPlainText(body);
            // The body has no influence on which buttons are enabled, so this branch saves and
            // leaves without updating them.
            SaveMailSettings();
            return;
        }
        SaveMailSettings();
        UpdateMailButtons();
        return;
    }
}

void TfrmMailDetails::bnChooseDirClick() {
    QString dir = edPath->text();
    if (!CommonMethods::SelectDirectory(QStringLiteral("Папка с подготовленными детализациями"),
                                        dir, this))
        return;
    edPath->setText(dir);
    SaveMailSettings();
    // Choosing the folder that is already entered does not change the text, so textChanged stays
    // silent. Resetting the flag here makes a new check necessary in that case too.
    FDetAndMailChecked = false;
    UpdateMailButtons();
}

// While the errors-only box is ticked, information lines are dropped rather than hidden, so
// unticking it later does not bring them back. Making the new line current scrolls the list to it.
void TfrmMailDetails::AddMailStatus(TMailStatus Kind, const QString &Text) {
    if (Kind == msInfo && cbShowOnlyErrors->isChecked())
        return;
    auto *item = new QListWidgetItem(Text, lbStatus);
    item->setData(Qt::UserRole, int(Kind));
    item->setForeground(Kind == msError ? QBrush(Qt::red) : palette().brush(QPalette::WindowText));
    item->setBackground(palette().brush(QPalette::Window));
    lbStatus->setCurrentItem(item);
}

// Reads the cell that holds the addresses as raw text, which SplitEmails takes apart later.
// Whatever goes wrong, be it an unreadable file or a missing sheet, the caller gets one and the
// same error about an unrecognised format, and the original cause is not passed on.
QString TfrmMailDetails::ReadDetailEmails(const QString &Path) {
    try {
        Platform::TExcelReader reader(Path);
        const int index = reader.IndexOf(InfoSheetName());
        if (index <= 0)
            throw Rtl::Exception(QStringLiteral("no sheet"));
        return CommonMethods::Trim(reader.ReadSheet(index).Value(6, 2).ToString());
    } catch (...) {
        throw TxException(QStringLiteral("Нераспознанный формат детализации"),
                          {QStringLiteral("{E6394BB0-4D1D-4DE5-977D-CF09B80DFD1A}")});
    }
}

QStringList TfrmMailDetails::SplitEmails(const QString &Text) {
    QString t = Text;
    t.replace(QLatin1Char(','), QLatin1Char(';'));
    // The pair has to be replaced before the single characters. Otherwise each CRLF would give two
    // separators and an empty entry between two addresses, which the check reports as an error.
    t.replace(QLatin1String("\r\n"), QLatin1String(";"));
    t.replace(QLatin1Char('\r'), QLatin1Char(';'));
    t.replace(QLatin1Char('\n'), QLatin1Char(';'));
    // As the lines of a text: a break at the very end opens no further line.
    QStringList lines = t.split(QLatin1Char(';'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Gives the checked list as "address=path" lines. A workbook with several addresses appears once
// for each of them.
QStringList TfrmMailDetails::MailList() const {
    QStringList out;
    for (const TMailItem &m : FMailList)
        out << m.Address + QLatin1Char('=') + m.Path;
    return out;
}

// Rebuilds FMailList from the folder. The list gets one entry per valid address, so a workbook
// with two good addresses leads to two letters. Errors are collected as status lines and summed up
// in a single box at the end.
void TfrmMailDetails::bnChectDetAndMailClick() {
    if (FRunning)
        return;
    FMailList.clear();
    lbStatus->clear();
    bool error = false;
    const QDir dir(edPath->text());
    // A pattern has to match the whole name, so "*.xls" does not cover .xlsx files and both are
    // listed. Hidden and system files are included. Sorting by name fixes the order in which the
    // letters go out.
    const QStringList files = dir.entryList({QStringLiteral("*.xls"), QStringLiteral("*.xlsx")},
                                            QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &f : files) {
        const QString path = dir.filePath(f);
        // The try block is inside the loop, so one unreadable workbook becomes an error line and
        // the remaining files are still checked. The cell is read before the inner loop begins, so
        // such a file adds no addresses.
        try {
            for (const QString &line : SplitEmails(ReadDetailEmails(path))) {
                const QString address = CommonMethods::Trim(line);
                if (address.isEmpty()) {
                    AddMailStatus(msError, f + QStringLiteral(": Не указан E-Mail адрес"));
                    error = true;
                } else if (CommonMethods::CheckEmail(address)) {
                    FMailList.append({address, path});
                } else {
                    AddMailStatus(msError,
                                  f + QStringLiteral(": Неправильный E-Mail адрес: ") + address);
                    error = true;
                }
            }
        } catch (const std::exception &e) {
            AddMailStatus(msError, Rtl::ExceptionMessage(e));
            error = true;
        }
    }
    if (FMailList.isEmpty()) {
        AddMailStatus(msError, QStringLiteral("Не найдено ни одной детализации для отсылки (не "
                                              "заполнены e-mail адреса)"));
        error = true;
    }
    if (error)
        Dialogs::Warning(QStringLiteral("Найдены ошибки!\r\nПодробности смотри в окне сообщений"),
                         QStringLiteral("Найдены ошибки"), this);
    else
        Dialogs::Information(QStringLiteral("Детализации и E-mail адреса успешно проверены."),
                             QStringLiteral("Ошибок нет"), this);
    // Errors do not prevent sending. With two good addresses and one bad, the warning appears, yet
    // the counter shows 0/2 and the send button is enabled. An empty list keeps that button
    // disabled whatever the flag says, since UpdateMailButtons tests both.
    if (!FMailList.isEmpty()) {
        FDetAndMailChecked = true;
        lblProgress->setText(QStringLiteral("0/%1").arg(FMailList.size()));
        AddMailStatus(msInfo,
                      QStringLiteral("Для отправки подготовлено писем: %1").arg(FMailList.size()));
    }
    UpdateMailButtons();
}

// Starts the mailing, or stops a running one. The loop runs on the GUI thread, so the stop arrives
// as a nested call of this method while events are being processed: it clears FRunning and
// returns, and the outer call finds the flag cleared when it next tests it.
void TfrmMailDetails::bnSendDetailsClick() {
    if (FRunning) {
        FRunning = false;
        return;
    }
    FRunning = true;
    SetSendButton(true);
    lbStatus->clear();
    UpdateMailButtons();
    // The list is worked on as it was when the mailing started.
    const QList<TMailItem> list = FMailList;
    bool refused = false;
    try {
        for (int i = 0; i < list.size() && FRunning; ++i) {
            // The pause lies between messages and not before the first: three letters bring two
            // pauses of 1000 milliseconds.
            if (i > 0)
                Wait(1000);
            lblProgress->setText(QStringLiteral("%1/%2").arg(i + 1).arg(list.size()));
            lblCurrentMail->setText(list.at(i).Address);
            // Lets the labels repaint before the blocking send and delivers waiting clicks, among
            // them the one on the stop button.
            QCoreApplication::processEvents();
            try {
                SendDetailMail(list.at(i).Path, list.at(i).Address);
                AddMailStatus(msInfo, QStringLiteral("Детализация \"") +
                                          QFileInfo(list.at(i).Path).fileName() +
                                          QStringLiteral("\" отправлена на: ") +
                                          list.at(i).Address);
            } catch (const Platform::ESmtpServerError &e) {
                // No further message would fare better: the mailing ends here.
                const QString text = ServerErrorMessage(e);
                AddMailStatus(msError, text);
                Dialogs::Error(text, QStringLiteral("Ошибка"), this);
                refused = true;
                break;
            } catch (const std::exception &e) {
                AddMailStatus(msError, Rtl::ExceptionMessage(e));
            }
        }
        // A run ends in one of three ways. If it got through the list, this line is added; if
        // FRunning was cleared, the interruption is reported below; after a server error the flag
        // is still set and refused is true, so the error already logged stays the last word.
        if (FRunning && !refused)
            AddMailStatus(msInfo, QStringLiteral("Рассылка детализаций по e-mail окончена"));
    } catch (...) {
        // Whatever ended the loop, the window comes back to its idle state below.
    }
    if (!FRunning)
        AddMailStatus(msError, QStringLiteral("Рассылка прервана пользователем"));
    // The flag has to be cleared before the buttons are updated and before close(), because
    // closeEvent refuses to close while it is set.
    FRunning = false;
    SetSendButton(false);
    UpdateMailButtons();
    // Carries out the close that closeEvent put off. It stays the last step, since an accepted
    // close hands the window over for deletion.
    if (FCloseAfterRun)
        close();
}

void TfrmMailDetails::ZipDetailFile(const QString &FileName, const QString &ZipName) {
    Platform::Zip::ZipOneFile(FileName, ZipName, QFileInfo(FileName).fileName());
}

// Windows-1251 is the fallback when no button is checked, which is the state without a settings
// file.
TextEncoding TfrmMailDetails::CharSet() const {
    if (rbCode_KOI8->isChecked())
        return TextEncoding::Koi8R;
    if (rbCode_UTF8->isChecked())
        return TextEncoding::Utf8;
    return TextEncoding::Windows1251;
}

// Reads the controls at the moment of sending, so a changed setting takes effect without a reload.
// The host is trimmed and the port checked as in saving.
Platform::TSmtpSettings TfrmMailDetails::SmtpSettings() const {
    Platform::TSmtpSettings s;
    s.Host = stSMTP->text().trimmed();
    const int port = cbPort->currentText().toInt();
    s.Port = port >= 1 && port <= 65535 ? port : 25;
    s.Security = cbImplicitTls->isChecked()      ? Platform::TSmtpSecurity::ImplicitTls
                 : cbPlainTransport->isChecked() ? Platform::TSmtpSecurity::Plain
                                                 : Platform::TSmtpSecurity::StartTls;
    // Without a login both name and password stay unset, even when a password is stored.
    if (!stLogin->text().isEmpty()) {
        s.UserName = stLogin->text();
        s.Password = FPassword;
    }
    return s;
}

QString TfrmMailDetails::NoEncryptionMessage(const QString &host, int port) {
    return QStringLiteral("SMTP-сервер \"%1:%2\" не предлагает шифрования соединения "
                          "(STARTTLS). Письма не отправлены, пароль серверу не передан.\r\n"
                          "Чтобы отправлять письма через этот сервер открыто, отметьте "
                          "\"Без шифрования\" в настройках почтового сервера.")
        .arg(host)
        .arg(port);
}

QString TfrmMailDetails::UntrustedCertificateMessage(const QString &host, int port) {
    return QStringLiteral("Сертификат SMTP-сервера \"%1:%2\" не является доверенным "
                          "(он самоподписан, выдан неизвестным центром сертификации или другому "
                          "серверу). Письма не отправлены, пароль серверу не передан.\r\n"
                          "Чтобы отправлять письма через этот сервер, добавьте его сертификат "
                          "в доверенные сертификаты системы.")
        .arg(host)
        .arg(port);
}

// Gives the text for an error that ends a mailing or a test letter. The two special error types
// are recognised by their dynamic type and get an explanation with host and port; any other server
// error keeps its own message.
QString TfrmMailDetails::ServerErrorMessage(const Platform::ESmtpServerError &e) {
    if (dynamic_cast<const Platform::ESmtpUntrustedCertificate *>(&e))
        return UntrustedCertificateMessage(e.Host(), e.Port());
    if (dynamic_cast<const Platform::ESmtpNoEncryption *>(&e))
        return NoEncryptionMessage(e.Host(), e.Port());
    return Rtl::ExceptionMessage(e);
}

// Builds one letter from the current controls and hands it to Send. Nothing is caught here: the
// mailing loop and the test letter each decide for themselves what a failure means.
void TfrmMailDetails::SendDetailMail(const QString &Path, const QString &Address) {
    QString attachment = Path;
    // The archive lives in a folder of its own that goes with it.
    std::unique_ptr<QTemporaryDir> zipDir;
    if (cbZipBeforeSend->isChecked()) {
        zipDir = std::make_unique<QTemporaryDir>();
        if (!zipDir->isValid())
            throw Rtl::EInOutError(QStringLiteral("Не удалось создать временную папку"));
        // completeBaseName cuts off only the last suffix, so "a.b.xlsx" becomes "a.b.zip";
        // baseName would give "a.zip".
        attachment = zipDir->filePath(QFileInfo(Path).completeBaseName() + QStringLiteral(".zip"));
        ZipDetailFile(Path, attachment);
    }
    QFile file(attachment);
    if (!file.open(QIODevice::ReadOnly))
        throw Rtl::EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(attachment, file.errorString()));
    Platform::TMailMessage m;
    m.Body = BodyText();
    m.Subject = stSubject->text();
    m.CharSet = CharSet();
    m.FromAddress = stFromMail->text().trimmed();
    if (!stFromName->text().isEmpty())
        m.FromName = stFromName->text();
    m.ToAddress = Address;
    m.AttachmentName = QFileInfo(attachment).fileName();
    // The whole file is read into memory, so the message does not depend on the temporary folder.
    // The file is closed before that folder is removed at the end of the method, as an open file
    // can block removal on Windows.
    m.AttachmentData = file.readAll();
    file.close();
    m.Mailer = QStringLiteral("Tarvexa ") + Version::GetVersion();
    Send(SmtpSettings(), m);
}

// Sends the embedded sample workbook through SendDetailMail, so server, encoding, letter text and
// zipping are tried exactly as a mailing would use them. No folder check is needed beforehand.
void TfrmMailDetails::bnTestMailClick() {
    if (FRunning)
        return;
    Platform::InputRequest r;
    r.parent = this;
    r.caption = QStringLiteral("Тестовый E-mail");
    r.prompt = QStringLiteral("E-Mail для тестового письма");
    if (FContext.IniFile)
        r.value = FContext.IniFile->ReadString(IniSection(), QStringLiteral("TestMail"), QString());
    const std::optional<QString> v = Dialogs::Input(r);
    if (!v)
        return;
    const QString address = *v;
    if (!CommonMethods::CheckEmail(address)) {
        Dialogs::Error(QStringLiteral("\"%1\" - неправильный E-Mail адрес!").arg(address),
                       QStringLiteral("Ошибка"), this);
        return;
    }
    // Stored after the address has passed the check and before sending, so the next test offers it
    // again even if this one fails.
    if (FContext.IniFile)
        FContext.IniFile->WriteString(IniSection(), QStringLiteral("TestMail"), address);
    try {
        RegisterResources();
        QTemporaryDir dir;
        if (!dir.isValid())
            throw Rtl::EInOutError(QStringLiteral("Не удалось создать временную папку"));
        const QString file = dir.filePath(kTestWorkbookName);
        CommonMethods::SaveResourceToFile(file, QStringLiteral("_5551234001_xls"));
        SendDetailMail(file, address);
        Dialogs::Information(QStringLiteral("Тестовое письмо успешно отправлено!"),
                             QStringLiteral("Проверка настроек E-Mail"), this);
    } catch (const Platform::ESmtpServerError &e) {
        Dialogs::Error(ServerErrorMessage(e), QStringLiteral("Ошибка"), this);
    } catch (...) {
        TxException::ApplicationException(this, std::current_exception());
    }
}

// Watches the group box for a double click and the labels and memo viewport for a left click.
// Returning true ends the handling of an event that was used; everything else goes on to the base
// class, so scrolling and selecting in the memo still work.
bool TfrmMailDetails::eventFilter(QObject *watched, QEvent *event) {
    if (watched == gbSmtpSetup && event->type() == QEvent::MouseButtonDblClick) {
        ToggleSmtpSetup();
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const QString field = watched->property(kFieldProperty).toString();
        if (!field.isEmpty() && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            EditMailField(field);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmMailDetails::showEvent(QShowEvent *event) {
    // A window can be shown several times, for instance after being hidden. Restoring the place
    // only on the first showing keeps a later one from moving it back.
    if (!FPositionLoaded) {
        FPositionLoaded = true;
        if (FContext.IniFile)
            FormMethods::LoadFormPosition(FContext.IniFile, this, IniSection());
        // The whole window, its list and "Закрыть" included, stays reachable on a small screen.
        if (!testAttribute(Qt::WA_Resized))
            adjustSize();
        if (!FormMethods::HasSavedPlace(FContext.IniFile, IniSection()))
            FormMethods::CentreOnOwner(this);
        // Comes last because it needs the final size and position, whether these were restored or
        // come from adjustSize and centring.
        FormMethods::KeepOnScreen(this);
    }
    UpdateMailButtons();
    QWidget::showEvent(event);
}

// Refusing the close keeps the object alive while bnSendDetailsClick is still running on it.
// Clearing FRunning asks that loop to end, and FCloseAfterRun makes it call close() again, which
// then passes this test and saves the settings.
void TfrmMailDetails::closeEvent(QCloseEvent *event) {
    if (FRunning) {
        // Closing stops the mailing; the window goes when the message under way is done.
        FRunning = false;
        FCloseAfterRun = true;
        event->ignore();
        return;
    }
    SaveMailSettings();
    QWidget::closeEvent(event);
}

} // namespace Korimo::Forms::MailDetails
