/*
 * Checks the FormMethods helpers that store and restore window places, keep windows on a screen,
 * in an MDI area or over their owner, keep grid column widths, and adjust labels, tagged children,
 * text editors and lists. Tests that need settings use a fixture that swaps the global
 * Korimo::IniFile for an in-memory file: a test writes keys there and has a helper read them, or
 * runs a save and reads the keys back. Expected window places are worked out from the primary
 * screen at run time, so the numbers differ between machines. The tests create widgets, so a
 * QApplication must exist before they run.
 */
#include "core/globals.h"
#include "forms/formmethods.h"
#include "platform/grid/advstringgrid.h"
#include "platform/ini/memini.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>
#include <QThread>

#include <gtest/gtest.h>

using Korimo::Classes::Common::FormMethods;

namespace {

// Points the program's settings file at a fresh in-memory one for a test.
class WithSettings : public ::testing::Test {
protected:
    // The global pointer is shared with the rest of the program, so its old value is kept before
    // it is replaced.
    void SetUp() override {
        saved = Korimo::IniFile;
        Korimo::IniFile = &ini;
    }
    // The old pointer has to go back before the fixture is destroyed, because ini is a member and
    // the global would otherwise point at a dead object.
    void TearDown() override { Korimo::IniFile = saved; }
    // A place remembered under the section, as an earlier session left it.
    void SavePlace(const char *section, const QRect &place) {
        // No Maximized key is written, so a load after this sees a place without the flag.
        ini.WriteInteger(section, "Left", place.left());
        ini.WriteInteger(section, "Top", place.top());
        ini.WriteInteger(section, "Width", place.width());
        ini.WriteInteger(section, "Height", place.height());
    }
    Platform::TMemIniFile ini;
    Platform::TMemIniFile *saved = nullptr;
};

} // namespace

TEST_F(WithSettings, WindowSavedOffScreenIsCentred) {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // The window spans x from -2000 to -1701, wholly left of a screen that starts at 0. The saved
    // size is kept and only the place is replaced: on a 1024x768 screen the corner becomes (1024 -
    // 300) / 2 = 362 and (768 - 200) / 2 = 284. The expected point adds no screen offset, so it
    // holds for a primary screen whose origin is 0,0.
    ini.WriteInteger("Test Form", "Maximized", 0);
    ini.WriteInteger("Test Form", "Left", -2000);
    ini.WriteInteger("Test Form", "Top", 100);
    ini.WriteInteger("Test Form", "Width", 300);
    ini.WriteInteger("Test Form", "Height", 200);
    QWidget w;
    FormMethods::LoadFormPosition(&w, "Test Form");
    EXPECT_EQ(w.size(), QSize(300, 200));
    EXPECT_EQ(w.pos(), QPoint((screen.width() - 300) / 2, (screen.height() - 200) / 2));
}

// A window kept with its title bar above the screen or its side past an edge comes back with
// its whole frame on the screen; one that was on it stays where it was.
TEST_F(WithSettings, WindowSavedPartlyOffTheScreenComesBackOnIt) {
    // This is the free area of the whole virtual desktop, which may span several screens.
    const QRect desk = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    // QRect::right() is left + width - 1. On a desktop 1024 wide starting at 0 it is 1023, so the
    // second case starts at 823 and reaches 1222, 199 pixels past the edge.
    const struct {
        const char *what;
        QRect saved;
    } cases[] = {
        {"title bar above the screen", QRect(desk.left() + 100, desk.top() - 22, 400, 300)},
        {"past the right edge", QRect(desk.right() - 200, desk.top() + 50, 400, 300)},
        {"past the bottom", QRect(desk.left() + 10, desk.bottom() - 100, 400, 300)},
        {"on the screen", QRect(desk.left() + 40, desk.top() + 30, 400, 300)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SavePlace("Mail", c.saved);
        QWidget w;
        FormMethods::LoadFormPosition(&w, "Mail");
        // pos() is the corner of the frame while size() leaves the frame out, so the frame margins
        // are added to get the rectangle the user sees.
        const QRect outer(w.pos(), w.size().grownBy(FormMethods::WindowFrame(&w)));
        EXPECT_TRUE(desk.contains(outer)) << outer.x() << "," << outer.y();
        // The window has to be moved, not shrunk, which needs a desktop with room for 400x300 plus
        // the frame.
        EXPECT_EQ(w.size(), c.saved.size());
        if (desk.contains(QRect(c.saved.topLeft(), outer.size()))) {
            EXPECT_EQ(w.pos(), c.saved.topLeft());
        }
    }
}

TEST_F(WithSettings, WindowPositionRoundTripAndLimits) {
    const QRect desk = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    QWidget w;
    w.move(40, 30);
    w.resize(320, 240);
    FormMethods::SaveFormPosition(&w, "Form");
    // The default of -1 differs from the expected values, so a missing key fails the check instead
    // of passing by chance.
    EXPECT_EQ(ini.ReadInteger("Form", "Maximized", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Form", "Left", -1), 40);
    EXPECT_EQ(ini.ReadInteger("Form", "Height", -1), 240);

    // The second window starts with another place and size, so a match can only come from the
    // settings.
    QWidget other;
    other.move(5, 5);
    other.resize(100, 100);
    FormMethods::LoadFormPosition(&other, "Form");
    EXPECT_EQ(other.geometry().topLeft(), QPoint(40, 30));
    EXPECT_EQ(other.size(), QSize(320, 240));

    // Only the position.
    QWidget posOnly;
    posOnly.resize(111, 99);
    // With the third argument true the stored 320x240 is ignored and the window keeps its own
    // 111x99.
    FormMethods::LoadFormPosition(&posOnly, "Form", true);
    EXPECT_EQ(posOnly.pos(), QPoint(40, 30));
    EXPECT_EQ(posOnly.size(), QSize(111, 99));

    // Larger than the desktop: cut to it, kept where it overlaps.
    ini.WriteInteger("Big", "Left", 0);
    ini.WriteInteger("Big", "Top", 0);
    ini.WriteInteger("Big", "Width", desk.width() + 500);
    ini.WriteInteger("Big", "Height", desk.height() + 500);
    QWidget big;
    FormMethods::LoadFormPosition(&big, "Big");
    // The cut leaves room for the frame: on a desktop 1024 wide with 8 pixels of frame on either
    // side, the stored 1524 becomes 1008.
    EXPECT_EQ(big.size(), desk.size().shrunkBy(FormMethods::WindowFrame(&big)));
    EXPECT_EQ(big.pos(), QPoint(0, 0));

    // Maximised: only the flag is written, and reading it maximises.
    QWidget max;
    max.setWindowState(Qt::WindowMaximized);
    FormMethods::SaveFormPosition(&max, "Max");
    EXPECT_EQ(ini.ReadSection("Max"), QStringList{"Maximized"});
    EXPECT_EQ(ini.ReadInteger("Max", "Maximized", 0), 1);
    QWidget restored;
    FormMethods::LoadFormPosition(&restored, "Max");
    // The window is never shown; Qt keeps the state flag on a hidden widget, so it can be tested
    // directly.
    EXPECT_TRUE(restored.windowState() & Qt::WindowMaximized);
}

// Places and sizes remembered on a larger screen or in a larger main window: each window comes
// back whole, frame and title bar included, inside the screen or the MDI area it opens in;
// what fits stays as it was.
TEST_F(WithSettings, PlacesRememberedOnALargerScreenFitTheOneTheyOpenOn) {
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    const int wider = 342; // 1366 less 1024
    // On a 1024x768 free area at 0,0 the first case is 900x640 at 202,160. It is smaller than the
    // screen but reaches 1101 and 799, so it is the place that fails. The second is 1326 wide and
    // the third 808 high, so those cannot fit without being cut.
    const struct {
        const char *what;
        QRect saved;
    } cases[] = {
        {"past the right and bottom edges",
         QRect(desk.left() + 202, desk.top() + 160, desk.width() - 124, desk.height() - 128)},
        {"wider than the screen",
         QRect(desk.left() + 20, desk.top() + 10, desk.width() + wider - 40, desk.height() / 2)},
        {"taller than the screen", QRect(desk.left() + 20, desk.top(), 300, desk.height() + 40)},
        {"fits", QRect(desk.left() + 30, desk.top() + 20, desk.width() / 2, desk.height() / 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SavePlace("Place", c.saved);
        QWidget w;
        FormMethods::LoadFormPosition(&w, "Place");
        const QMargins frame = FormMethods::WindowFrame(&w);
        const QRect outer(w.pos(), w.size().grownBy(frame));
        EXPECT_TRUE(desk.contains(outer))
            << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
        // The saved rectangle is grown by the frame on its four sides, so an unchanged place is
        // demanded only where there is room around it for the frame.
        if (desk.contains(c.saved.marginsAdded(frame))) {
            EXPECT_EQ(w.geometry().size(), c.saved.size());
            EXPECT_EQ(w.pos(), c.saved.topLeft());
        }

        QMdiArea area;
        // Half the screen is small enough that even the case named "fits" overflows here: on
        // 1024x768 it is 512x384 at 30,20 in an area of 512x384.
        area.resize(desk.size() / 2);
        // The area is shown before its viewport is measured, since the layout gives the viewport
        // its real size then.
        area.show();
        const QRect room = area.viewport()->rect();
        auto *content = new QWidget;
        QMdiSubWindow *sub = area.addSubWindow(content);
        sub->show();
        // The inner widget is passed, yet the checks look at the subwindow around it, so the
        // helper has to find that subwindow and place it.
        FormMethods::LoadFormPosition(content, "Place");
        // A subwindow draws its own title bar and border, so its geometry already includes them
        // and no frame margins are added. Both rectangles are in viewport coordinates.
        EXPECT_TRUE(room.contains(sub->geometry()))
            << sub->x() << "," << sub->y() << " " << sub->width() << "x" << sub->height();
        // A frame added to a shown area comes inside it as well.
        auto *large = new QWidget;
        large->resize(c.saved.size());
        QMdiSubWindow *added = area.addSubWindow(large);
        // The size is limited before the window is shown and must still hold afterwards. The
        // position is not checked here.
        FormMethods::KeepInArea(added);
        added->show();
        EXPECT_LE(added->width(), room.width());
        EXPECT_LE(added->height(), room.height());
    }
}

// Without a saved place a dialog opens centred over its owner, not at the screen's corner;
// the size saved without a place still applies.
TEST_F(WithSettings, WindowWithoutASavedPlaceOpensOverItsOwner) {
    QWidget owner;
    owner.setGeometry(150, 120, 420, 320);
    owner.show();
    // "Sized" gets a size but no Left or Top, while "Never shown" has no section, so both ways of
    // lacking a place are covered.
    ini.WriteInteger("Sized", "Width", 260);
    ini.WriteInteger("Sized", "Height", 140);
    for (const char *section : {"Never shown", "Sized"}) {
        SCOPED_TRACE(section);
        QDialog dialog(&owner);
        dialog.resize(200, 100);
        FormMethods::LoadFormPosition(&dialog, section);
        dialog.show();
        // For the 260x140 dialog the corner should be near 150 + (420 - 260) / 2 = 230 and 120 +
        // (320 - 140) / 2 = 210. The slack of 4, summed over both axes, allows for rounding and
        // small frame differences.
        EXPECT_LE((dialog.geometry().center() - owner.geometry().center()).manhattanLength(), 4);
        if (ini.SectionExists(section)) {
            EXPECT_EQ(dialog.size(), QSize(260, 140));
        }
    }
}

// A window taller or wider than its screen, or reaching past an edge, is brought inside the
// free area, its frame included.
TEST(FormMethodsWindows, KeepOnScreenFitsTheWindowAndItsFrame) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *name;
        QRect geometry;
    } cases[] = {
        {"taller than the screen",
         QRect(area.left() + 10, area.top() + 10, 300, area.height() + 200)},
        {"past the right edge", QRect(area.right() - 50, area.top() + 40, 300, 200)},
        {"fits already", QRect(area.left() + 40, area.top() + 60, 300, 200)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget w;
        // A small minimum size leaves the helper room to shrink the window, as Qt does not resize
        // a widget below its minimum.
        w.setMinimumSize(100, 100);
        // setGeometry() places the area inside the frame, so the frame may stick out further. That
        // is why the unchanged case below compares geometry() and not pos().
        w.setGeometry(c.geometry);
        FormMethods::KeepOnScreen(&w);
        const QMargins frame = FormMethods::WindowFrame(&w);
        EXPECT_TRUE(area.contains(QRect(w.pos(), w.size().grownBy(frame))));
        if (area.contains(c.geometry.marginsAdded(frame))) {
            EXPECT_EQ(w.geometry(), c.geometry);
        }
    }
}

// A window without a saved place opens centred on the window it belongs to: its parent's, or
// the main window for one without a parent.
TEST(FormMethodsWindows, CentreOnOwnerCentresOnTheParentOrTheMainWindow) {
    QMainWindow main;
    main.setGeometry(200, 150, 700, 500);
    main.show();
    for (const bool parented : {true, false}) {
        SCOPED_TRACE(parented ? "parented" : "without a parent");
        // Without the Qt::Window flag the parented widget would be embedded in the main window,
        // and its pos() would be relative to the parent instead of the screen.
        QWidget w(parented ? &main : nullptr, Qt::Window);
        w.resize(300, 200);
        FormMethods::CentreOnOwner(&w);
        const QRect outer(w.pos(), w.size().grownBy(FormMethods::WindowFrame(&w)));
        // Without frames the main window's centre is 549,399, and a 300x200 window centred there
        // has its corner at 400,300. The comparison uses outer rectangles on both sides, so a
        // title bar does not shift the result.
        EXPECT_LE((outer.center() - main.frameGeometry().center()).manhattanLength(), 2)
            << outer.x() << "," << outer.y();
    }
}

TEST_F(WithSettings, MdiChildIsNeitherMaximisedNorMoved) {
    // The flag is set together with a place far to the left. For this MDI child the flag must be
    // ignored and the place still applied. The area is never shown in this test, and the saved
    // -2000 is expected back as it stands.
    ini.WriteInteger("Child", "Maximized", 1);
    ini.WriteInteger("Child", "Left", -2000);
    ini.WriteInteger("Child", "Top", 10);
    ini.WriteInteger("Child", "Width", 200);
    ini.WriteInteger("Child", "Height", 150);
    QMdiArea area;
    auto *content = new QWidget;
    QMdiSubWindow *sub = area.addSubWindow(content);
    FormMethods::LoadFormPosition(content, "Child");
    EXPECT_FALSE(sub->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(sub->pos(), QPoint(-2000, 10));
    EXPECT_EQ(sub->size(), QSize(200, 150));
}

TEST_F(WithSettings, ColumnWidths) {
    QStandardItemModel model(2, 4);
    model.setItem(0, 1, new QStandardItem(QString(60, 'W')));
    model.setItem(0, 2, new QStandardItem("a"));
    QTableView view;
    view.setModel(&model);
    // Col1 has no key on purpose, so its width must come from its text of 60 letters. The 0 and -5
    // are below the minimum of 80 passed to the load.
    ini.WriteInteger("Grid", "Col0", 120);
    ini.WriteInteger("Grid", "Col2", 0);
    ini.WriteInteger("Grid", "Col3", -5);
    FormMethods::LoadColWidth(&view, "Grid", 80);
    EXPECT_EQ(view.columnWidth(0), 120);
    EXPECT_GT(view.columnWidth(1), 200); // sized to its text
    EXPECT_EQ(view.columnWidth(2), 80);  // raised to the minimum
    EXPECT_EQ(view.columnWidth(3), 80);

    // 45 is below the minimum used in loading but is saved unchanged, so the limit applies to
    // reading and not to writing.
    view.setColumnWidth(2, 45);
    view.setColumnHidden(3, true);
    // The section is emptied so that the keys found afterwards come from the save alone; otherwise
    // the old Col3 would remain and hide the fact that a hidden column is skipped.
    ini.EraseSection("Grid");
    FormMethods::SaveColWidth(&view, "Grid");
    EXPECT_EQ(ini.ReadSection("Grid"), QStringList({"Col0", "Col1", "Col2"}));
    EXPECT_EQ(ini.ReadInteger("Grid", "Col2", 0), 45);
}

TEST_F(WithSettings, ReportGridWidthsLoadedBeforeTheFillFitItsTexts) {
    // Windows load the widths into the empty grid, then fill it.
    Platform::TAdvStringGrid g;
    g.SetColCount(3);
    g.SetRowCount(3);
    g.SetFixedRows(1);
    ini.WriteInteger("Calls", "Col0", 70);
    // Only column 0 has a stored width. The others start at the given 45 and must still be able to
    // grow once texts arrive.
    FormMethods::LoadColWidth(&g, "Calls", 45);
    EXPECT_EQ(g.ColWidths(0), 70);
    EXPECT_EQ(g.ColWidths(1), 45);
    const QString phone = QStringLiteral("+7 (916) 123-45-67");
    const QString header = QStringLiteral("Стоимость звонков по тарифу, руб.");
    g.BeginUpdate();
    g.SetRowCount(40);
    g.SetCells(1, 0, QStringLiteral("Телефон"));
    // SetCells takes the column first, then the row. In column 2 the header is far longer than the
    // "1" in the rows below, so the final width must take the fixed row into account.
    g.SetCells(2, 0, header);
    for (int r = 1; r < 40; ++r) {
        // Thirty wide letters need much more than 70 pixels, which shows that a stored width wins
        // over the text.
        g.SetCells(0, r, QString(30, QLatin1Char('W')));
        g.SetCells(1, r, phone);
        g.SetCells(2, r, QStringLiteral("1"));
    }
    g.EndUpdate();
    // Pending events are run before the widths are read, so that work queued by the fill has been
    // done.
    QCoreApplication::processEvents();
    const QFontMetrics fm(g.font());
    EXPECT_EQ(g.ColWidths(0), 70); // the stored width stays
    EXPECT_GT(g.ColWidths(1), fm.horizontalAdvance(phone));
    EXPECT_GT(g.ColWidths(2), fm.horizontalAdvance(header));
}

TEST(FormMethodsControls, CaptionDelayedChangesOncePerInterval) {
    QLabel a, b;
    // The first call for a label sets the text at once. The second comes well within the interval
    // and leaves "1" in place.
    FormMethods::SetCaptionDelayed(&a, "1", 100000);
    FormMethods::SetCaptionDelayed(&a, "2", 100000);
    EXPECT_EQ(a.text(), "1");
    // The time of the last change is kept per label, so the recent change of the first one does
    // not hold this one back.
    FormMethods::SetCaptionDelayed(&b, "x", 100000); // first call for another label
    EXPECT_EQ(b.text(), "x");
    QThread::msleep(5);
    // The pause of 5 ms outlasts an interval of 1. The interval of the current call counts, not
    // the 100000 passed earlier.
    FormMethods::SetCaptionDelayed(&a, "3", 1);
    EXPECT_EQ(a.text(), "3");
}

TEST(FormMethodsControls, TagsAndChildren) {
    QWidget parent;
    auto *box = new QWidget(&parent);
    auto *nested = new QWidget(box);
    auto *plain = new QWidget(&parent);
    box->setProperty("Tag", 2);
    nested->setProperty("Tag", 1);
    plain->setProperty("Tag", 1);
    // The nested widget lies two levels down inside a box with another tag, so the search must go
    // on below widgets that do not match. isEnabledTo() ignores the state of the parent itself.
    FormMethods::SetEnabledByTagID(1, false, &parent);
    EXPECT_FALSE(nested->isEnabledTo(&parent));
    EXPECT_FALSE(plain->isEnabledTo(&parent));
    EXPECT_TRUE(box->isEnabledTo(&parent));
    FormMethods::SetVisibleByTagID(2, false, &parent);
    // isHidden() can be used although the parent is never shown; isVisible() would be false for
    // both children whatever the helper did.
    EXPECT_TRUE(box->isHidden());
    EXPECT_FALSE(plain->isHidden());
    // Re-enabling ignores tags and also has to reach the nested widget through the box.
    FormMethods::SetEnabledToChild(&parent, true);
    EXPECT_TRUE(nested->isEnabledTo(&parent));
    EXPECT_TRUE(plain->isEnabled());
}

TEST(FormMethodsControls, RichTextAndMemoScrollBars) {
    QTextEdit re;
    re.setPlainText("Начало ");
    FormMethods::AddRichText(&re, "Ошибка", Qt::red);
    EXPECT_EQ(re.toPlainText(), "Начало Ошибка");
    QTextCursor c(re.document());
    // A cursor's charFormat() describes the character before it, so the end position, 7 + 6 = 13,
    // gives the colour of the last letter added.
    c.setPosition(re.toPlainText().size());
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(Qt::red));

    QPlainTextEdit memo;
    memo.resize(200, 100);
    memo.setPlainText("short");
    memo.textCursor().setPosition(2);
    FormMethods::UpdateMemoScrollBars(&memo);
    EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // 300 letters on one line are wider than the 200 pixel box, and 50 line breaks make 51 lines,
    // more than its 100 pixels can show, so both bars are needed.
    memo.setPlainText(QString(300, 'W') + QString(50, '\n'));
    // textCursor() returns a copy, so the moved caret takes effect only once setTextCursor() hands
    // it back. The update must then leave it at 5.
    QTextCursor caret = memo.textCursor();
    caret.setPosition(5);
    memo.setTextCursor(caret);
    FormMethods::UpdateMemoScrollBars(&memo);
    EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo.textCursor().position(), 5);
}

// A fixed-width list widens to its longest item, within its bound, and never narrows.
TEST(FormMethodsControls, FitListWidthShowsTheLongestItem) {
    QListWidget narrow;
    narrow.setFixedWidth(60);
    narrow.addItems({QStringLiteral("Лимиты"), QStringLiteral("По сервисам: телефоны (вар.1)")});
    FormMethods::FitListWidth(&narrow);
    EXPECT_GE(narrow.width(),
              narrow.fontMetrics().horizontalAdvance(QStringLiteral("По сервисам: телефоны (вар.1)")));
    // Equal limits mean the list is still of fixed width after widening, so a layout cannot
    // stretch it.
    EXPECT_EQ(narrow.minimumWidth(), narrow.maximumWidth());
    // The settings keep the width the list was given.
    EXPECT_EQ(FormMethods::ListWidthToSave(&narrow), 60);

    QListWidget wide;
    wide.setFixedWidth(300);
    wide.addItem(QStringLiteral("Роуминг"));
    FormMethods::FitListWidth(&wide);
    EXPECT_EQ(wide.width(), 300);
    EXPECT_EQ(FormMethods::ListWidthToSave(&wide), 300);

    QListWidget bounded;
    bounded.setFixedWidth(60);
    bounded.addItem(QString(200, QLatin1Char('W')));
    // The 200 letters need far more than 250 pixels, so the second argument decides the width and
    // the longest item stays partly hidden.
    FormMethods::FitListWidth(&bounded, 250);
    EXPECT_EQ(bounded.width(), 250);
}
