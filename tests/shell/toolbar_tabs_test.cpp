// The main window's tool bar on a narrow screen and its tab bar of child windows.

#include "shell/mditabset.h"
#include "shell/toolbarfold.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Korimo::Forms::Main::TMDITabSet;

// The commands that do not fit open from the extension button, each as it runs from the bar;
// a button with a menu of its own brings that menu.
TEST(MainToolBar, ExtensionButtonOpensTheFoldedCommands) {
    QMainWindow w;
    QToolBar *bar = w.addToolBar(QStringLiteral("bar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Korimo::Forms::Main::FoldCommandsIntoMenu(bar);
    QList<QAction *> actions;
    int triggered = -1;
    for (int i = 0; i < 12; ++i) {
        QAction *a = bar->addAction(QStringLiteral("Команда номер %1").arg(i));
        QObject::connect(a, &QAction::triggered, [&triggered, i] { triggered = i; });
        actions << a;
    }
    QMenu own;
    own.addAction(QStringLiteral("Свой пункт"));
    auto *withMenu = new QToolButton(bar);
    withMenu->setToolTip(QStringLiteral("Дополнительные"));
    withMenu->setMenu(&own);
    bar->addWidget(withMenu);
    w.resize(500, 300);
    w.show();
    QCoreApplication::processEvents();
    auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(extension, nullptr);
    ASSERT_TRUE(extension->isVisible());
    QTest::mouseClick(extension, Qt::LeftButton);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_FALSE(texts.contains(actions.first()->text())); // it fits on the bar
    EXPECT_EQ(texts.last(), QStringLiteral("Дополнительные"));
    EXPECT_EQ(menu->actions().last()->menu(), &own);
    const int shownLast = int(actions.indexOf(menu->actions().first()));
    ASSERT_GT(shownLast, 0);
    menu->actions().first()->trigger();
    EXPECT_EQ(triggered, shownLast);
    menu->close();
}

// A click on a tab shows its window and leaves every tab where it was, also while the windows
// are maximised.
TEST(MdiTabSet, TabsKeepTheirPlacesWhenClicked) {
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        QWidget host;
        auto *l = new QVBoxLayout(&host);
        auto *area = new QMdiArea;
        l->addWidget(area);
        auto *tabs = new TMDITabSet(area);
        l->addWidget(tabs);
        host.resize(900, 600);
        host.show();
        QList<QMdiSubWindow *> subs;
        for (const char *title : {"Первое", "Второе", "Третье", "Четвёртое"}) {
            auto *content = new QWidget;
            content->setWindowTitle(QString::fromUtf8(title));
            QMdiSubWindow *sub = area->addSubWindow(content);
            if (maximised)
                sub->showMaximized();
            else
                sub->show();
            subs << sub;
        }
        QCoreApplication::processEvents();
        const auto titles = [&] {
            QStringList t;
            for (int i = 0; i < tabs->TabBar()->count(); ++i)
                t << tabs->TabBar()->tabText(i);
            return t;
        };
        const QStringList before = titles();
        ASSERT_EQ(before.size(), 4);
        for (const int i : {0, 2, 1, 3, 0}) {
            QTest::mouseClick(tabs->TabBar(), Qt::LeftButton, {},
                              tabs->TabBar()->tabRect(i).center());
            QCoreApplication::processEvents();
            EXPECT_EQ(area->activeSubWindow(), subs[i]);
            EXPECT_EQ(tabs->TabBar()->currentIndex(), i);
            EXPECT_EQ(titles(), before);
        }
    }
}

} // namespace
