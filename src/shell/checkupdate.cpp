/*
 * Fetches a version text over HTTP and shows whether the running version is current. One timer
 * drives two phases, told apart by FTimerTag: CheckForUpdates arms the first tick, that tick sends
 * the request and re-arms the timer as a time-out, and the second tick gives up. An answer comes
 * back through DocumentComplete, which stops the timer, has ParseAnswer judge the text and lets
 * ShowResult put one label in the progress bar's place. FCanceled is shared by the time-out, the
 * close and the answer, so that a late answer is dropped.
 */
#include "shell/checkupdate.h"

#include "core/txexception.h"
#include "core/version.h"
#include "forms/formmethods.h"
#include "platform/mail/httpget.h"
#include "platform/os/shellopen.h"
#include "platform/rtl/outsidetext.h"
#include "shell/webaddresses.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace Korimo::Forms::CheckUpdate {

using Classes::Exceptions::TxException;

namespace {

// Changes one role in a copy of the label's palette and sets it back, so the label's other colours
// stay as they were.
void SetColor(QLabel *label, const QColor &color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

} // namespace

TfrmCheckUpdate::TfrmCheckUpdate(QWidget *Owner, const TWindowContext &Context)
    : QWidget(Owner, Qt::Window), FContext(Context) {
    // The window deletes itself on close, so it has to be created with new and the caller must not
    // delete it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Проверка обновлений - Tarvexa ") + Version::GetVersion());
    auto *root = new QVBoxLayout(this);
    auto *versionRow = new QHBoxLayout;
    versionRow->addWidget(new QLabel(QStringLiteral("Ваша версия программы: "), this));
    lblCurrentVersion = new QLabel(Version::GetVersion(), this);
    versionRow->addWidget(lblCurrentVersion);
    versionRow->addStretch();
    root->addLayout(versionRow);
    lblChecking = new QLabel(QStringLiteral("Проверяется наличие новой версии программы "), this);
    root->addWidget(lblChecking);
    // The progress bar and the three results share one place.
    ProgressBar = new QProgressBar(this);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    root->addWidget(ProgressBar);
    lblNotFound = new QLabel(this);
    lblFound = new QLabel(this);
    lblError = new QLabel(this);
    for (QLabel *l : {lblNotFound, lblFound, lblError}) {
        // The server's answer is shown as it is written, never as markup.
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignHCenter);
        l->hide();
        root->addWidget(l);
    }
    SetColor(lblFound, Qt::blue);
    lblFound->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so eventFilter gives this label its hover colours and its
    // click.
    lblFound->installEventFilter(this);
    root->addSpacing(10);

    StartStopTimer = new QTimer(this);
    Classes::Common::FormMethods::SetObjectNames({
        {lblCurrentVersion, "lblCurrentVersion"},
        {lblChecking, "lblChecking"},
        {ProgressBar, "ProgressBar"},
        {lblNotFound, "lblNotFound"},
        {lblFound, "lblFound"},
        {lblError, "lblError"},
        {StartStopTimer, "StartStopTimer"},
    });
    StartStopTimer->setSingleShot(false);
    connect(StartStopTimer, &QTimer::timeout, this, &TfrmCheckUpdate::TimerTick);
    FHttp = new Platform::THttpGet(this);
    connect(FHttp, &Platform::THttpGet::Progress, this, [this](qint64 received, qint64 total) {
        // An unknown size sets the maximum to 0, which together with the minimum of 0 turns the
        // bar into a busy indicator. A known size is capped at 1 << 30 so that the maximum fits an
        // int.
        ProgressBar->setMaximum(total > 0 ? int(qMin<qint64>(total, 1 << 30)) : 0);
        if (total > 0)
            ProgressBar->setValue(int(qMin(received, total)));
    });
    connect(FHttp, &Platform::THttpGet::Finished, this, &TfrmCheckUpdate::DocumentComplete);
}

TfrmCheckUpdate::~TfrmCheckUpdate() = default;

void TfrmCheckUpdate::CheckForUpdates() {
    // The size is settled first because the centring below uses it: on a 1920 x 1080 screen a 400
    // x 150 window goes to 760, 465.
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->geometry();
        move(desk.width() / 2 - width() / 2, desk.height() / 2 - height() / 2);
    }
    show();
    FTimerTag = 0;
    StartStopTimer->setInterval(StartDelayMs);
    StartStopTimer->start();
}

// The changing number makes each address look new to a cache on the way. With Random 42, "page"
// becomes "page?r=42" and "page?a=1" becomes "page?a=1&r=42".
QString TfrmCheckUpdate::NoCacheUrl(const QString &Url, int Random) {
    return Url + (Url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
           QStringLiteral("r=") + QString::number(Random);
}

// The first "Version" line decides, even when its value is empty, which gives Unrecognised. Values
// are compared as text for equality, not ordered: "Version=2.1" against a running "2.0" gives
// NewVersion, and against "2.1" UpToDate.
TVersionAnswer TfrmCheckUpdate::ParseAnswer(const QString &Text, const QString &RunningVersion,
                                            QString *Value) {
    QString t = Text;
    // The pair is replaced before the lone "\r"; in the other order one Windows line end would
    // become two line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString value;
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A position of -1 means no "=" and 0 an empty name; both are skipped. The name is not
        // trimmed, so a space before or after it prevents a match.
        if (eq > 0 && line.left(eq).compare(QLatin1String("Version"), Qt::CaseInsensitive) == 0) {
            value = line.mid(eq + 1);
            break;
        }
    }
    if (Value)
        *Value = value;
    if (!lines.isEmpty() && !value.isEmpty() &&
        value.compare(RunningVersion, Qt::CaseInsensitive) == 0)
        return TVersionAnswer::UpToDate;
    if (!value.isEmpty())
        return TVersionAnswer::NewVersion;
    return TVersionAnswer::Unrecognised;
}

void TfrmCheckUpdate::TimerTick() {
    if (FTimerTag == 0) {
        StartStopTimer->stop();
        StartStopTimer->setInterval(TimeoutMs);
        FTimerTag = 1;
        // The time-out runs before the request goes out, so DocumentComplete can stop it however
        // early it comes. If the request throws, the timer goes on and its tick shows the time-out
        // text.
        StartStopTimer->start();
        FCanceled = false;
        try {
            NavigateNoCache(TWebAddresses::VersionFileUrl(FContext.IniFile));
        } catch (...) {
            // An exception must not leave a slot called from the event loop, so it is reported
            // here.
            TxException::ApplicationException(this, std::current_exception());
        }
        return;
    }
    StartStopTimer->stop();
    // Set before Stop, so that a Finished signal raised from here on is ignored by
    // DocumentComplete.
    FCanceled = true;
    ShowResult(lblError, QStringLiteral("Превышен интервал ожидания ответа !"));
    FHttp->Stop();
}

void TfrmCheckUpdate::NavigateNoCache(const QString &Url) {
    const QString address = NoCacheUrl(Url, int(QRandomGenerator::global()->bounded(1000000)));
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) {
        const Rtl::Exception cause(QStringLiteral("Invalid address \"%1\"").arg(address));
        throw TxException(QStringLiteral("TfrmWB.NavigateNoCache -- > ") + cause.Message(),
                          {QStringLiteral("{2C23F5DC-9779-4B77-AC5D-5F2142B54749}")}, cause);
    }
    // Reached only with a valid address, so Requested stays false when the address was refused.
    FRequested = true;
    FHttp->Start(address);
}

void TfrmCheckUpdate::DocumentComplete(int Status, const QByteArray &Body, const QString &Error) {
    StartStopTimer->stop();
    if (FCanceled)
        return;
    ProgressBar->hide();
    // An error page, like a failed request, has no version to read.
    const bool page = Error.isEmpty() && Status >= 200 && Status < 300;
    QString value;
    // A failed request or an error page is parsed as empty text, which gives Unrecognised and so
    // ends at the same label as an unreadable answer.
    switch (
        ParseAnswer(page ? QString::fromUtf8(Body) : QString(), Version::GetVersion(), &value)) {
    case TVersionAnswer::UpToDate:
        ShowResult(lblNotFound, QStringLiteral("У Вас установлена последняя версия программы!"));
        break;
    case TVersionAnswer::NewVersion:
        ShowResult(lblFound, QStringLiteral("Обнаружена новая версия: ") +
                                 Rtl::OutsideText(value, ShownVersionLimit));
        break;
    case TVersionAnswer::Unrecognised:
        ShowResult(lblError, QStringLiteral("От сервера получен нераспознанный ответ"));
        break;
    }
}

void TfrmCheckUpdate::ShowResult(QLabel *Label, const QString &Text) {
    ProgressBar->hide();
    Label->setText(Text);
    Label->show();
}

bool TfrmCheckUpdate::eventFilter(QObject *watched, QEvent *event) {
    if (watched == lblFound) {
        switch (event->type()) {
        case QEvent::Enter:
            SetColor(lblFound, Qt::red);
            break;
        case QEvent::Leave:
            SetColor(lblFound, Qt::blue);
            break;
        case QEvent::MouseButtonRelease:
            // The running version goes along in the query, for example "?update_2.0". Returning
            // true ends the event here, while Enter and Leave pass on to the base class.
            Platform::TShellOpen::Open(QUrl(TWebAddresses::DownloadPageUrl(FContext.IniFile) +
                                            QStringLiteral("?update_") + Version::GetVersion()));
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmCheckUpdate::closeEvent(QCloseEvent *event) {
    // Deletion on close is deferred to the event loop, so the timer and the request are stopped
    // now and FCanceled covers an answer that still arrives in between.
    StartStopTimer->stop();
    FHttp->Stop();
    FCanceled = true;
    FFormClosed = true;
    QWidget::closeEvent(event);
}

} // namespace Korimo::Forms::CheckUpdate
