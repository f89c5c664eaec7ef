#pragma once

// The dialog service: message boxes, questions, text input, file and folder choice, modal
// forms. This half needs Qt Core only, so headless code may ask; the installed handler shows
// the dialogs (the widget handler in the program, an answerer in tests).

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

class QDialog;
class QFont;
class QWidget;

namespace Platform {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

struct MessageRequest {
    QWidget *parent = nullptr;
    QString caption;
    QString text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    // Another caption for a button (e.g. Yes = "Создать заново"); the result stays the same.
    QMap<MsgResult, QString> buttonTexts;
};

// What an input box accepts: any text, a whole number or a number with decimals. A number
// box lets only its characters be typed; its value and its answer are the number's text with
// "." as the decimal separator.
enum class InputFormat { Text, Integer, Decimal };

struct InputRequest {
    QWidget *parent = nullptr;
    InputFormat format = InputFormat::Text;
    QString caption;
    QString prompt;
    QString value;
    int maxLength = 0;  // 0: no limit
    QStringList values; // values to pick from, none when empty
    int lines = 1;
    bool password = false;
    const QFont *font = nullptr; // not owned; null: the dialog's own
};

struct FileRequest {
    QWidget *parent = nullptr;
    QString caption;
    QString filter;      // Windows form: "Text|*.txt|All|*.*"
    int filterIndex = 1; // 1-based pair of filter selected at start
    QString initialDir;
    QString fileName;   // proposed name (may hold a folder)
    QString defaultExt; // appended to a saved name without extension ("txt", ".txt", "*.txt")
    bool multiSelect = false;
    // When set, receives the 1-based filter chosen in the dialog (file dialogs).
    int *selectedFilter = nullptr;
};

struct FolderRequest {
    QWidget *parent = nullptr;
    QString caption;
    QString directory;
};

// What shows the dialogs: the widget handler in the program, a test's answerer while
// installed.
class IDialogHandler {
public:
    virtual ~IDialogHandler() = default;
    virtual MsgResult Message(const MessageRequest &request) = 0;
    // nullopt when cancelled.
    virtual std::optional<QString> Input(const InputRequest &request) = 0;
    // Empty when cancelled.
    virtual QStringList OpenFiles(const FileRequest &request) = 0;
    virtual std::optional<QString> SaveFile(const FileRequest &request) = 0;
    virtual std::optional<QString> SelectFolder(const FolderRequest &request) = 0;
    // Runs a modal form and returns its result (QDialog::DialogCode). A handler that shows no
    // windows leaves the form unshown: rejected.
    virtual int Exec(QDialog &dialog);
};

// The one dialog service every window and reader calls. Without an installed handler (a
// console run) nothing shows: a message goes to the log and gets OK, No or Cancel; other
// dialogs count as cancelled.
class Dialogs {
public:
    static MsgResult Message(const MessageRequest &request);
    static MsgResult MessageBox(const QString &text, const QString &caption, MsgIcon icon,
                                MsgButtons buttons, QWidget *parent = nullptr);
    static void Information(const QString &text, const QString &caption, QWidget *parent = nullptr);
    static void Warning(const QString &text, const QString &caption, QWidget *parent = nullptr);
    static void Error(const QString &text, const QString &caption, QWidget *parent = nullptr);
    // Yes/No with the question icon; true on Yes.
    static bool Question(const QString &text, const QString &caption, QWidget *parent = nullptr);
    // OK box without icon captioned with the application's display name.
    static void ShowMessage(const QString &text, QWidget *parent = nullptr);

    static std::optional<QString> Input(const InputRequest &request);
    // value in and out; true when confirmed.
    static bool InputQuery(const QString &caption, const QString &prompt, QString &value,
                           QWidget *parent = nullptr);

    static QStringList OpenFiles(const FileRequest &request);
    // One file; empty when cancelled.
    static QString OpenFile(const QString &caption, const QString &filter,
                            const QString &initialDir = QString(), QWidget *parent = nullptr);
    static std::optional<QString> SaveFile(const FileRequest &request);
    // directory in and out; true when a folder was chosen.
    static bool SelectDirectory(const QString &caption, QString &directory,
                                QWidget *parent = nullptr);

    // Runs a modal form the way the handler does (the widget handler: exec()).
    static int Exec(QDialog &dialog);

    // Installs a handler (nullptr: none, the console behaviour); returns the one it replaces.
    static IDialogHandler *SetHandler(IDialogHandler *handler);
    // The installed handler, or the console one.
    static IDialogHandler *Handler();

    // The application's title: the caption of ShowMessage and of the error box. The one set
    // by SetApplicationTitle, else the display name, else the application name.
    static QString ApplicationTitle();
    // Kept apart from the display name, which the desktop would append to every window title.
    static void SetApplicationTitle(const QString &title);
    // The answer that goes on least: OK alone, else No or Cancel.
    static MsgResult LeastAnswer(MsgButtons buttons);

    // "Text|*.txt|All|*.*" -> "Text (*.txt);;All (*)". Masks joined by ';' become blank
    // separated; "*.*" becomes "*".
    static QStringList ConvertFilter(const QString &windowsFilter);
};

} // namespace Platform
