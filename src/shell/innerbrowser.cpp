/*
 * Shows a web page in its own window while displaying an altered form of its address. Navigate
 * gives the real address to the browser and the rewritten one to the read-only line. The window's
 * place is read from the settings section in the constructor and written back in the destructor,
 * which closing triggers through WA_DeleteOnClose.
 */
#include "shell/innerbrowser.h"

#include "core/globals.h"
#include "forms/formmethods.h"
#include "platform/browser/webbrowser.h"
#include "platform/ini/memini.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QVBoxLayout>

namespace Korimo::Forms::InnerBrowser {

// A QPointer turns null by itself when the window is destroyed, so closing needs no reset here.
QPointer<TfrmInnerBrowser> frmInnerBrowser;

namespace {

// The designed place.
constexpr int kLeft = 200;
constexpr int kTop = 120;
constexpr int kWidth = 900;
constexpr int kHeight = 640;

} // namespace

TfrmInnerBrowser::TfrmInnerBrowser(QWidget *AOwner, const QString &IniSection)
    : QWidget(AOwner, Qt::Window), FIniSection(IniSection) {
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    edAddress = new QLineEdit(this);
    edAddress->setReadOnly(true);
    layout->addWidget(edAddress);
    WebBrowser1 = new Platform::TWebBrowser(this);
    layout->addWidget(WebBrowser1, 1);
    StatusBar1 = new QStatusBar(this);
    Classes::Common::FormMethods::SetObjectNames({
        {edAddress, "edAddress"},
        {WebBrowser1, "WebBrowser1"},
        {StatusBar1, "StatusBar1"},
    });
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);
    connect(WebBrowser1, &Platform::TWebBrowser::StatusTextChange, StatusBar1,
            [this](const QString &text) { StatusBar1->showMessage(text); });

    const Platform::TMemIniFile *ini = Korimo::IniFile;
    // Without a settings file, or without the key in it, the designed value is used.
    auto read = [&](const char *key, int def) {
        return ini ? ini->ReadInteger(FIniSection, QString::fromLatin1(key), def) : def;
    };
    move(read("Left", kLeft), read("Top", kTop));
    resize(read("Width", kWidth), read("Height", kHeight));
    show();
    // A place remembered on a larger screen is fitted to this one.
    Classes::Common::FormMethods::KeepOnScreen(this);
    WebBrowser1->LoadBlank();
}

// x() and y() include the window frame as move() does, while width() and height() leave it out as
// resize() does, so the place does not drift from run to run.
TfrmInnerBrowser::~TfrmInnerBrowser() {
    if (Platform::TMemIniFile *ini = Korimo::IniFile) {
        ini->WriteInteger(FIniSection, QStringLiteral("Left"), x());
        ini->WriteInteger(FIniSection, QStringLiteral("Top"), y());
        ini->WriteInteger(FIniSection, QStringLiteral("Width"), width());
        ini->WriteInteger(FIniSection, QStringLiteral("Height"), height());
    }
}

// The match may fall anywhere in the text: "page?TXC=12&a=1" is shown as "page?q=12&a=1". Only the
// local copy is changed.
QString TfrmInnerBrowser::ShownAddress(const QString &Address) {
    static const QRegularExpression key(QStringLiteral("txc="),
                                        QRegularExpression::CaseInsensitiveOption);
    QString shown = Address;
    return shown.replace(key, QStringLiteral("q="));
}

void TfrmInnerBrowser::Navigate(const QString &Address, const QString &ACaption) {
    setWindowTitle(ACaption);
    edAddress->setText(ShownAddress(Address));
    WebBrowser1->Navigate(QUrl(Address));
}

void TfrmInnerBrowser::closeEvent(QCloseEvent *event) {
    // Loading is stopped first, because accepting the close leads to deletion of this window and
    // the browser in it.
    WebBrowser1->Stop();
    event->accept();
}

} // namespace Korimo::Forms::InnerBrowser
