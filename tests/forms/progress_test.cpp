/*
 * Checks the progress window: its texts, percentage, width, stop button, time labels and creation
 * through the factory. The tests drive it through TProgressForm and look at the result in the
 * child widgets, found by name. Time comes from a clock passed in at creation, so the elapsed and
 * remaining times are exact numbers and nothing has to wait. The caller's stop flag is shared by
 * pointer: the form clears it at creation and sets it when the work is to end. The factory and the
 * terminating mark are global, so tests that change them put them back.
 */
#include "forms/progress.h"
#include "testkit/children.h"
#include "testkit/dialoganswerer.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using Korimo::Forms::Progress::TfrmProgress;
using Korimo::Forms::Progress::TProgressForm;

namespace {

// A clock the test moves by hand.
struct FakeClock {
    // Milliseconds; the tests add to it to let time pass.
    qint64 now = 1000;
    // The returned function holds a pointer to this object. The clock must therefore be declared
    // before the form that uses it, so that it is destroyed after it, and must not be moved
    // meanwhile.
    TfrmProgress::TClock Clock() {
        return [this] { return now; };
    }
};

} // namespace

// Created without a stop flag, the form has nothing to set, so its stop button is disabled. The
// second bar stays hidden until it is first used.
TEST(Progress, PositionTextsAndPercentage) {
    TProgressForm p(nullptr, QStringLiteral("Отчет"), QStringLiteral("Подготовка"));
    TfrmProgress *w = p.Window();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblCaption")->text(), QStringLiteral("Отчет"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Отчет"));
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblNumByNum")->text(), QStringLiteral("0/0"));
    EXPECT_FALSE(TestKit::Child<QPushButton>(w, "bnStop")->isEnabled());
    EXPECT_TRUE(TestKit::Child<QProgressBar>(w, "ProgressBar2")->isHidden());
    struct Case {
        int pos, max;
        const char *num, *percent;
    };
    // The counter shows the numbers as given, while the percentage is held between 0 and 100 and
    // cut, not rounded: 999 of 1000 is 99.9 and shows "99%", so "100%" is not shown early. A
    // maximum of 0 gives "0%" without a division.
    const Case cases[] = {{5, 0, "5/0", "0%"},
                          {150, 100, "150/100", "100%"},
                          {1, 3, "1/3", "33%"},
                          {-4, 10, "-4/10", "0%"},
                          {999, 1000, "999/1000", "99%"}};
    for (const Case &c : cases) {
        p.Progress(c.pos, c.max);
        EXPECT_EQ(TestKit::Child<QLabel>(w, "lblNumByNum")->text(), QString::fromLatin1(c.num));
        EXPECT_EQ(TestKit::Child<QLabel>(w, "lblPercent")->text(), QString::fromLatin1(c.percent));
    }
    // Empty texts keep the old ones.
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblCaption")->text(), QStringLiteral("Отчет"));
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblMessage")->text(), QStringLiteral("Подготовка"));
    // The third argument is the message, the fourth the caption.
    p.Progress(1, 2, QStringLiteral("Телефон 1"), QStringLiteral("Сводный"));
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblMessage")->text(), QStringLiteral("Телефон 1"));
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblCaption")->text(), QStringLiteral("Сводный"));
    // The first call brings the second bar into view, and a position past the maximum is held at
    // the maximum.
    p.Progress2(7, 5);
    EXPECT_FALSE(TestKit::Child<QProgressBar>(w, "ProgressBar2")->isHidden());
    EXPECT_EQ(TestKit::Child<QProgressBar>(w, "ProgressBar2")->maximum(), 5);
    EXPECT_EQ(TestKit::Child<QProgressBar>(w, "ProgressBar2")->value(), 5);
}

// The starting width is taken with a very short caption, so it is the width without any stretching
// by texts.
TEST(Progress, WindowWidensAroundItsCentreAndNeverNarrowsBelowTheDesign) {
    TProgressForm p(nullptr, QStringLiteral("x"), QString());
    TfrmProgress *w = p.Window();
    const int initial = w->width();
    const int centre = w->x() + w->width() / 2;
    p.Progress(1, 2, QString(40, QLatin1Char('m')));
    EXPECT_GT(w->width(), initial);
    // Halving an odd width drops half a pixel, so the centre may be off by one.
    EXPECT_NEAR(w->x() + w->width() / 2, centre, 1);
    p.Progress(1, 2, QStringLiteral("m"));
    EXPECT_EQ(w->width(), initial);
}

// The flag starts as true to show that creating the form clears it.
TEST(Progress, StopButtonAsksAndSetsTheFlag) {
    bool stop = true;
    TProgressForm p(nullptr, QStringLiteral("c"), QStringLiteral("m"), &stop,
                    QStringLiteral("Прервать построение отчета?"));
    EXPECT_FALSE(stop); // cleared at creation
    TfrmProgress *w = p.Window();
    ASSERT_TRUE(TestKit::Child<QPushButton>(w, "bnStop")->isEnabled());
    {
        TestKit::ScriptedDialogs dialogs;
        // The answer has to be queued before the click, because click() runs the handler, and with
        // it the question, before it returns. After No the flag must stay false.
        dialogs.AnswerMessage(Platform::MsgResult::No);
        TestKit::Child<QPushButton>(w, "bnStop")->click();
        EXPECT_FALSE(stop);
        dialogs.AnswerMessage(Platform::MsgResult::Yes);
        TestKit::Child<QPushButton>(w, "bnStop")->click();
        EXPECT_TRUE(stop);
        // Two clicks, two questions. ASSERT is used because the entries are read by index below.
        ASSERT_EQ(dialogs.Log().size(), 2);
        EXPECT_EQ(dialogs.Log().at(0).text, QStringLiteral("Прервать построение отчета?"));
        EXPECT_EQ(dialogs.Log().at(0).caption, QStringLiteral("Остановить?"));
        EXPECT_EQ(dialogs.Log().at(0).buttons, Platform::MsgButtons::YesNo);
        // Esc presses the stop button: the same question.
        stop = false;
        dialogs.AnswerMessage(Platform::MsgResult::Yes);
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // The event goes straight to the window and is handled before the call returns, so
        // keyboard focus plays no part.
        QCoreApplication::sendEvent(w, &esc);
        EXPECT_TRUE(stop);
        EXPECT_EQ(dialogs.Log().size(), 3);
    }
    // The closing application stops the work at the next step.
    stop = false;
    // This mark is shared by all progress forms, so it must be taken back after the step; left on,
    // it would stop the work of later tests. No dialog script is alive here: the flag is set
    // without a question.
    TProgressForm::SetApplicationTerminating(true);
    p.Progress(1, 2);
    TProgressForm::SetApplicationTerminating(false);
    EXPECT_TRUE(stop);
}

// The labels are refreshed by hand after each move of the clock. Elapsed time is cut to whole
// seconds, so 1500 ms show as "00:01".
TEST(Progress, ElapsedAndRemainingTime) {
    FakeClock clock;
    TProgressForm p(nullptr, QStringLiteral("c"), QString(), nullptr, QString(), clock.Clock());
    TfrmProgress *w = p.Window();
    p.Progress(10, 100);
    clock.now += 1500;
    w->UpdateTimerLabels();
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblTimerSpend")->text(), QStringLiteral("00:01"));
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblTimerLeft")->text(),
              QStringLiteral("00:00"));                          // not yet 2 s
    // 2500 ms for 10 percent are 250 ms for each percent; the 90 left take 22.5 s, shown as 22.
    clock.now += 1000;                                           // 2.5 s for 10 %
    w->UpdateTimerLabels();
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblTimerLeft")->text(),
              QStringLiteral("00:22")); // 90 * 250 ms
    p.Progress(20, 100);
    // In all 3602.5 s have passed, and the hours part appears once there is a full hour.
    clock.now += 3600 * 1000;
    w->UpdateTimerLabels();
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblTimerSpend")->text(), QStringLiteral("01:00:02"));
    // The total is now past 24 hours, and the label keeps its last text.
    clock.now += 24 * 3600 * 1000;
    w->UpdateTimerLabels();
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblTimerSpend")->text(),
              QStringLiteral("01:00:02")); // 24 h: unchanged
    // A new run of the bar starts the estimate again.
    p.Progress(5, 100);
    w->UpdateTimerLabels();
    EXPECT_EQ(w->TimerLeftProgressPosition(), 5);
}

// Work weighed by its parts (calls, not phones): the bar follows the parts done while the
// counter shows the steps; the remaining time leaves out the work before the estimate began
// (e.g. the sorting of the rows).
TEST(Progress, BarAndRemainingTimeFollowTheWorkDone) {
    FakeClock clock;
    TProgressForm p(nullptr, QStringLiteral("c"), QString(), nullptr, QString(), clock.Clock());
    TfrmProgress *w = p.Window();
    clock.now += 20000; // the rows are being sorted
    // Must come after the sorting and before the first step. With the 20 s left in, the estimate
    // below would be 23 s for 10 percent, or 03:27 instead of 00:27.
    p.RestartEstimate();
    // By steps this would be 1 of 400, which is cut to 0 percent. By work it is 854000 of 8540000,
    // so 10.
    p.ProgressByWork(1, 400, 854000, 8540000, QStringLiteral("9160000001"));
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblNumByNum")->text(), QStringLiteral("1/400"));
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblPercent")->text(), QStringLiteral("10%"));
    EXPECT_EQ(TestKit::Child<QProgressBar>(w, "ProgressBar")->value(), 10);
    clock.now += 3000;
    w->UpdateTimerLabels();
    // 90 * 300 ms
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblTimerLeft")->text(), QStringLiteral("00:27"));
    // Without a whole to weigh by, the steps count.
    p.ProgressByWork(200, 400, 5, 0, QString());
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblPercent")->text(), QStringLiteral("50%"));
    EXPECT_EQ(TestKit::Child<QLabel>(w, "lblNumByNum")->text(), QStringLiteral("200/400"));
}

// Captions, titles and messages are shown whole: the window widens to them, the title bar
// included.
TEST(Progress, TextsAndTitleFitTheWindow) {
    const struct {
        const char *caption, *message;
        int pos, max;
    } cases[] = {
        {"Формирование сводных отчетов", "+7 (916) 000-00-01", 1, 4},
        {"Подготовка фильтров", "Подготовка фильтров", 100, 100},
        {"Экспорт", "Лист \"По сервисам (телефоны) 2\"", 8540000, 8540000},
    };
    // Each case gets a form of its own, so a width reached by one text cannot hide a shortage for
    // the next. The last case has a long counter as well.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        TProgressForm p(nullptr, QString::fromUtf8(c.caption), QString());
        p.Progress(c.pos, c.max, QString::fromUtf8(c.message));
        TfrmProgress *w = p.Window();
        // Lets pending layout events run, so the labels have their final sizes when they are
        // measured.
        QCoreApplication::processEvents();
        for (const char *name : {"lblCaption", "lblMessage", "lblNumByNum"}) {
            QLabel *l = TestKit::Child<QLabel>(w, name);
            // The contents rectangle leaves out the label's frame and margins, so this is the room
            // the text really has.
            EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text()))
                << qPrintable(l->text());
        }
        EXPECT_GE(w->width(), QFontMetrics(w->font()).horizontalAdvance(w->windowTitle()) +
                                  TfrmProgress::TitleRoom(w));
    }
}

// Code that knows only the IProgress interface gets this window when the factory is registered.
// The cast is there to reach the window behind the interface.
TEST(Progress, HeadlessWorkBeginsTheWindowThroughTheFactory) {
    TProgressForm::RegisterAsProgressFactory();
    bool stop = true;
    {
        const std::unique_ptr<Korimo::Classes::Common::IProgress> p =
            Korimo::Classes::Common::BeginProgress(QStringLiteral("Сводный"),
                                                   QStringLiteral("Телефон"), &stop);
        auto *form = dynamic_cast<TProgressForm *>(p.get());
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(stop);
        EXPECT_EQ(p->StopFlag(), &stop);
        EXPECT_TRUE(form->Window()->isVisible());
        EXPECT_EQ(TestKit::Child<QLabel>(form->Window(), "lblCaption")->text(),
                  QStringLiteral("Сводный"));
        p->Progress(1, 4);
        EXPECT_EQ(TestKit::Child<QLabel>(form->Window(), "lblPercent")->text(),
                  QStringLiteral("25%"));
        // The caller's own variable is changed, and the progress object must see it through the
        // shared pointer.
        stop = true;
        EXPECT_TRUE(p->Stopped());
        // End hides the window but does not destroy it, so it can still be asked for its state.
        p->End();
        EXPECT_FALSE(form->Window()->isVisible());
    }
    // An empty factory undoes the registration, which would otherwise reach into other tests. The
    // window from above is already gone with its block.
    Korimo::Classes::Common::SetProgressFactory({});
    // Without a factory the progress is silent and only keeps the stop flag.
    const auto silent =
        Korimo::Classes::Common::BeginProgress(QStringLiteral("c"), QString(), &stop);
    EXPECT_EQ(dynamic_cast<TProgressForm *>(silent.get()), nullptr);
    // The flag was left true by the block above, so false here shows that the silent progress
    // clears it as well.
    EXPECT_FALSE(stop);
}
