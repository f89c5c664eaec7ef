// The operator-totals question asked during a summary build: over its owner, above the
// progress window of the build.

#include "forms/progress.h"
#include "reports/usetotalplataquestion.h"
#include "testkit/children.h"
#include "testkit/formanswerer.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

using Korimo::Forms::Dialogs::UseTotalPlataQuestion::TfrmUseTotalPlataQuestion;
using Korimo::Forms::Progress::TProgressForm;

// Opens the question with a progress window already on top, and looks at its place and flags while
// it is shown.
TEST(UseTotalPlataQuestion, ShowsOverItsOwnerAndAboveTheProgressWindow) {
    QMainWindow main;
    QRect place(0, 0, 520, 380);
    // The owner is put in the middle of the screen, so a question centred over it has room to fit
    // entirely.
    place.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    main.setGeometry(place);
    auto *report = new QWidget;
    main.setCentralWidget(report);
    main.show();
    TProgressForm progress(nullptr, QStringLiteral("Формирование сводного отчета"), QString());
    ASSERT_TRUE(progress.Window()->isVisible());
    ASSERT_TRUE(progress.Window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    QWidget *parent = nullptr;
    bool onTop = false, inside = false;
    QPoint centre;
    TestKit::FormAnswerer forms;
    // Registered before Execute, since the dialog has to be examined and answered while it is
    // open. The click on bnOperCost closes it, and Execute then returns true.
    forms.On<TfrmUseTotalPlataQuestion>([&](TfrmUseTotalPlataQuestion &d) {
        parent = d.parentWidget();
        onTop = d.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        centre = d.geometry().center();
        inside = d.screen()->availableGeometry().contains(d.geometry());
        TestKit::Child<QPushButton>(d, "bnOperCost")->click();
        return d.result();
    });
    TfrmUseTotalPlataQuestion question({}, report);
    EXPECT_TRUE(question.Execute());
    EXPECT_EQ(parent, report);
    EXPECT_TRUE(onTop);
    EXPECT_TRUE(inside);
    // The parent is the inner report widget, but the place is measured from the whole window's
    // frame; up to 4 pixels, across and down together, are allowed.
    EXPECT_LE((centre - main.frameGeometry().center()).manhattanLength(), 4);
}
