/*
 * Drives real Qt dialogs through the Dialogs service with WidgetDialogs installed as its handler.
 * A dialog call blocks in its own event loop, so a test first queues a check with OnNextModal; the
 * check runs inside that loop, copies what it needs into locals and closes the window. The test
 * then compares those locals after the call returns. The fixture swaps the handler in and out
 * around each test, while other process-wide state, such as the work folder, input implementation,
 * locale and font, is reset by the tests that change it.
 */
#include "platform/widgetdialogs/widgetdialogs.h"
#include "testkit/dialoganswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using Platform::Dialogs;
using Platform::MsgButtons;
using Platform::MsgIcon;
using Platform::MsgResult;
using Platform::WidgetDialogs;
using TestKit::ScriptedDialogs;

namespace {

// Runs check on the modal window Qt opens next, then closes it; a guard ends a window that
// check failed to close so the test cannot hang.
template <typename Widget, typename Check> void OnNextModal(Check check) {
    // The counter and the function live on the heap because the polling goes on after OnNextModal
    // has returned.
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [tries, poll, check]() {
        // The cast gives null both when no modal window is open and when it is of another type;
        // either way the polling goes on.
        auto *w = qobject_cast<Widget *>(QApplication::activeModalWidget());
        if (w) {
            // QPointer turns null when the dialog is destroyed, so the delayed guard can tell
            // whether it still exists.
            QPointer<QDialog> dialog(w);
            check(w);
            // Started after check returns. It acts two seconds later, and only on a dialog that is
            // still visible.
            QTimer::singleShot(2000, [dialog] {
                if (dialog && dialog->isVisible())
                    dialog->reject();
            });
        } else if (++*tries < 500) {
            // Tries are 10 ms apart and stop at 500, so the wait lasts about five seconds if no
            // matching window appears.
            QTimer::singleShot(10, *poll);
        }
    };
    // The timer fires once an event loop runs, normally that of the dialog about to open.
    // OnNextModal must therefore be called before the blocking call, not after it.
    QTimer::singleShot(0, *poll);
}

} // namespace

namespace {

// The widget handler installed for one test, the one before it restored afterwards.
class WidgetDialogsTest : public ::testing::Test {
protected:
    // Install returns the handler it replaces, which TearDown hands back even when the test body
    // has failed.
    void SetUp() override { FPrevious = WidgetDialogs::Install(); }
    void TearDown() override { Dialogs::SetHandler(FPrevious); }

private:
    Platform::IDialogHandler *FPrevious = nullptr;
};

} // namespace

TEST_F(WidgetDialogsTest, InstallMakesItTheServicesHandler) {
    EXPECT_EQ(Dialogs::Handler(), &WidgetDialogs::Instance());
}

TEST_F(WidgetDialogsTest, ModalFormRunsItsOwnLoop) {
    QDialog form;
    form.setWindowTitle(QStringLiteral("Форма"));
    QString shown;
    // Capturing locals by reference works here because Exec does not return until the form is
    // closed, so they outlive the check.
    OnNextModal<QDialog>([&](QDialog *d) {
        shown = d->windowTitle();
        d->accept();
    });
    EXPECT_EQ(Dialogs::Exec(form), int(QDialog::Accepted));
    EXPECT_EQ(shown, QStringLiteral("Форма"));
    EXPECT_FALSE(form.isVisible());
}

TEST_F(WidgetDialogsTest, InputGoesToTheRegisteredImplementation) {
    Platform::InputRequest seen;
    // Keeps a copy of the request to show that its fields arrive unchanged, and alters the value
    // to show that the answer comes from here.
    WidgetDialogs::SetInputImplementation([&seen](const Platform::InputRequest &request) {
        seen = request;
        return std::optional<QString>(request.value + QStringLiteral("!"));
    });
    Platform::InputRequest request;
    request.caption = QStringLiteral("Ввод");
    request.value = QStringLiteral("abc");
    request.maxLength = 10;
    EXPECT_EQ(Dialogs::Input(request), std::optional<QString>(QStringLiteral("abc!")));
    EXPECT_EQ(seen.caption, QStringLiteral("Ввод"));
    EXPECT_EQ(seen.maxLength, 10);
    {
        // An installed answerer still takes every input.
        ScriptedDialogs dialogs;
        // The registered implementation is still in place at this point, so an answer of "abc!"
        // would mean the script had been bypassed.
        dialogs.AnswerInput(QStringLiteral("scripted"));
        EXPECT_EQ(Dialogs::Input(request), std::optional<QString>(QStringLiteral("scripted")));
    }
    // The registered lambda refers to the local seen, so it has to be removed before the test
    // returns.
    WidgetDialogs::SetInputImplementation({});
}

TEST_F(WidgetDialogsTest, QtMessageBoxShowsTheRequestAndMapsTheButton) {
    QString title, text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    OnNextModal<QMessageBox>([&](QMessageBox *box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        for (QAbstractButton *b : box->buttons())
            buttons.append(b->text());
        // The button is found by its standard role, since its caption has been replaced by the
        // request.
        box->button(QMessageBox::No)->click();
    });
    Platform::MessageRequest request;
    request.caption = QStringLiteral("Детализация уже существует");
    request.text = QStringLiteral("Что сделать?\r\nВыберите.");
    request.icon = MsgIcon::Warning;
    request.buttons = MsgButtons::YesNoCancel;
    // Two of the three buttons get their own captions; Cancel keeps its default, so below it is
    // covered just by the count.
    request.buttonTexts = {{MsgResult::Yes, QStringLiteral("Создать заново")},
                           {MsgResult::No, QStringLiteral("Добавить")}};
    EXPECT_EQ(Dialogs::Message(request), MsgResult::No);
    EXPECT_EQ(title, QStringLiteral("Детализация уже существует"));
    // The line break \r\n of the request reaches the box as a plain \n.
    EXPECT_EQ(text, QStringLiteral("Что сделать?\nВыберите."));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_TRUE(buttons.contains(QStringLiteral("Создать заново")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Добавить")));
    EXPECT_EQ(buttons.size(), 3);

    // Closed without a button (Esc): Cancel.
    OnNextModal<QMessageBox>([](QMessageBox *box) { box->reject(); });
    EXPECT_EQ(Dialogs::MessageBox(QStringLiteral("?"), QString(), MsgIcon::Question,
                                  MsgButtons::OkCancel),
              MsgResult::Cancel);
}

TEST_F(WidgetDialogsTest, QtOpenDialogGetsFilterFolderAndMode) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList filters;
    QString selected, directory;
    // Starts with a value other than the expected one, so the test fails if the check did not run.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    OnNextModal<QFileDialog>([&](QFileDialog *dialog) {
        filters = dialog->nameFilters();
        selected = dialog->selectedNameFilter();
        directory = dialog->directory().absolutePath();
        mode = dialog->fileMode();
        dialog->reject();
    });
    Platform::FileRequest request;
    request.caption = QStringLiteral("Выбор детализации");
    // The filter alternates captions and masks. Qt receives them as "caption (mask)", with *.*
    // turned into * so that names without a dot match as well.
    request.filter = QStringLiteral("XML|*.xml|Все|*.*");
    // Counts from 1, so 2 selects the second pair.
    request.filterIndex = 2;
    request.initialDir = dir.path();
    request.multiSelect = true;
    // A cancelled open dialog gives an empty list.
    EXPECT_TRUE(Dialogs::OpenFiles(request).isEmpty());
    EXPECT_EQ(filters, QStringList({QStringLiteral("XML (*.xml)"), QStringLiteral("Все (*)")}));
    EXPECT_EQ(selected, QStringLiteral("Все (*)"));
    EXPECT_EQ(directory, QDir(dir.path()).absolutePath());
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
}

// A box with a short text and a long title is wide enough for the whole title.
TEST_F(WidgetDialogsTest, BoxesAreWideEnoughForTheirTitle) {
    const QString title = QStringLiteral("Не удалось сохранить файл с итогами по подразделениям");
    int width = 0, needed = 0;
    OnNextModal<QMessageBox>([&](QMessageBox *box) {
        width = box->width();
        QFont f = box->font();
        // The title is measured in the bold form of the box's font, and the one-word text cannot
        // supply that width by itself.
        f.setBold(true);
        needed = QFontMetrics(f).horizontalAdvance(title);
        box->reject();
    });
    Dialogs::MessageBox(QStringLiteral("Нет"), title, Platform::MsgIcon::Warning,
                        Platform::MsgButtons::Ok);
    // Shows that the check ran; otherwise both widths would be 0 and the next comparison would
    // pass.
    EXPECT_GT(needed, 0);
    EXPECT_GE(width, needed);
}

// The list of a file dialog names its kinds in Russian: a folder, a file of a kind.
TEST_F(WidgetDialogsTest, FileDialogsNameTheKindsInRussian) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Счета")));
    QFile f(dir.filePath(QStringLiteral("bill.xml")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QStringList kinds;
    // Shared by both dialogs below. The ASSERT leaves just this lambda, so with no provider the
    // reject is skipped and the guard in OnNextModal closes the dialog.
    const auto read = [&](QFileDialog *dialog) {
        const QAbstractFileIconProvider *p = dialog->iconProvider();
        ASSERT_NE(p, nullptr);
        kinds << p->type(QFileInfo(dir.filePath(QStringLiteral("Счета"))))
              << p->type(QFileInfo(f.fileName()));
        dialog->reject();
    };
    OnNextModal<QFileDialog>(read);
    Platform::FileRequest request;
    request.initialDir = dir.path();
    Dialogs::OpenFiles(request);
    // One call serves one window, so the check is queued again for the folder picker.
    OnNextModal<QFileDialog>(read);
    QString folder = dir.path();
    Dialogs::SelectDirectory(QStringLiteral("Папка"), folder);
    // Two entries from each dialog, so a check that did not run shows as a shorter list. The outer
    // parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(kinds, (QStringList{"Папка", "Файл xml", "Папка", "Файл xml"}));
}

TEST_F(WidgetDialogsTest, QtSaveDialogReportsTheFilterChosen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    OnNextModal<QFileDialog>([&](QFileDialog *dialog) {
        dialog->selectNameFilter(QStringLiteral("Pascal (*.pas)"));
        dialog->selectFile(dir.filePath(QStringLiteral("prog.pas")));
        // accept is a protected slot of QFileDialog, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    Platform::FileRequest request;
    request.filter = QStringLiteral("Программа|*.txpas|Pascal|*.pas|Все|*.*");
    request.initialDir = dir.path();
    int filter = 0;
    // The dialog's final filter is written through this pointer, so the variable has to outlive
    // the call. It starts at 0, which is not a valid index, and ends at 2 for the Pascal pair.
    request.selectedFilter = &filter;
    EXPECT_EQ(Dialogs::SaveFile(request), dir.filePath(QStringLiteral("prog.pas")));
    EXPECT_EQ(filter, 2);
}

TEST_F(WidgetDialogsTest, QtSaveDialogLeavesTheOverwriteQuestionToTheCaller) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // This and the mode below start at the values that would fail, so the results must come from
    // the dialog.
    bool confirms = true;
    QString suffix;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    OnNextModal<QFileDialog>([&](QFileDialog *dialog) {
        confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        suffix = dialog->defaultSuffix();
        mode = dialog->acceptMode();
        dialog->reject();
    });
    Platform::FileRequest request;
    request.filter = QStringLiteral("*.bmp|*.bmp");
    // Given as a mask; the dialog expects a bare suffix, so "*.bmp" has to arrive as "bmp".
    request.defaultExt = QStringLiteral("*.bmp");
    request.initialDir = dir.path();
    // A cancelled save gives no value, where a cancelled open gives an empty list.
    EXPECT_EQ(Dialogs::SaveFile(request), std::nullopt);
    EXPECT_FALSE(confirms);
    EXPECT_EQ(suffix, QStringLiteral("bmp"));
    EXPECT_EQ(mode, QFileDialog::AcceptSave);

    // A cancelled folder picker leaves the folder as it was.
    QString caption;
    OnNextModal<QFileDialog>([&](QFileDialog *dialog) {
        caption = dialog->windowTitle();
        dialog->reject();
    });
    QString folder = dir.path();
    EXPECT_FALSE(Dialogs::SelectDirectory(QStringLiteral("Каталог для установки"), folder));
    EXPECT_EQ(folder, dir.path());
    EXPECT_EQ(caption, QStringLiteral("Каталог для установки"));
}

// Open and save dialogs start in the caller's folder, else the folder last used for that kind
// of file, else the working folder (not the folder the program was started from).
TEST_F(WidgetDialogsTest, FileDialogsStartInTheFolderLastUsedForTheirKind) {
    QTemporaryDir work, given, used;
    ASSERT_TRUE(work.isValid() && given.isValid() && used.isValid());
    // This setting belongs to the class, not to the test, and names a temporary folder, so it is
    // cleared near the end.
    WidgetDialogs::SetWorkFolder(work.path());
    const QString xml = QStringLiteral("XML|*.xml");
    const QString csv = QStringLiteral("CSV|*.csv");
    // Asks for the start folder without opening a dialog, so the order of preference can be
    // checked directly.
    const auto start = [](const QString &filter, const QString &initialDir) {
        Platform::FileRequest request;
        request.filter = filter;
        request.initialDir = initialDir;
        return WidgetDialogs::StartFolder(request);
    };
    // Has to come before the dialog below, whose accepted file changes the answer for this kind.
    EXPECT_EQ(start(xml, QString()), work.path());
    EXPECT_EQ(start(xml, given.path()), given.path());
    // A requested folder that does not exist is passed over and the next choice applies.
    EXPECT_EQ(start(xml, given.filePath(QStringLiteral("missing"))), work.path());

    // A file chosen in a folder makes it the start of the next dialog of its kind only.
    const QString file = used.filePath(QStringLiteral("bill.xml"));
    // The file is created first so that the open dialog can accept it; the temporary QFile closes
    // it at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    QString shownIn;
    OnNextModal<QFileDialog>([&](QFileDialog *dialog) {
        shownIn = dialog->directory().absolutePath();
        dialog->selectFile(file);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    Platform::FileRequest request;
    request.filter = xml;
    EXPECT_EQ(Dialogs::OpenFiles(request), QStringList{file});
    // Read before a file was selected, so this is the folder in which the dialog opened.
    EXPECT_EQ(shownIn, QDir(work.path()).absolutePath());
    EXPECT_EQ(start(xml, QString()), QDir(used.path()).absolutePath());
    EXPECT_EQ(start(csv, QString()), work.path());
    // A folder named by the caller still wins over the remembered one.
    EXPECT_EQ(start(xml, given.path()), given.path());
    WidgetDialogs::SetWorkFolder(QString());
    // With no work folder set, the process's current directory is the last resort.
    EXPECT_EQ(start(csv, QString()), QDir::currentPath());
}

// A box opens centred over the window it belongs to (the active one when the caller names
// none), inside the screen, and above a window that stays on top, as the progress window does.
TEST_F(WidgetDialogsTest, BoxesOpenOverTheirOwnerAndAboveAStayOnTopWindow) {
    QWidget owner;
    owner.setGeometry(120, 90, 420, 300);
    // A child widget, to show that a caller may name any widget: the box must end up owned by the
    // window around it.
    auto *inner = new QWidget(&owner);
    owner.show();
    owner.activateWindow();
    // Activation is asynchronous, and the case without a named parent depends on this window being
    // the active one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    QWidget progress(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    progress.setGeometry(200, 150, 220, 110);

    // The last column shows or hides the progress window and is also the expected stay-on-top flag
    // of the box.
    const struct {
        const char *name;
        QWidget *parent;
        bool progressShows;
    } cases[] = {
        {"named owner", inner, false},
        {"active window", nullptr, false},
        {"named owner while a progress shows", inner, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        progress.setVisible(c.progressShows);
        // Showing the progress window may have taken the activation, so the owner gets it back
        // before the box opens.
        owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        QWidget *parent = nullptr;
        QPoint centre;
        bool onTop = false;
        bool inside = false;
        OnNextModal<QMessageBox>([&](QMessageBox *box) {
            parent = box->parentWidget();
            centre = box->geometry().center();
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            inside = box->screen()->availableGeometry().contains(box->frameGeometry());
            box->reject();
        });
        Dialogs::Question(QStringLiteral("Использовать суммы оператора?"), QStringLiteral("Вопрос"),
                          c.parent);
        EXPECT_EQ(parent, &owner);
        // Adds the horizontal and vertical distance between the centres and allows 4 pixels, for
        // instance for rounding with odd and even sizes.
        EXPECT_LE((centre - owner.frameGeometry().center()).manhattanLength(), 4);
        EXPECT_TRUE(inside);
        EXPECT_EQ(onTop, c.progressShows);
    }

    // A window bigger than the room beside the screen's edge is moved inside it.
    owner.move(owner.screen()->availableGeometry().right() - 60, 90);
    QDialog wide(&owner);
    // The owner's left edge is now 60 pixels from the right of the screen, so its centre lies
    // about 150 pixels beyond it (420 / 2 - 60). A dialog 300 wide centred there would start at
    // the edge and be out of sight.
    wide.resize(300, 100);
    WidgetDialogs::PlaceOverOwner(wide, &owner);
    // The progress window is still visible from the last case, so the dialog must stay on top as
    // well.
    EXPECT_TRUE(wide.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(owner.screen()->availableGeometry().contains(QRect(wide.pos(), wide.size())));
    // A window with a place of its own keeps it.
    QDialog placed(&owner);
    placed.move(10, 20);
    WidgetDialogs::PlaceOverOwner(placed, &owner);
    EXPECT_EQ(placed.pos(), QPoint(10, 20));
}

// The file list shows sizes and dates whole: its size and date columns are as wide as the
// widest texts the list writes in them, and as their captions.
TEST_F(WidgetDialogsTest, FileListColumnsShowSizesAndDatesWhole) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("bill.xml")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(5000, 'x'));
    f.close();
    // Day, month, hour, minute and second all have two digits, which keeps the text long even in
    // formats without leading zeros.
    const QDateTime late(QDate(2028, 12, 28), QTime(23, 58, 58));
    // As on a Russian desktop with a large font.
    const QLocale saved;
    // The default locale and the application font are process-wide; both are put back after the
    // dialog closes and before the checks.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const QFont font = QApplication::font();
    QFont large = font;
    large.setPointSize(14);
    QApplication::setFont(large);
    // The widths start below the needed values, so if the view is not found the test fails with -1
    // against 0.
    int sizeWidth = -1, dateWidth = -1, sizeNeeded = 0, dateNeeded = 0;
    OnNextModal<QFileDialog>([&](QFileDialog *dialog) {
        // The lookup goes by the object name that Qt's own file dialog gives its detail list.
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        if (view) {
            const QFontMetrics fm(view->font());
            // The column must hold the text in either locale, so the wider of the two counts. The
            // size is 1047551 bytes, just under 1023 KiB, where the number has four digits before
            // the decimal mark; from 1024 KiB on the unit changes and the number becomes short
            // again.
            for (const QLocale &l : {QLocale::system(), QLocale()}) {
                sizeNeeded = std::max(sizeNeeded,
                                      fm.horizontalAdvance(l.formattedDataSize(1023 * 1024 - 1)));
                dateNeeded = std::max(dateNeeded,
                                      fm.horizontalAdvance(l.toString(late, QLocale::ShortFormat)));
            }
            // In Qt's file model, column 1 is the size and column 3 the date of change.
            sizeWidth = view->header()->sectionSize(1);
            dateWidth = view->header()->sectionSize(3);
        }
        dialog->reject();
    });
    Platform::FileRequest request;
    request.initialDir = dir.path();
    Dialogs::OpenFiles(request);
    QLocale::setDefault(saved);
    QApplication::setFont(font);
    EXPECT_GE(sizeWidth, sizeNeeded);
    EXPECT_GE(dateWidth, dateNeeded);
}

// A dialog placed where a larger screen had it, whose texts are set after it was placed,
// opens with its whole frame on this screen.
TEST_F(WidgetDialogsTest, ADialogPlacedBeforeItsTextsOpensOnTheScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(QStringLiteral("Лимит"), &dialog);
    layout->addWidget(label);
    // Ties the dialog to its layout's size hint, so a longer label makes the whole window wider.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Leaves 120 pixels to the right edge, measured before the label gets its long text.
    dialog.move(area.right() - 120, area.top() + 40);
    // The text grows the dialog to the right from its fixed position, so it has to be moved when
    // it opens.
    label->setText(QStringLiteral("Лимит на сотрудника, руб. (пусто: без лимита), с НДС и без"));
    bool inside = false;
    OnNextModal<QDialog>([&](QDialog *d) {
        // Uses the frame, not just the contents, so the title bar and borders must be on the
        // screen too.
        inside = area.contains(d->frameGeometry());
        d->reject();
    });
    Dialogs::Exec(dialog);
    EXPECT_TRUE(inside);
}
