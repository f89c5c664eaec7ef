/*
 * Shows a small stay-on-top window with progress, elapsed and estimated remaining time while long
 * work occupies the UI thread. Each report from the work fills the labels and bars, fits the
 * window to its texts and then runs pending events, which lets the window repaint, its one-second
 * timer tick and the stop button respond. Stopping is cooperative: the window sets a bool that
 * belongs to the caller, and the work has to test it after a report. That bool must outlive the
 * window, and the work must expect other event handlers to run inside each report.
 */
#include "forms/progress.h"

#include "forms/formmethods.h"

#include "platform/dialogs/dialogs.h"
#include "platform/rtl/format.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace Korimo::Forms::Progress {

namespace {

// Shared by the whole process; a running job learns of it at its next report, in AfterProgress.
bool g_terminating = false;

// Counts from the first call, so a single value means nothing and callers use differences.
qint64 SteadyTicks() {
    static QElapsedTimer t;
    if (!t.isValid())
        t.start();
    return t.elapsed();
}

} // namespace

// Leaves the timer stopped and the stop flag null; TProgressForm's constructor starts the one and
// sets the other. A Clock passed in replaces the steady clock for all time readings of the window.
TfrmProgress::TfrmProgress(QWidget *parent, TClock Clock)
    : QWidget(parent,
              Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint),
      FClock(Clock ? std::move(Clock) : TClock(SteadyTicks)) {
    QFont f = font();
    f.setBold(true);
    setFont(f);
    auto *frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->addWidget(frame);
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(6, 4, 6, 2);
    grid->setVerticalSpacing(2);
    lblCaption = new QLabel(frame);
    lblCaption->setAlignment(Qt::AlignCenter);
    lblMessage = new QLabel(frame);
    lblMessage->setStyleSheet(QStringLiteral("color: purple"));
    lblNumByNum = new QLabel(frame);
    lblNumByNum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ProgressBar = new QProgressBar(frame);
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    lblPercent = new QLabel(frame);
    lblTimerSpend = new QLabel(QStringLiteral("00:00"), frame);
    lblTimerLeft = new QLabel(QStringLiteral("00:00"), frame);
    bnStop = new QPushButton(QStringLiteral("Остановить"), frame);
    bnStop->setStyleSheet(QStringLiteral("color: red"));
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setTextVisible(false);
    ProgressBar2->setMaximumHeight(6);
    // The window sizes itself to the texts (Refit); the labels must not force it.
    for (QLabel *l : {lblCaption, lblMessage})
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    grid->addWidget(lblCaption, 0, 0, 1, 4);
    // The message takes the row beside the counter, whatever the columns below need.
    MessageRow = new QHBoxLayout;
    MessageRow->addWidget(lblMessage, 1);
    MessageRow->addWidget(lblNumByNum);
    grid->addLayout(MessageRow, 1, 0, 1, 4);
    grid->addWidget(ProgressBar, 2, 0, 1, 3);
    grid->addWidget(lblPercent, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("Прошло:"), frame), 3, 0);
    grid->addWidget(lblTimerSpend, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Осталось:"), frame), 3, 2);
    grid->addWidget(lblTimerLeft, 3, 3);
    grid->addWidget(bnStop, 4, 0, 1, 4, Qt::AlignHCenter);
    outer->addWidget(ProgressBar2);
    resize(223, 118);
    WorkTimer = new QTimer(this);
    Classes::Common::FormMethods::SetObjectNames({
        {lblCaption, "lblCaption"},
        {lblMessage, "lblMessage"},
        {lblNumByNum, "lblNumByNum"},
        {ProgressBar, "ProgressBar"},
        {lblPercent, "lblPercent"},
        {lblTimerSpend, "lblTimerSpend"},
        {lblTimerLeft, "lblTimerLeft"},
        {bnStop, "bnStop"},
        {ProgressBar2, "ProgressBar2"},
        {WorkTimer, "WorkTimer"},
    });
    WorkTimer->setInterval(1000);
    connect(WorkTimer, &QTimer::timeout, this, &TfrmProgress::UpdateTimerLabels);
    connect(bnStop, &QPushButton::clicked, this, &TfrmProgress::bnStopClick);
}

// Whole seconds are cut, not rounded: 59999 ms gives "00:59" and 3661000 ms gives "01:01:01". On
// false, text is untouched, so the callers keep the label's former value.
bool TfrmProgress::TimeText(qint64 ms, QString &text) {
    if (ms < 0 || ms >= qint64(24) * 3600 * 1000)
        return false;
    const qint64 s = ms / 1000;
    const int h = int(s / 3600), n = int(s / 60 % 60), sec = int(s % 60);
    text = h > 0 ? Rtl::Fmt(QStringLiteral("%.2d:%.2d:%.2d"), h, n, sec)
                 : Rtl::Fmt(QStringLiteral("%.2d:%.2d"), n, sec);
    return true;
}

// Estimates the rest from the speed since the last estimate, not since the start, so it follows
// changes of pace.
void TfrmProgress::UpdateTimerLabels() {
    const qint64 elapsed = TickCount() - FTimerStart;
    QString t;
    if (TimeText(elapsed, t))
        lblTimerSpend->setText(t);
    const int pos = ProgressBar->value();
    // The bar went back, as when a new stage begins; the old base would give a negative speed, so
    // measuring falls back to the start of the window.
    if (pos < FTimerLeft_ProgressPosition) {
        FTimerLeft_ProgressPosition = 0;
        FTimerLeft_PrevTimeSpend = 0;
    }
    // Without movement the divisor below would be zero, and spans of 2 seconds or less are too
    // short for a steady speed.
    if (pos == FTimerLeft_ProgressPosition || elapsed - FTimerLeft_PrevTimeSpend <= 2000)
        return;
    // From 10% at 2000 ms to 20% at 5000 ms: 80 * 3000 / 10 = 24000 ms, shown as "00:24".
    const double left = double(100 - pos) * double(elapsed - FTimerLeft_PrevTimeSpend) /
                        double(pos - FTimerLeft_ProgressPosition);
    if (TimeText(qRound64(left), t))
        lblTimerLeft->setText(t);
    FTimerLeft_PrevTimeSpend = elapsed;
    FTimerLeft_ProgressPosition = pos;
}

// Asks first and sets the flag on a yes; the window stays open until the work notices and ends.
void TfrmProgress::bnStopClick() {
    if (!FVarStop)
        return;
    if (Platform::Dialogs::Question(FStopMessage, QStringLiteral("Остановить?"), this))
        *FVarStop = true;
}

void TfrmProgress::keyPressEvent(QKeyEvent *event) {
    // The window has no close icon; Esc does not close it but presses the stop button.
    if (event->key() == Qt::Key_Escape) {
        // The button is disabled when the caller gave no flag, and Esc then does nothing.
        if (bnStop->isEnabled())
            bnStopClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The window has no parent, so this object owns it and deletes it in the destructor.
TProgressForm::TProgressForm(QWidget *CenterControl, const QString &ACaption,
                             const QString &AMessage, bool *VarStop, const QString &StopMessage,
                             TfrmProgress::TClock Clock)
    : FfrmProgress(new TfrmProgress(nullptr, std::move(Clock))) {
    TfrmProgress *f = FfrmProgress;
    f->ensurePolished();
    // Taken before any text is set: Refit uses it as the smallest width.
    FInitalWidth = f->width();
    f->FStopMessage = StopMessage;
    f->FTimerStart = f->TickCount();
    f->WorkTimer->start();
    f->lblTimerSpend->setText(QStringLiteral("00:00"));
    f->lblTimerLeft->setText(QStringLiteral("00:00"));
    f->lblMessage->clear();
    if (VarStop) {
        *VarStop = false;
        f->FVarStop = VarStop;
    } else {
        f->bnStop->setEnabled(false);
    }
    // Centres over the given control if it is visible, else over the main window, else on the
    // primary screen.
    QRect target;
    if (CenterControl && CenterControl->isVisible())
        target = QRect(CenterControl->mapToGlobal(QPoint(0, 0)), CenterControl->size());
    else if (QWidget *m = Classes::Common::FormMethods::MainWindow())
        target = m->frameGeometry();
    else if (QScreen *s = QGuiApplication::primaryScreen())
        target = s->availableGeometry();
    f->move(target.left() + target.width() / 2 - f->width() / 2,
            target.top() + target.height() / 2 - f->height() / 2);
    f->ProgressBar2->hide();
    f->show();
    // Lets the window appear before the caller starts work that may not report for a while.
    QCoreApplication::processEvents();
    Progress(0, 0, AMessage, ACaption);
}

TProgressForm::~TProgressForm() {
    FfrmProgress->WorkTimer->stop();
    delete FfrmProgress;
}

bool *TProgressForm::StopFlag() const {
    return FfrmProgress->FVarStop;
}

// The factory yields null without a widget application, since widgets cannot exist there; the test
// is made at each start, so registering early is fine.
void TProgressForm::RegisterAsProgressFactory() {
    Classes::Common::SetProgressFactory([](const Classes::Common::TProgressStart &start)
                                            -> std::unique_ptr<Classes::Common::IProgress> {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return nullptr;
        return std::make_unique<TProgressForm>(nullptr, start.Caption, start.Message, start.VarStop,
                                               start.StopMessage);
    });
}

void TProgressForm::SetApplicationTerminating(bool on) {
    g_terminating = on;
}
bool TProgressForm::ApplicationTerminating() {
    return g_terminating;
}

void TProgressForm::Progress(int Pos, int Max, const QString &AMessage, const QString &ACaption) {
    ShowProgress(Pos, Max, Pos, Max, AMessage, ACaption);
}

// Without a usable Total the counter's own numbers drive the bar, which also keeps a negative
// Total out of the division.
void TProgressForm::ProgressByWork(int Pos, int Max, qint64 Done, qint64 Total,
                                   const QString &AMessage) {
    if (Total <= 0)
        ShowProgress(Pos, Max, Pos, Max, AMessage, QString());
    else
        ShowProgress(Pos, Max, Done, Total, AMessage, QString());
}

// Moves the base of the estimate to the present time and bar position; the elapsed time label
// keeps counting from the start.
void TProgressForm::RestartEstimate() {
    TfrmProgress *f = FfrmProgress;
    f->FTimerLeft_PrevTimeSpend = f->TickCount() - f->FTimerStart;
    f->FTimerLeft_ProgressPosition = f->ProgressBar->value();
}

void TProgressForm::ShowProgress(int Pos, int Max, qint64 Done, qint64 Total,
                                 const QString &AMessage, const QString &ACaption) {
    TfrmProgress *f = FfrmProgress;
    int percent = 0;
    // Computed in double so large counts cannot overflow, and cut down: 199 of 200 shows 99%, and
    // 100% appears once Done reaches Total. A Total of 0 leaves 0%.
    if (Total != 0)
        percent = int(qBound(0.0, double(Done) / double(Total) * 100.0, 100.0));
    f->ProgressBar->setValue(percent);
    f->lblPercent->setText(QString::number(percent) + QLatin1Char('%'));
    f->lblNumByNum->setText(Rtl::Fmt(QStringLiteral("%d/%d"), Pos, Max));
    // Empty texts mean "no change", so the work can report numbers alone.
    if (!ACaption.isEmpty()) {
        f->lblCaption->setText(ACaption);
        f->setWindowTitle(ACaption);
    }
    if (!AMessage.isEmpty())
        f->lblMessage->setText(AMessage);
    Refit();
    AfterProgress();
}

// Drives the thin second bar, hidden until first used; the remaining time ignores it.
void TProgressForm::Progress2(int Pos, int Max) {
    QProgressBar *b = FfrmProgress->ProgressBar2;
    if (b->isHidden())
        b->show();
    if (b->maximum() != Max)
        b->setRange(0, Max);
    // QProgressBar ignores a value above its maximum, so an overshoot is capped to show a full
    // bar.
    b->setValue(qMin(Pos, Max));
    AfterProgress();
}

// Common end of every report. The flag is set before events run, so the work sees it as soon as
// the report returns.
void TProgressForm::AfterProgress() {
    if (g_terminating && FfrmProgress->FVarStop)
        *FfrmProgress->FVarStop = true;
    QCoreApplication::processEvents();
}

// Widens or narrows the window to its longest text, never below the initial width.
void TProgressForm::Refit() {
    TfrmProgress *f = FfrmProgress;
    // Brings the label's width up to date; the next line measures the margins from it.
    f->layout()->activate();
    // What the frame and the margins take beside the caption, which spans the window.
    const int around = std::max(0, f->width() - f->lblCaption->width());
    const int caption = f->lblCaption->fontMetrics().horizontalAdvance(f->lblCaption->text());
    const int message = f->lblMessage->fontMetrics().horizontalAdvance(f->lblMessage->text()) +
                        std::max(0, f->MessageRow->spacing()) + f->lblNumByNum->sizeHint().width();
    // The title bar shows the title beside the window manager's icon and margins.
    const QFontMetrics title(f->font());
    const int titled = title.horizontalAdvance(f->windowTitle()) + TfrmProgress::TitleRoom(f);
    const int w = std::max({FInitalWidth, caption + around, message + around, titled});
    if (w != f->width()) {
        // Resizing keeps the left edge, so the window is moved to hold its centre: at x 100, going
        // from 223 to 323 wide, the centre 211 gives the new x 50.
        const int centre = f->x() + f->width() / 2;
        f->resize(w, f->height());
        f->move(centre - f->width() / 2, f->y());
        f->layout()->activate();
    }
}

// An allowance scaled by the font: a height of 15 gives 46 pixels.
int TfrmProgress::TitleRoom(const QWidget *w) {
    return 2 * QFontMetrics(w->font()).height() + 16;
}

// The timer and clock run on while hidden, so Show comes back with the full elapsed time.
void TProgressForm::Hide() {
    FfrmProgress->hide();
}
void TProgressForm::Show() {
    FfrmProgress->show();
}

} // namespace Korimo::Forms::Progress
