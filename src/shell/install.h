#pragma once

// The installer mode: the running executable copies itself into a chosen folder under the
// program's own name and writes its shortcuts as XDG desktop entries.

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Korimo::Forms::Install {

class TfrmInstall : public QDialog {
    Q_OBJECT
public:
    // What the window copies and how it starts the copy; an empty one: the running
    // executable, started as a detached process.
    struct TProgram {
        std::function<QString()> SourceFile;
        std::function<bool(const QString &program, const QString &workDir)> Starter;
    };

    explicit TfrmInstall(QWidget *parent = nullptr, TProgram program = {});
    ~TfrmInstall() override;

    // The installed executable's file name.
    static QString ProgramFileName() { return QStringLiteral("Tarvexa"); }
    // The folder proposed when no installed program is known: ~/Tarvexa/.
    static QString DefaultFolder();
    // The shortcut folders: $XDG_DESKTOP_DIR (else the desktop of the user's folders) and
    // $XDG_DATA_HOME/applications; empty when unknown.
    static QString DesktopFolder();
    static QString ProgramsFolder();
    // Writes an XDG desktop entry that starts target in workDir; raises EInOutError when
    // the file cannot be written.
    static void CreateShortcut(const QString &target, const QString &linkFile,
                               const QString &arguments, const QString &description,
                               const QString &workDir);

    void bnInstallClick();
    void bnChooseDirClick();

private:
    QLabel *lblVersion = nullptr;
    QLabel *lblVersDate = nullptr;
    QLineEdit *edPath = nullptr;
    QPushButton *bnChooseDir = nullptr;
    QCheckBox *cbDesctop = nullptr;
    QCheckBox *cbStart = nullptr;
    QPushButton *bnInstall = nullptr;
    QPushButton *bnCancel = nullptr;

    void FormCreate();

    TProgram FProgram;
};

} // namespace Korimo::Forms::Install
