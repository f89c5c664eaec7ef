/*
 * Shows messages, text input, and file and folder choices as Qt widget dialogs, each made for one
 * request and run modally. A request first gets an owner window, then its dialog is filled, placed
 * over that owner and executed, and the answer is turned back into the caller's terms. Without a
 * widget application no window is made and the answer is a refusal or an empty result. The input
 * replacement, the work folder and the folders used last are kept in function-local statics,
 * shared by all calls for the length of the run.
 */
#include "platform/widgetdialogs/widgetdialogs.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace Platform {

namespace {

// Brings all line ends to a single line feed. The pair goes first: replacing lone carriage returns
// before it would turn one CR LF into two line breaks.
QString DisplayText(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Reduces an extension to its bare letters: "*.txt", ".txt" and "txt" all give "txt". A wildcard
// left over means no definite extension, so "*.*" becomes "*" and then an empty string.
QString Suffix(QString ext) {
    if (ext.startsWith(QLatin1String("*.")))
        ext.remove(0, 2);
    else if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    return ext.contains(QLatin1Char('*')) ? QString() : ext;
}

// An empty function here means the built-in input dialog is used. The reference lets
// SetInputImplementation assign to the same object that Input reads.
WidgetDialogs::InputImplementation &InputImpl() {
    static WidgetDialogs::InputImplementation impl;
    return impl;
}

QString &WorkFolder() {
    static QString folder;
    return folder;
}

// The folder last used for each kind of file (its filter), this run.
QHash<QString, QString> &UsedFolders() {
    static QHash<QString, QString> folders;
    return folders;
}

// Requests with equal filter strings share one entry, and a later choice replaces the earlier one.
// With several files chosen, the first one's folder counts.
void RememberFolder(const FileRequest &request, const QStringList &chosen) {
    if (!chosen.isEmpty())
        UsedFolders().insert(request.filter, QFileInfo(chosen.first()).absolutePath());
}

// A box is at least as wide as its title with the title bar's buttons, so that the window
// manager shows the title whole.
void KeepTitleInSight(QMessageBox &box) {
    // Relies on the message box laying itself out in a grid; with another layout the box keeps its
    // natural width.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont title = box.font();
    title.setBold(true);
    // Measured in bold, as a title bar may draw it wider than the box's own font. A title 200
    // pixels long asks for a box at least 320 wide.
    const int width = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + 120;
    // Over the first row, so that the box grows no higher.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), 0, 0, 1,
                  grid->columnCount());
}

// A window placed before its size was final (a place remembered on a larger screen, texts set
// after): its frame is moved back inside the screen the place is on, the title bar first.
void KeepPlaceOnScreen(QWidget &window) {
    // The centre decides which screen counts. It can lie on no screen at all, for example after a
    // monitor was removed, and then the primary screen is used.
    QScreen *screen = QGuiApplication::screenAt(window.geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QMargins frame;
    // The real frame can be measured only once the window manager has put it around a visible
    // window. Before that its size is estimated below.
    if (window.isVisible() && window.frameGeometry() != window.geometry()) {
        const QRect f = window.frameGeometry(), g = window.geometry();
        frame = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                         f.bottom() - g.bottom());
    } else {
        const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
        // A style reporting a title bar of 18 pixels is taken as 24, which makes the top margin
        // 28.
        frame = QMargins(4, std::max(title, 24) + 4, 4, 4);
    }
    // pos() is the frame's corner.
    QRect place(window.pos(), window.size().grownBy(frame));
    // Right and bottom are limited first, left and top last, so a window larger than the screen
    // overflows at the right and bottom and its title bar stays reachable. On a screen spanning 0
    // to 1919, a frame 400 wide at 1800 ends at 2199 and is moved to 1520.
    place.moveRight(std::min(place.right(), area.right()));
    place.moveBottom(std::min(place.bottom(), area.bottom()));
    place.moveLeft(std::max(place.left(), area.left()));
    place.moveTop(std::max(place.top(), area.top()));
    if (place.topLeft() != window.pos())
        window.move(place.topLeft());
}

// Shows a dialog of the service over its owner and runs it.
int RunOver(QDialog &dialog, QWidget *owner) {
    // Placing comes before exec(), which shows the dialog and returns when it is closed.
    WidgetDialogs::PlaceOverOwner(dialog, owner);
    return dialog.exec();
}

// The kinds of the file dialog's list in Russian, as its other texts.
class TRussianFileKinds : public QFileIconProvider {
public:
    QString type(const QFileInfo &info) const override {
        // A root is also a directory, so it must be tested first or drives would be called
        // folders.
        if (info.isRoot())
            return QStringLiteral("Диск");
        if (info.isDir())
            return QStringLiteral("Папка");
        // The suffix is the part after the last dot: "a.tar.gz" is listed with "gz".
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл %1").arg(suffix);
    }
};

// Every file dialog of the service lists its kinds in Russian.
void UseRussianKinds(QFileDialog &dialog) {
    // The dialog does not take ownership of its icon provider, so the object has to outlive it. It
    // holds no state of its own and can serve all dialogs.
    static TRussianFileKinds kinds;
    dialog.setIconProvider(&kinds);
}

// The file list's size and date columns are as wide as the texts they show: the widest of
// the sizes and dates the list writes, and their captions.
void FitFileColumns(QFileDialog &dialog) {
    // Looks up the list by the object name Qt gives it inside its own dialog. If there is no such
    // view, the columns are left as they are.
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view || !view->model())
        return;
    QStringList sizes, dates;
    // Day, month, hour and minute all have two digits, so the short format comes out at about its
    // longest.
    const QDateTime late(QDate(2028, 12, 28), QTime(23, 58, 58));
    // Both the system's and the program's default locale are measured, and the wider text wins.
    for (const QLocale &locale : {QLocale::system(), QLocale()}) {
        // Each value lies just below 1023 of its unit, which gives four digits before the next
        // larger unit takes over: 1047551 bytes is written as about 1023 KiB.
        for (qint64 bytes : {qint64(1023), qint64(1023) * 1024 - 1, qint64(1023) * 1024 * 1024 - 1,
                             qint64(1023) * 1024 * 1024 * 1024 - 1})
            sizes << locale.formattedDataSize(bytes);
        dates << locale.toString(late, QLocale::ShortFormat);
    }
    QStyle *style = view->style();
    const int cellRoom = 2 * style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 8;
    // The caption also needs room for the sort arrow beside it.
    const int captionRoom = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view) +
                            style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, view) + 8;
    QHeaderView *header = view->header();
    const QFontMetrics cells(view->font());
    const QFontMetrics captions(header->font());
    // In Qt's file system model column 1 is the size and column 3 the date.
    for (const auto &[column, texts] : {std::pair{1, sizes}, std::pair{3, dates}}) {
        if (column >= header->count())
            continue;
        int width = captions.horizontalAdvance(
                        view->model()->headerData(column, Qt::Horizontal).toString()) +
                    captionRoom;
        for (const QString &t : texts)
            width = std::max(width, cells.horizontalAdvance(t) + cellRoom);
        // Columns are widened but not narrowed.
        if (header->sectionSize(column) < width)
            header->resizeSection(column, width);
    }
}

// Applies what opening and saving have in common. The folder is set before the file name, so that
// a bare name belongs to the folder chosen by StartFolder.
void SetupFileDialog(QFileDialog &dialog, const FileRequest &request) {
    UseRussianKinds(dialog);
    FitFileColumns(dialog);
    const QStringList filters = Dialogs::ConvertFilter(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The request counts filters from 1. An index of 2 selects the second filter, while 0 or a
        // number past the end selects the first.
        const int index = request.filterIndex - 1;
        dialog.selectNameFilter(filters.value(index >= 0 && index < filters.size() ? index : 0));
    }
    dialog.setDirectory(WidgetDialogs::StartFolder(request));
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
}

// Finds the chosen filter by its text in a freshly converted list and reports it counted from 1,
// so the third filter gives 3. If the text is not found, the requested index is handed back
// unchanged. A null selectedFilter means the caller does not want to know.
void ReportSelectedFilter(const QFileDialog &dialog, const FileRequest &request) {
    if (!request.selectedFilter)
        return;
    const qsizetype index =
        Dialogs::ConvertFilter(request.filter).indexOf(dialog.selectedNameFilter());
    *request.selectedFilter = index >= 0 ? int(index) + 1 : request.filterIndex;
}

// Without a widget application (a console run) no window can show.
bool CanShowWindows() {
    // The cast gives null for a plain core or GUI application and also when no application exists
    // yet.
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

} // namespace

MsgResult WidgetDialogs::Message(const MessageRequest &request) {
    // The text still reaches the log, and the caller gets the same answer as if the box had been
    // closed without a button.
    if (!CanShowWindows()) {
        qWarning("%s: %s", qUtf8Printable(request.caption), qUtf8Printable(request.text));
        return Dialogs::LeastAnswer(request.buttons);
    }
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (request.icon) {
    case MsgIcon::None:
        break;
    case MsgIcon::Information:
        icon = QMessageBox::Information;
        break;
    case MsgIcon::Warning:
        icon = QMessageBox::Warning;
        break;
    case MsgIcon::Error:
        icon = QMessageBox::Critical;
        break;
    case MsgIcon::Question:
        icon = QMessageBox::Question;
        break;
    }
    QWidget *owner = Owner(request.parent);
    QMessageBox box(icon, DisplayText(request.caption), DisplayText(request.text),
                    QMessageBox::NoButton, owner);
    // Without this Qt guesses the format, and a text containing tags could be shown as rich text.
    box.setTextFormat(Qt::PlainText);
    struct Item {
        MsgResult result;
        QMessageBox::StandardButton button;
    };
    // Ties each answer to its Qt button. The first entry becomes the default button and must
    // exist, so a new button set needs its own case here.
    QList<Item> items;
    switch (request.buttons) {
    case MsgButtons::Ok:
        items = {{MsgResult::Ok, QMessageBox::Ok}};
        break;
    case MsgButtons::OkCancel:
        items = {{MsgResult::Ok, QMessageBox::Ok}, {MsgResult::Cancel, QMessageBox::Cancel}};
        break;
    case MsgButtons::YesNo:
        items = {{MsgResult::Yes, QMessageBox::Yes}, {MsgResult::No, QMessageBox::No}};
        break;
    case MsgButtons::YesNoCancel:
        items = {{MsgResult::Yes, QMessageBox::Yes},
                 {MsgResult::No, QMessageBox::No},
                 {MsgResult::Cancel, QMessageBox::Cancel}};
        break;
    }
    for (const Item &item : items) {
        QPushButton *button = box.addButton(item.button);
        // Only the label changes. The button stays a standard one, which is how the answer is
        // recognised after the box closes.
        const auto text = request.buttonTexts.constFind(item.result);
        if (text != request.buttonTexts.cend())
            button->setText(*text);
    }
    // The first button is the default one, as on Windows.
    box.setDefaultButton(items.first().button);
    // Has to come before RunOver, which works out the box's size in order to centre it.
    KeepTitleInSight(box);
    RunOver(box, owner);
    // If no button was clicked this gives NoButton, which matches no item and leads to the last
    // return.
    const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
    for (const Item &item : items)
        if (item.button == pressed)
            return item.result;
    // Closed without a button.
    return Dialogs::LeastAnswer(request.buttons);
}

// An empty optional means the input was cancelled or could not be shown; an accepted empty text is
// returned as an empty string. A replacement set by SetInputImplementation is asked before the
// window check, so it also answers in a console run.
std::optional<QString> WidgetDialogs::Input(const InputRequest &request) {
    if (InputImpl())
        return InputImpl()(request);
    if (!CanShowWindows())
        return std::nullopt;
    QWidget *owner = Owner(request.parent);
    QInputDialog dialog(owner);
    dialog.setWindowTitle(request.caption);
    dialog.setLabelText(request.prompt);
    if (request.font)
        dialog.setFont(*request.font);
    // One kind of editor is chosen: a list of values goes before several lines, and those before a
    // password. The list is editable, so the answer need not be one of its values.
    if (!request.values.isEmpty()) {
        dialog.setComboBoxItems(request.values);
        dialog.setComboBoxEditable(true);
    } else if (request.lines > 1) {
        dialog.setOption(QInputDialog::UsePlainTextEditForTextInput);
    } else if (request.password) {
        dialog.setTextEchoMode(QLineEdit::Password);
    }
    dialog.setTextValue(request.value);
    if (request.maxLength > 0)
        for (QLineEdit *edit : dialog.findChildren<QLineEdit *>())
            edit->setMaxLength(request.maxLength);
    if (RunOver(dialog, owner) != QDialog::Accepted)
        return std::nullopt;
    QString value = dialog.textValue();
    // The multi-line editor is not a QLineEdit and gets no limit above, so the text is cut here as
    // well: with a limit of 5, "abcdefg" becomes "abcde". Zero or less means no limit.
    if (request.maxLength > 0)
        value.truncate(request.maxLength);
    return value;
}

// Returns an empty list both on cancel and when no window can show.
QStringList WidgetDialogs::OpenFiles(const FileRequest &request) {
    if (!CanShowWindows())
        return {};
    QWidget *owner = Owner(request.parent);
    QFileDialog dialog(owner, request.caption);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
                                           : QFileDialog::ExistingFile);
    SetupFileDialog(dialog, request);
    if (RunOver(dialog, owner) != QDialog::Accepted)
        return {};
    // Reached only after acceptance, so a cancelled dialog changes neither the caller's filter
    // index nor the remembered folder.
    ReportSelectedFilter(dialog, request);
    RememberFolder(request, dialog.selectedFiles());
    return dialog.selectedFiles();
}

std::optional<QString> WidgetDialogs::SaveFile(const FileRequest &request) {
    if (!CanShowWindows())
        return std::nullopt;
    QWidget *owner = Owner(request.parent);
    QFileDialog dialog(owner, request.caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The callers ask before replacing a file themselves.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Qt adds the default suffix to a name typed without one: with "txt", "report" is returned as
    // "report.txt". An extension such as "*.*" adds nothing.
    const QString suffix = Suffix(request.defaultExt);
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);
    SetupFileDialog(dialog, request);
    if (RunOver(dialog, owner) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    ReportSelectedFilter(dialog, request);
    RememberFolder(request, dialog.selectedFiles());
    return dialog.selectedFiles().first();
}

// Starts in the requested directory and neither reads nor updates the remembered folders, which
// are kept by file filter.
std::optional<QString> WidgetDialogs::SelectFolder(const FolderRequest &request) {
    if (!CanShowWindows())
        return std::nullopt;
    QWidget *owner = Owner(request.parent);
    QFileDialog dialog(owner, request.caption, request.directory);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    UseRussianKinds(dialog);
    FitFileColumns(dialog);
    if (RunOver(dialog, owner) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

QWidget *WidgetDialogs::Owner(QWidget *requested) {
    // A child widget is replaced by the top-level window it sits in.
    if (requested)
        return requested->window();
    if (!CanShowWindows())
        return nullptr;
    // An open modal window goes first, because it blocks the others and a dialog owned by one of
    // them could end up behind it.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    // Not a tool window (the progress window): it may go while the dialog shows.
    if (QWidget *active = QApplication::activeWindow(); active && active->windowType() != Qt::Tool)
        return active;
    // The last resort is the first visible main window found. With none, the result is null and
    // the dialog is centred on the primary screen.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    return nullptr;
}

// Expects the window's texts and buttons to be complete, since the place is worked out from its
// size. The order is flags, size, then position.
void WidgetDialogs::PlaceOverOwner(QWidget &window, QWidget *owner) {
    if (!CanShowWindows())
        return;
    // A window that stays on top (the progress window) would cover it otherwise. Set first:
    // changing the flags may reset the place.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != &window && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
            window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
            break;
        }
    // A size set explicitly is kept; otherwise the window shrinks or grows to its contents.
    if (!window.testAttribute(Qt::WA_Resized))
        window.adjustSize();
    // A window of a fixed size takes the size of its texts now.
    if (window.layout())
        window.layout()->activate();
    // A hidden owner counts as none, as its position would mean nothing to the user.
    QWidget *over = owner && owner->isVisible() ? owner->window() : nullptr;
    QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect target = over ? over->frameGeometry() : area;
    // A window placed already (a saved place) keeps its place, inside the screen it opens on.
    if (window.testAttribute(Qt::WA_Moved)) {
        KeepPlaceOnScreen(window);
        return;
    }
    if (!target.isValid())
        return;
    // A window not shown yet has no measured frame, so its bare size is used.
    QRect place(QPoint(0, 0), window.isVisible() ? window.frameGeometry().size() : window.size());
    // A 400 by 300 window over a 1000 by 800 owner at (100, 100) lands at (400, 350).
    place.moveCenter(target.center());
    if (area.isValid()) {
        // Inside the screen, the title bar first.
        place.moveRight(std::min(place.right(), area.right()));
        place.moveBottom(std::min(place.bottom(), area.bottom()));
        place.moveLeft(std::max(place.left(), area.left()));
        place.moveTop(std::max(place.top(), area.top()));
    }
    window.move(place.topLeft());
}

// Takes the first folder that exists at this moment: the requested one, the one last used with the
// same filter, the work folder, then the process's current directory. A remembered folder deleted
// since is passed over.
QString WidgetDialogs::StartFolder(const FileRequest &request) {
    const auto usable = [](const QString &folder) {
        return !folder.isEmpty() && QFileInfo(folder).isDir();
    };
    if (usable(request.initialDir))
        return request.initialDir;
    const QString used = UsedFolders().value(request.filter);
    if (usable(used))
        return used;
    if (usable(WorkFolder()))
        return WorkFolder();
    return QDir::currentPath();
}

// The folder is not checked here. StartFolder tests it at each use, so it may be created later.
void WidgetDialogs::SetWorkFolder(const QString &folder) {
    WorkFolder() = folder;
}

// For dialogs built by the caller. It centres on the dialog's own parent and does not search for
// an owner as the requests above do.
int WidgetDialogs::Exec(QDialog &dialog) {
    if (!CanShowWindows())
        return QDialog::Rejected;
    PlaceOverOwner(dialog, dialog.parentWidget());
    return dialog.exec();
}

WidgetDialogs &WidgetDialogs::Instance() {
    // Lives until the program ends, so the pointer handed over by Install stays valid.
    static WidgetDialogs handler;
    return handler;
}

IDialogHandler *WidgetDialogs::Install() {
    return Dialogs::SetHandler(&Instance());
}

// An empty function brings the built-in input dialog back.
void WidgetDialogs::SetInputImplementation(InputImplementation implementation) {
    InputImpl() = std::move(implementation);
}

} // namespace Platform
