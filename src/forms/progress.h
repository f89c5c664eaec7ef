#pragma once

// The small progress window that long work on the UI thread drives.

#include "core/iprogress.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace Korimo::Forms::Progress {

class TfrmProgress : public QWidget {
    Q_OBJECT
public:
    // Milliseconds of a steady clock; empty: the process's own.
    using TClock = std::function<qint64()>;

    explicit TfrmProgress(QWidget *parent = nullptr, TClock Clock = {});

private:
    // The progress form drives the window's controls and its stop flag.
    friend class TProgressForm;

    QLabel *lblCaption;
    QLabel *lblMessage;
    QLabel *lblNumByNum;
    QProgressBar *ProgressBar;
    QLabel *lblPercent;
    QLabel *lblTimerSpend;
    QLabel *lblTimerLeft;
    QPushButton *bnStop;
    QProgressBar *ProgressBar2;
    QTimer *WorkTimer;
    // The row of lblMessage and lblNumByNum.
    QHBoxLayout *MessageRow;

    qint64 FTimerStart = 0;
    bool *FVarStop = nullptr;
    QString FStopMessage;
    int FTimerLeft_ProgressPosition = 0;
    qint64 FTimerLeft_PrevTimeSpend = 0;

public:
    void UpdateTimerLabels();
    void bnStopClick();

    qint64 TickCount() const { return FClock(); }
    // The position at which the remaining time was last estimated.
    int TimerLeftProgressPosition() const { return FTimerLeft_ProgressPosition; }
    // "nn:ss" under an hour, "hh:nn:ss" from one; false from 24 hours on.
    static bool TimeText(qint64 ms, QString &text);
    // The width the window manager's title bar takes beside the title of w.
    static int TitleRoom(const QWidget *w);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TClock FClock;
};

class TProgressForm final : public Korimo::Classes::Common::IProgress {
public:
    // VarStop may be null (the stop button is then disabled).
    TProgressForm(QWidget *CenterControl, const QString &ACaption, const QString &AMessage,
                  bool *VarStop = nullptr, const QString &StopMessage = QString(),
                  TfrmProgress::TClock Clock = {});
    ~TProgressForm() override;
    TProgressForm(const TProgressForm &) = delete;
    TProgressForm &operator=(const TProgressForm &) = delete;

    void Progress(int Pos, int Max, const QString &AMessage = QString(),
                  const QString &ACaption = QString()) override;
    void Progress2(int Pos, int Max) override;
    // As Progress, with the bar and the remaining time following the work done of the whole
    // (e.g. calls) while the counter shows Pos of Max; a Total of 0 or less: Progress.
    void ProgressByWork(int Pos, int Max, qint64 Done, qint64 Total, const QString &AMessage);
    // The remaining time is estimated from now on (the work before, e.g. a sorting, is left
    // out of it).
    void RestartEstimate();
    // Hides the window.
    void End() override { Hide(); }
    bool *StopFlag() const override;
    void Hide();
    void Show();

    // Makes headless work that begins a progress (Common::BeginProgress) show this window
    // whenever a widget application runs.
    static void RegisterAsProgressFactory();

    TfrmProgress *Window() const { return FfrmProgress; }

    // Set when the application is closing: a running Progress then sets the stop flag.
    static void SetApplicationTerminating(bool on);
    static bool ApplicationTerminating();

private:
    // The counter shows Pos of Max, the bar Done of Total.
    void ShowProgress(int Pos, int Max, qint64 Done, qint64 Total, const QString &AMessage,
                      const QString &ACaption);
    void Refit();
    void AfterProgress();

    TfrmProgress *FfrmProgress;
    int FInitalWidth;
};

} // namespace Korimo::Forms::Progress
