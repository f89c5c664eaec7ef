#pragma once

#include <QMargins>

// The common routines of windows and controls: window positions and column widths in the
// settings file, captions, tags, rich text and the program's main window.

#include <QColor>
#include <QRect>
#include <QString>

#include <functional>
#include <initializer_list>

class QHBoxLayout;
class QLabel;
class QListWidget;
class QObject;
class QPlainTextEdit;
class QPushButton;
class QScreen;
class QTabWidget;
class QTableView;
class QTextEdit;
class QWidget;

namespace Platform {
class TAdvStringGrid;
class TMemIniFile;
} // namespace Platform

namespace Korimo::Classes::Common {

class FormMethods {
public:
    FormMethods() = delete;

    // ---- Window positions and column widths in the settings file -------------------------
    // Form may be an MDI child's widget or its QMdiSubWindow. Nothing is read or written
    // without a settings file (Ini null). The forms without Ini use the run's settings file
    // (Korimo::IniFile).
    static void SaveFormPosition(Platform::TMemIniFile *Ini, QWidget *Form, const QString &Section);
    static void LoadFormPosition(Platform::TMemIniFile *Ini, QWidget *Form, const QString &Section,
                                 bool OnlyPos = false);
    static void SaveColWidth(Platform::TMemIniFile *Ini, QTableView *ASG, const QString &Section);
    static void LoadColWidth(Platform::TMemIniFile *Ini, QTableView *ASG, const QString &Section,
                             int MinAutoWidth);
    static void SaveFormPosition(QWidget *Form, const QString &Section);
    static void LoadFormPosition(QWidget *Form, const QString &Section, bool OnlyPos = false);
    static void SaveColWidth(QTableView *ASG, const QString &Section);
    static void LoadColWidth(QTableView *ASG, const QString &Section, int MinAutoWidth);

    static void SetCaptionDelayed(QLabel *obj, const QString &Caption,
                                  unsigned MinMsecAfterLastUpdate);

    // ---- Control utilities (the tag of a control is its "Tag" property) ------------------
    static void UpdateMemoScrollBars(QPlainTextEdit *Memo);
    static void SetEnabledByTagID(int TagID, bool IsEnabled, QWidget *ParentControl);
    static void SetVisibleByTagID(int TagID, bool IsVisible, QWidget *ParentControl);
    static void SetEnabledToChild(QWidget *Control, bool Enabled);
    // Gives each control its object name, by which a test finds it in its window.
    struct TNamedControl {
        QObject *Control;
        const char *Name;
    };
    static void SetObjectNames(std::initializer_list<TNamedControl> Controls);
    static void AddRichText(QTextEdit *RE, const QString &Text, const QColor &TxtColor);
    // Widens a fixed-width list so that its longest item shows whole, up to MaxWidth; a list
    // wide enough already keeps its width.
    static void FitListWidth(QListWidget *List, int MaxWidth = 360);
    // The width to keep in the settings: the one the list had before it was widened.
    static int ListWidthToSave(const QListWidget *List);
    // A dialog's closing row: the confirming button (the default one) and "Отмена" at the
    // right, both owned by Parent; the caller adds the row to its layout.
    struct TOkCancelRow {
        QHBoxLayout *Layout = nullptr;
        QPushButton *OK = nullptr;
        QPushButton *Cancel = nullptr;
    };
    static TOkCancelRow OkCancelRow(QWidget *Parent, const QString &OkText);
    // A tab of Tabs holding one grid over its whole area: the sheet (named SheetName, shown as
    // Caption) into Sheet, the grid (named GridName) returned; both owned by the tab widget.
    static Platform::TAdvStringGrid *AddGridSheet(QTabWidget &Tabs, QWidget *&Sheet,
                                                  const QString &SheetName, const QString &Caption,
                                                  const QString &GridName);
    // The program's visible main window, or null: the owner of dialogs opened without one.
    static QWidget *MainWindow();
    // The frame a window manager puts around a top-level window: the real one once shown,
    // else a title bar and thin borders.
    static QMargins WindowFrame(const QWidget *Form);
    // Shrinks and moves a top-level window, frame included, into its screen's free area.
    static void KeepOnScreen(QWidget *Form);
    // A window's frame rectangle Outer fitted into Area: no larger than the area (nor smaller
    // than Minimum), then moved wholly inside it, its top left corner first.
    static QRect FitRect(const QRect &Outer, const QRect &Area, const QSize &Minimum = QSize());
    // The screen a place opens on: the one holding its centre, else its corner, else the
    // primary one (null without a screen).
    static QScreen *ScreenOf(const QRect &Place);
    // Shrinks and moves an MDI child's frame into the visible area of its MDI area; nothing
    // for another window, a maximised frame or an area not shown.
    static void KeepInArea(QWidget *Frame);
    // Centres a top-level window, frame included, on the window it belongs to (its parent's,
    // else the main window), within the screen.
    static void CentreOnOwner(QWidget *Form);
    // Whether the settings hold a place of the window.
    static bool HasSavedPlace(Platform::TMemIniFile *Ini, const QString &Section);

    // Runs a storage statement; a duplicate key is told in a warning box (Text, Caption) and
    // answers false, any other failure is raised.
    static bool RunRefusingDuplicate(const std::function<void()> &Statement, const QString &Text,
                                     const QString &Caption, QWidget *Parent);
};

} // namespace Korimo::Classes::Common
