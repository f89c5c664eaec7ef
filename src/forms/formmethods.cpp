/*
 * Keeps window places and column widths in a settings file and offers small helpers for controls
 * and dialogs. A saved place is read, fitted to a screen or MDI area by FitRect, and applied
 * through PlaceFrame, which corrects it later if the window has no frame yet. Top-level places are
 * those of the frame's corner while sizes are those of the inside, so WindowFrame is added before
 * fitting and taken off after. Some state lives on the controls themselves as dynamic properties:
 * the tag, the time of the last caption and a list's width before widening.
 */
#include "forms/formmethods.h"

#include "core/globals.h"
#include "platform/db/dberror.h"
#include "platform/dialogs/dialogs.h"
#include "platform/grid/advstringgrid.h"
#include "platform/ini/memini.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace Korimo::Classes::Common {

// ---- Window positions and column widths ------------------------------------------------

namespace {

// An MDI child's own widget sits inside a QMdiSubWindow, and it is that subwindow which moves in
// the area. Passing either of the two gives the same frame.
QWidget *FrameOf(QWidget *form) {
    if (!qobject_cast<QMdiSubWindow *>(form))
        if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
            return sub;
    return form;
}

// The two rectangles differ only once the window manager's frame is known, so equality on a
// visible window is taken as "not framed yet".
bool Framed(const QWidget *w) {
    return w->isVisible() && w->frameGeometry() != w->geometry();
}

// A window placed before the window manager framed it: the place is that of its frame, and a
// move before the frame is known puts the inside there instead (the title bar above). Once
// the frame is there, the frame is moved to the place.
class TFramePlace : public QObject {
public:
    TFramePlace(QWidget *Window, const QPoint &Place) : QObject(Window), FPlace(Place) {
        Window->installEventFilter(this);
    }
    // A later place replaces the one waiting, so that two filters never compete for one window.
    void SetPlace(const QPoint &Place) { FPlace = Place; }
    bool Pending() const { return FPending; }

    bool eventFilter(QObject *Watched, QEvent *Event) override {
        auto *w = static_cast<QWidget *>(Watched);
        switch (Event->type()) {
        // A window hidden before its frame came gives up the correction; the next showing starts
        // without it.
        case QEvent::Hide:
            End(w);
            break;
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            if (Framed(w)) {
                // End comes before the move because move sends a Move event at once, which would
                // otherwise enter this filter again.
                End(w);
                if (w->frameGeometry().topLeft() != FPlace && !w->isMaximized())
                    w->move(FPlace);
            }
            break;
        default:
            break;
        }
        // The events are only watched, and go on to the window.
        return false;
    }

private:
    // Deletion is deferred since this runs inside the object's own event handler. Until then it is
    // still among the window's children, and FPending tells PlaceFrame not to reuse it.
    void End(QWidget *w) {
        FPending = false;
        w->removeEventFilter(this);
        deleteLater();
    }

    QPoint FPlace;
    bool FPending = true;
};

// Moves a top-level window's frame to the place, now or once the frame is known.
void PlaceFrame(QWidget *w, const QPoint &place) {
    // The move is made at once even when the frame is unknown, so pos() already holds the new
    // place for a caller that reads it next.
    if (w->pos() != place)
        w->move(place);
    if (Framed(w) || !w->isWindow())
        return;
    for (QObject *child : w->children())
        if (auto *pending = dynamic_cast<TFramePlace *>(child); pending && pending->Pending()) {
            pending->SetPlace(place);
            return;
        }
    new TFramePlace(w, place);
}

} // namespace

void FormMethods::SaveFormPosition(QWidget *Form, const QString &Section) {
    SaveFormPosition(Korimo::IniFile, Form, Section);
}

void FormMethods::SaveFormPosition(Platform::TMemIniFile *IniFile, QWidget *Form,
                                   const QString &Section) {
    if (!Form || !IniFile)
        return;
    QWidget *w = FrameOf(Form);
    // Only the flag is written for a maximised window. The place and size saved earlier stay in
    // the section instead of being overwritten with those of the full screen.
    if (w->isMaximized()) {
        IniFile->WriteInteger(Section, QStringLiteral("Maximized"), 1);
        return;
    }
    IniFile->WriteInteger(Section, QStringLiteral("Maximized"), 0);
    IniFile->WriteInteger(Section, QStringLiteral("Left"), w->x());
    IniFile->WriteInteger(Section, QStringLiteral("Top"), w->y());
    IniFile->WriteInteger(Section, QStringLiteral("Width"), w->width());
    IniFile->WriteInteger(Section, QStringLiteral("Height"), w->height());
}

void FormMethods::LoadFormPosition(QWidget *Form, const QString &Section, bool OnlyPos) {
    LoadFormPosition(Korimo::IniFile, Form, Section, OnlyPos);
}

void FormMethods::LoadFormPosition(Platform::TMemIniFile *IniFile, QWidget *Form,
                                   const QString &Section, bool OnlyPos) {
    if (!Form || !IniFile)
        return;
    QWidget *w = FrameOf(Form);
    const bool mdiChild = qobject_cast<QMdiSubWindow *>(w) != nullptr;
    // The maximised state is restored only for a top-level window, and not when just the position
    // is wanted. The saved place is then left unread.
    if (!mdiChild && !OnlyPos &&
        IniFile->ReadInteger(Section, QStringLiteral("Maximized"), 0) == 1) {
        w->setWindowState(w->windowState() | Qt::WindowMaximized);
        return;
    }
    // Without a saved place the window opens where its show puts it (over its owner).
    const bool placed = HasSavedPlace(IniFile, Section);
    // The current values serve as defaults, so a key that is missing changes nothing. OnlyPos
    // leaves the size as it is.
    int left = IniFile->ReadInteger(Section, QStringLiteral("Left"), w->x());
    int top = IniFile->ReadInteger(Section, QStringLiteral("Top"), w->y());
    int width = w->width();
    int height = w->height();
    if (!OnlyPos) {
        width = IniFile->ReadInteger(Section, QStringLiteral("Width"), width);
        height = IniFile->ReadInteger(Section, QStringLiteral("Height"), height);
    }
    if (mdiChild || w->isMaximized()) {
        w->move(left, top);
        if (!OnlyPos)
            w->resize(width, height);
        // A place remembered in a larger main window comes back inside this one's area.
        KeepInArea(w);
        return;
    }
    // A place remembered on another screen size is fitted, frame included, to the screen the
    // window opens on.
    if (QScreen *screen = ScreenOf(QRect(left, top, width, height))) {
        const QRect desk = screen->availableGeometry();
        // The size is cut first, because the visibility test and the centring below work with it.
        width = std::min(width, desk.width());
        height = std::min(height, desk.height());
        const int deskRight = desk.x() + desk.width();
        const int deskBottom = desk.y() + desk.height();
        // At least 50 pixels must reach into the free area on each side. On a free area from 0 to
        // 1920, a window 800 wide saved at -800 ends at 0, which is less than 50, so it counts as
        // lost and is centred at (1920 - 800) / 2 = 560.
        const bool visible = left + width >= desk.x() + 50 && left <= deskRight - 50 &&
                             top + height >= desk.y() + 50 && top <= deskBottom - 50;
        if (!visible) {
            const QRect whole = screen->geometry();
            left = whole.x() + (whole.width() - width) / 2;
            top = whole.y() + (whole.height() - height) / 2;
        }
        const QMargins frame = WindowFrame(w);
        // The saved size is that of the inside, so the frame is added for fitting. With an
        // estimated frame of 4, 28, 4 and 4, an inside of 400 by 300 is fitted as 408 by 332.
        const QRect fitted = FitRect(QRect(QPoint(left, top), QSize(width, height).grownBy(frame)),
                                     desk, w->minimumSize().grownBy(frame));
        left = fitted.left();
        top = fitted.top();
        width = fitted.width() - frame.left() - frame.right();
        height = fitted.height() - frame.top() - frame.bottom();
    }
    // The size is applied even without a saved place; the move is not, or the default position
    // would pin the window.
    w->resize(width, height);
    if (placed)
        PlaceFrame(w, QPoint(left, top));
}

QRect FormMethods::FitRect(const QRect &Outer, const QRect &Area, const QSize &Minimum) {
    if (Area.isEmpty())
        return Outer;
    // The minimum is applied last and wins over the area, so the result can be larger than the
    // area. An unset QSize is -1 by -1 and has no effect here.
    QRect r(Outer.topLeft(), Outer.size().boundedTo(Area.size()).expandedTo(Minimum));
    // The right and bottom edges are pulled in first and the left and top ones last, so when the
    // rectangle is too large its title and left corner stay in view. In an area 1000 wide from 0,
    // a rectangle 300 wide at 900 moves to 700.
    r.moveRight(std::min(r.right(), Area.right()));
    r.moveBottom(std::min(r.bottom(), Area.bottom()));
    r.moveLeft(std::max(r.left(), Area.left()));
    r.moveTop(std::max(r.top(), Area.top()));
    return r;
}

QScreen *FormMethods::ScreenOf(const QRect &Place) {
    // screenAt answers null for a point outside the screens, for example when a monitor was
    // removed; the next choice is tried then.
    if (QScreen *s = QGuiApplication::screenAt(Place.center()))
        return s;
    if (QScreen *s = QGuiApplication::screenAt(Place.topLeft()))
        return s;
    return QGuiApplication::primaryScreen();
}

void FormMethods::KeepInArea(QWidget *Frame) {
    auto *sub = qobject_cast<QMdiSubWindow *>(Frame);
    QMdiArea *area = sub ? sub->mdiArea() : nullptr;
    if (!area || !area->isVisible() || sub->isMaximized() || sub->isMinimized())
        return;
    const QRect fitted = FitRect(sub->geometry(), area->viewport()->rect(), sub->minimumSize());
    // The geometry is set only when it changes, which spares a needless resize and layout.
    if (fitted != sub->geometry())
        sub->setGeometry(fitted);
}

void FormMethods::SaveColWidth(QTableView *ASG, const QString &Section) {
    SaveColWidth(Korimo::IniFile, ASG, Section);
}

void FormMethods::SaveColWidth(Platform::TMemIniFile *IniFile, QTableView *ASG,
                               const QString &Section) {
    if (!ASG || !ASG->model() || !IniFile)
        return;
    const int columns = ASG->model()->columnCount();
    for (int i = 0; i < columns; ++i) {
        const int width = ASG->columnWidth(i);
        // A hidden column reports width 0. Skipping it keeps the width saved while it was shown.
        if (width > 0)
            IniFile->WriteInteger(Section, QStringLiteral("Col") + QString::number(i), width);
    }
}

void FormMethods::LoadColWidth(QTableView *ASG, const QString &Section, int MinAutoWidth) {
    LoadColWidth(Korimo::IniFile, ASG, Section, MinAutoWidth);
}

void FormMethods::LoadColWidth(Platform::TMemIniFile *IniFile, QTableView *ASG,
                               const QString &Section, int MinAutoWidth) {
    if (!ASG || !ASG->model())
        return;
    const int columns = ASG->model()->columnCount();
    // A report grid fits an automatic width again once it is filled.
    auto *grid = qobject_cast<Platform::TAdvStringGrid *>(ASG);
    // The keys are Col0, Col1 and so on by the model's column number, so inserting a column in a
    // grid gives the later ones their neighbours' saved widths. Without a settings file the widths
    // count as 0 and are chosen automatically.
    for (int i = 0; i < columns; ++i) {
        const int width =
            IniFile ? IniFile->ReadInteger(Section, QStringLiteral("Col") + QString::number(i), 0)
                    : 0;
        if (grid && width <= 0) {
            grid->SetColAutoWidth(i, MinAutoWidth);
        } else if (width > 0) {
            // A saved width takes precedence, so the automatic minimum is replaced with -1 before
            // the width is set.
            if (grid)
                grid->SetColAutoWidth(i, -1);
            ASG->setColumnWidth(i, width);
        } else {
            ASG->resizeColumnToContents(i);
            if (ASG->columnWidth(i) < MinAutoWidth)
                ASG->setColumnWidth(i, MinAutoWidth);
        }
    }
}

void FormMethods::SetCaptionDelayed(QLabel *obj, const QString &Caption,
                                    unsigned MinMsecAfterLastUpdate) {
    if (!obj)
        return;
    // One clock serves all labels; what differs is the tick kept on each label.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const char *key = "tarvexaCaptionTick";
    const quint32 now = quint32(clock.elapsed());
    const QVariant last = obj->property(key);
    // The first caption is set at once. One that comes too soon is dropped, not queued, so the
    // last text of a run may need a direct setText. The unsigned difference stays right when the
    // counter wraps: a tick of 4294967290 followed by 5 gives 11 milliseconds.
    if (last.isValid() && quint32(now - last.toUInt()) <= MinMsecAfterLastUpdate)
        return;
    obj->setProperty(key, now);
    obj->setText(Caption);
}

// ---- Control utilities -----------------------------------------------------------------

void FormMethods::UpdateMemoScrollBars(QPlainTextEdit *Memo) {
    if (!Memo)
        return;
    const QFontMetrics fm(Memo->font());
    int textWidth = 0;
    int lines = 0;
    // Each text block counts as one line, without the extra rows that wrapping makes.
    for (QTextBlock b = Memo->document()->begin(); b.isValid(); b = b.next()) {
        textWidth = std::max(textWidth, fm.horizontalAdvance(b.text()));
        ++lines;
    }
    const int textHeight = lines * fm.lineSpacing();
    // The size is taken once for both tests, as turning on one bar shrinks the viewport. With 20
    // lines of 16 pixels the text is 320 high, and a viewport of 300 gets the vertical bar.
    const QSize area = Memo->viewport()->size();
    Memo->setHorizontalScrollBarPolicy(textWidth > area.width() ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAlwaysOff);
    Memo->setVerticalScrollBarPolicy(textHeight > area.height() ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAlwaysOff);
}

namespace {

template <typename Apply> void ForTagged(int tagId, QWidget *parent, Apply apply) {
    if (!parent)
        return;
    const auto children = parent->findChildren<QWidget *>();
    for (QWidget *w : children) {
        const QVariant tag = w->property("Tag");
        // A control without the property must be skipped explicitly, since an invalid value
        // converts to 0 and would match tag 0. The search covers all descendants, but not the
        // parent itself.
        if (tag.isValid() && tag.toInt() == tagId)
            apply(w);
    }
}

} // namespace

void FormMethods::SetEnabledByTagID(int TagID, bool IsEnabled, QWidget *ParentControl) {
    ForTagged(TagID, ParentControl, [IsEnabled](QWidget *w) { w->setEnabled(IsEnabled); });
}

void FormMethods::SetVisibleByTagID(int TagID, bool IsVisible, QWidget *ParentControl) {
    ForTagged(TagID, ParentControl, [IsVisible](QWidget *w) { w->setVisible(IsVisible); });
}

QMargins FormMethods::WindowFrame(const QWidget *Form) {
    if (Form->isVisible() && Form->frameGeometry() != Form->geometry()) {
        const QRect f = Form->frameGeometry(), g = Form->geometry();
        // Both rectangles have inclusive right and bottom edges, so the differences are the exact
        // border widths.
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                        f.bottom() - g.bottom());
    }
    // Before the frame is known an estimate is used: the style's title height, but at least 24,
    // plus a border of 4. A title of 20 thus gives 28 at the top.
    const int title = Form->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, Form);
    return QMargins(4, std::max(title, 24) + 4, 4, 4);
}

void FormMethods::KeepOnScreen(QWidget *Form) {
    if (!Form || !Form->isWindow() || Form->isMaximized())
        return;
    QScreen *screen = Form->screen() ? Form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QMargins frame = WindowFrame(Form);
    // pos() is the frame's corner.
    const QRect outer = FitRect(QRect(Form->pos(), Form->size().grownBy(frame)),
                                screen->availableGeometry(), Form->minimumSize().grownBy(frame));
    // The frame taken off again gives the inside size that resize expects. Resizing comes before
    // placing, so the corner is set for the final size.
    const QSize size = outer.size().shrunkBy(frame);
    if (size != Form->size())
        Form->resize(size);
    PlaceFrame(Form, outer.topLeft());
}

void FormMethods::CentreOnOwner(QWidget *Form) {
    if (!Form || !Form->isWindow() || Form->isMaximized())
        return;
    // A hidden owner, or none at all, leaves the window where it is.
    QWidget *owner = Form->parentWidget() ? Form->parentWidget()->window() : MainWindow();
    if (!owner || owner == Form || !owner->isVisible())
        return;
    QRect outer(QPoint(), Form->size().grownBy(WindowFrame(Form)));
    outer.moveCenter(owner->frameGeometry().center());
    PlaceFrame(Form, outer.topLeft());
    // This reads pos(), which PlaceFrame has just set, and if the frame is still awaited it
    // replaces the waiting place with the fitted one.
    KeepOnScreen(Form);
}

bool FormMethods::HasSavedPlace(Platform::TMemIniFile *Ini, const QString &Section) {
    // One of the two keys is enough. A section with only a size or the maximised flag does not
    // count as a place.
    return Ini && (Ini->ValueExists(Section, QStringLiteral("Left")) ||
                   Ini->ValueExists(Section, QStringLiteral("Top")));
}

namespace {
const char *const UnfittedWidthProperty = "UnfittedWidth";
} // namespace

void FormMethods::FitListWidth(QListWidget *List, int MaxWidth) {
    if (!List)
        return;
    // The style is applied first because it can change the frame and the scroll bar measured
    // below.
    List->ensurePolished();
    int widest = 0;
    for (int i = 0; i < List->count(); ++i) {
        const QListWidgetItem *item = List->item(i);
        widest = std::max(widest, QFontMetrics(item->font()).horizontalAdvance(item->text()));
    }
    // The item's own padding, the frame and a vertical scroll bar that may show.
    const int needed = widest + 12 + 2 * List->frameWidth() +
                       List->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A widest text of 200 with a frame of 1 and a scroll bar of 16 needs 200 + 12 + 2 + 16 = 230,
    // within the default limit of 360.
    const int width = std::min(needed, MaxWidth);
    if (width > List->maximumWidth()) {
        // Only the first widening notes the old width; a later one would note a width that was
        // itself fitted. A list whose maximum width was never limited does not get here.
        if (!List->property(UnfittedWidthProperty).isValid())
            List->setProperty(UnfittedWidthProperty, List->maximumWidth());
        List->setFixedWidth(std::max(width, List->minimumWidth()));
    }
}

int FormMethods::ListWidthToSave(const QListWidget *List) {
    // Saving the original width keeps one long item from widening the list for good.
    const QVariant unfitted = List->property(UnfittedWidthProperty);
    return unfitted.isValid() ? unfitted.toInt() : List->width();
}

Platform::TAdvStringGrid *FormMethods::AddGridSheet(QTabWidget &Tabs, QWidget *&Sheet,
                                                    const QString &SheetName,
                                                    const QString &Caption,
                                                    const QString &GridName) {
    Sheet = new QWidget(&Tabs);
    Sheet->setObjectName(SheetName);
    auto *layout = new QVBoxLayout(Sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new Platform::TAdvStringGrid(Sheet);
    grid->setObjectName(GridName);
    layout->addWidget(grid);
    Tabs.addTab(Sheet, Caption);
    return grid;
}

QWidget *FormMethods::MainWindow() {
    // The first visible QMainWindow is taken, so a program showing several has no fixed choice.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    return nullptr;
}

bool FormMethods::RunRefusingDuplicate(const std::function<void()> &Statement, const QString &Text,
                                       const QString &Caption, QWidget *Parent) {
    try {
        Statement();
        return true;
    } catch (const Platform::EDbError &e) {
        if (!e.IsDuplicateKey())
            throw;
        Platform::Dialogs::MessageBox(Text, Caption, Platform::MsgIcon::Warning,
                                      Platform::MsgButtons::Ok, Parent);
        return false;
    }
}

void FormMethods::SetEnabledToChild(QWidget *Control, bool Enabled) {
    if (!Control)
        return;
    Control->setEnabled(Enabled);
    const auto children = Control->findChildren<QWidget *>();
    // Each descendant gets the state itself, not just through its parent, so enabling also turns
    // on children that had been disabled on their own.
    for (QWidget *w : children)
        w->setEnabled(Enabled);
}

void FormMethods::SetObjectNames(std::initializer_list<TNamedControl> Controls) {
    // The controls must already exist, as a null pointer is not checked for, and the names are
    // read as Latin-1.
    for (const TNamedControl &c : Controls)
        c.Control->setObjectName(QLatin1String(c.Name));
}

void FormMethods::AddRichText(QTextEdit *RE, const QString &Text, const QColor &TxtColor) {
    if (!RE)
        return;
    // A separate cursor writes at the end, so the user's selection is not replaced. The text goes
    // in as plain text, and a line break must be part of it.
    QTextCursor cursor(RE->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(TxtColor);
    cursor.insertText(Text, format);
}

FormMethods::TOkCancelRow FormMethods::OkCancelRow(QWidget *Parent, const QString &OkText) {
    TOkCancelRow row;
    row.OK = new QPushButton(OkText, Parent);
    row.Cancel = new QPushButton(QStringLiteral("Отмена"), Parent);
    row.OK->setDefault(true);
    // The layout has no parent until the caller adds it to another one, while the buttons belong
    // to Parent from the start. Their clicks are left for the caller to connect.
    row.Layout = new QHBoxLayout;
    row.Layout->addStretch();
    row.Layout->addWidget(row.OK);
    row.Layout->addWidget(row.Cancel);
    return row;
}

} // namespace Korimo::Classes::Common
