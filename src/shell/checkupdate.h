#pragma once

// The update check: asks the update server for the current version text and compares it
// with the running version.

#include "shell/windowcontext.h"

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

namespace Platform {
class THttpGet;
}

namespace Korimo::Forms::CheckUpdate {

// What a version file says about the running version.
enum class TVersionAnswer { UpToDate, NewVersion, Unrecognised };

class TfrmCheckUpdate : public QWidget {
    Q_OBJECT
public:
    TfrmCheckUpdate(QWidget *Owner, const TWindowContext &Context);
    ~TfrmCheckUpdate() override;

    // Centres the window on the screen, shows it and starts the timer: the request goes out
    // at its first tick, the time-out is its second. Returns at once; the window frees itself
    // when closed.
    void CheckForUpdates();

    // URL with "r=" and Random joined by "&" when it holds "?", else by "?".
    static QString NoCacheUrl(const QString &Url, int Random);
    // The value of the line named "Version" (name without regard to case) compared with the
    // running version; Value gets that line's value.
    static TVersionAnswer ParseAnswer(const QString &Text, const QString &RunningVersion,
                                      QString *Value = nullptr);

    // Characters of the server's version text that the result shows.
    static constexpr qsizetype ShownVersionLimit = 40;

    bool FormClosed() const { return FFormClosed; }
    bool Canceled() const { return FCanceled; }
    // Whether the request has gone out.
    bool Requested() const { return FRequested; }
    // Delays of the timer, ms: the first tick and the time-out after the request.
    void SetDelays(int startDelayMs, int timeoutMs) {
        StartDelayMs = startDelayMs;
        TimeoutMs = timeoutMs;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    int StartDelayMs = 1000;
    int TimeoutMs = 180000;
    QLabel *lblCurrentVersion;
    QLabel *lblChecking;
    QProgressBar *ProgressBar;
    QLabel *lblNotFound;
    QLabel *lblFound;
    QLabel *lblError;
    QTimer *StartStopTimer;

    void TimerTick();
    void NavigateNoCache(const QString &Url);
    void DocumentComplete(int Status, const QByteArray &Body, const QString &Error);
    void ShowResult(QLabel *Label, const QString &Text);

    TWindowContext FContext;
    Platform::THttpGet *FHttp = nullptr;
    bool FFormClosed = false;
    bool FCanceled = false;
    bool FRequested = false;
    int FTimerTag = 0;
};

} // namespace Korimo::Forms::CheckUpdate
