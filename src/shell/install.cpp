/*
 * Installs the program by copying one executable into a chosen folder, recording its path and
 * optionally writing desktop entries for it. The constructor builds the dialog and FormCreate
 * fills it, proposing the folder of the recorded installation if there is one. bnInstallClick does
 * the work in a fixed order: check the folder, remove the old copy, copy, set permissions, record
 * the path, create shortcuts, offer to start. File names and folders are joined as plain text, so
 * folders pass through WithSlash first.
 */
#include "shell/install.h"

#include "core/txexception.h"
#include "core/version.h"
#include "forms/formmethods.h"
#include "platform/dialogs/dialogs.h"
#include "platform/os/programregistry.h"
#include "platform/os/shellopen.h"
#include "platform/rtl/exception.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace Korimo::Forms::Install {

using Classes::Exceptions::TxException;
using Platform::Dialogs;

namespace {

const QString kHomePage = QStringLiteral("https://www.korimo.example/tarvexa/");

// "/opt/app" becomes "/opt/app/" and "/opt/app/" stays as it is. An empty string would become "/",
// the root, so callers test for an empty folder before coming here.
QString WithSlash(const QString &folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// A value of a desktop entry's Exec key: quoted, with the reserved characters escaped.
QString ExecArgument(const QString &s) {
    // The quotes keep a path with spaces together as one argument. For example, /opt/a$b becomes
    // "/opt/a\$b", quotes included.
    QString out;
    for (const QChar c : s) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Other values: line breaks and backslashes escaped.
QString EntryValue(const QString &s) {
    // Backslashes go first: done later, this step would also double the ones added for the line
    // breaks. A raw line break would end the value and begin a new line of the entry.
    QString out = s;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    out.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return out;
}

// True when folder lies strictly inside parent.
bool IsInside(const QString &folder, const QString &parent) {
    const QString f = WithSlash(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    const QString p = WithSlash(QDir::cleanPath(QFileInfo(parent).absoluteFilePath()));
    return f != p && f.startsWith(p);
}

} // namespace

QString TfrmInstall::DefaultFolder() {
    return WithSlash(QDir::homePath() + QStringLiteral("/Tarvexa"));
}

// The environment variable wins over Qt's answer. The result can be empty, in which case the
// caller skips the shortcut.
QString TfrmInstall::DesktopFolder() {
    const QString env = qEnvironmentVariable("XDG_DESKTOP_DIR");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString TfrmInstall::ProgramsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}

// Writes a desktop entry, replacing a file already at linkFile, and throws EInOutError when it
// cannot be opened or written. Only target is quoted here; arguments go into the Exec line as
// given, so the caller must quote them as needed.
void TfrmInstall::CreateShortcut(const QString &target, const QString &linkFile,
                                 const QString &arguments, const QString &description,
                                 const QString &workDir) {
    QString exec = ExecArgument(target);
    if (!arguments.isEmpty())
        exec += QLatin1Char(' ') + arguments;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Version=1.0\n"
                                        "Name=Tarvexa\n") +
                         QStringLiteral("Comment=") + EntryValue(description) +
                         QStringLiteral("\nExec=") + exec + QStringLiteral("\nPath=") +
                         EntryValue(workDir) + QStringLiteral("\nTerminal=false\n");
    // The result is not tested because a folder that could not be made shows up as a failed open
    // just below.
    QDir().mkpath(QFileInfo(linkFile).absolutePath());
    QFile f(linkFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        throw Rtl::EInOutError(
            QStringLiteral("Не удается создать ярлык \"%1\": %2").arg(linkFile, f.errorString()));
    f.close();
    // Desktops start only entries marked executable.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

TfrmInstall::TfrmInstall(QWidget *parent, TProgram program)
    : QDialog(parent), FProgram(std::move(program)) {
    // Both hooks are optional for the caller. They get their defaults here because bnInstallClick
    // calls them without testing: the running executable is the source, and the installed program
    // starts as a detached process that outlives the installer.
    if (!FProgram.SourceFile)
        FProgram.SourceFile = [] { return QCoreApplication::applicationFilePath(); };
    if (!FProgram.Starter)
        FProgram.Starter = [](const QString &file, const QString &workDir) {
            return QProcess::startDetached(file, {}, workDir);
        };
    setWindowTitle(QStringLiteral("Установка программы \"Tarvexa\""));
    auto *l = new QVBoxLayout(this);

    auto *gbInfo = new QGroupBox(QStringLiteral("Информация"), this);
    auto *il = new QGridLayout(gbInfo);
    il->addWidget(new QLabel(QStringLiteral("Установка/обновление программы"), gbInfo), 0, 0);
    auto *name = new QLabel(QStringLiteral("Tarvexa"), gbInfo);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    il->addWidget(name, 0, 1);
    il->addWidget(new QLabel(QStringLiteral("Версия:"), gbInfo), 1, 0);
    lblVersion = new QLabel(gbInfo);
    il->addWidget(lblVersion, 1, 1);
    il->addWidget(new QLabel(QStringLiteral("Дата выпуска:"), gbInfo), 2, 0);
    lblVersDate = new QLabel(gbInfo);
    il->addWidget(lblVersDate, 2, 1);
    il->addWidget(new QLabel(QStringLiteral("Подробная информация о программе:"), gbInfo), 3, 0);
    // The address serves as both link target and visible text, since arg() replaces each %1.
    auto *link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(kHomePage), gbInfo);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    link->setCursor(Qt::PointingHandCursor);
    // Despite its name, caption is the href of the link. One containing "@" is opened as a mail
    // address, anything else as it stands.
    connect(link, &QLabel::linkActivated, this, [](const QString &caption) {
        Platform::TShellOpen::Open(caption.contains(QLatin1Char('@'))
                                       ? QUrl(QStringLiteral("mailto:") + caption)
                                       : QUrl(caption));
    });
    il->addWidget(link, 3, 1);
    l->addWidget(gbInfo);

    auto *gbParams = new QGroupBox(QStringLiteral("Параметры установки"), this);
    auto *pl = new QVBoxLayout(gbParams);
    pl->addWidget(new QLabel(QStringLiteral("Каталог для установки программы:"), gbParams));
    auto *pathRow = new QHBoxLayout;
    edPath = new QLineEdit(gbParams);
    bnChooseDir = new QPushButton(QStringLiteral("..."), gbParams);
    pathRow->addWidget(edPath, 1);
    pathRow->addWidget(bnChooseDir);
    pl->addLayout(pathRow);
    cbDesctop = new QCheckBox(QStringLiteral("Создать ярлык на Рабочем столе"), gbParams);
    cbDesctop->setChecked(true);
    cbStart = new QCheckBox(
        QStringLiteral("Создать ярлык в меню \"Пуск\" [Пуск-->Программы-->Tarvexa]"), gbParams);
    pl->addWidget(cbDesctop);
    pl->addWidget(cbStart);
    l->addWidget(gbParams);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    bnInstall = new QPushButton(QStringLiteral("Установить"), this);
    bnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    Classes::Common::FormMethods::SetObjectNames({
        {lblVersion, "lblVersion"},
        {lblVersDate, "lblVersDate"},
        {edPath, "edPath"},
        {bnChooseDir, "bnChooseDir"},
        {cbDesctop, "cbDesctop"},
        {cbStart, "cbStart"},
        {bnInstall, "bnInstall"},
        {bnCancel, "bnCancel"},
    });
    buttons->addWidget(bnInstall);
    buttons->addWidget(bnCancel);
    l->addLayout(buttons);
    // The dialog keeps the size its layout asks for and the user cannot resize it.
    l->setSizeConstraint(QLayout::SetFixedSize);

    connect(bnChooseDir, &QPushButton::clicked, this, [this] { bnChooseDirClick(); });
    connect(bnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bnInstall, &QPushButton::clicked, this, [this] {
        // Qt does not support exceptions passing through its signal delivery, so whatever the
        // installation throws, such as EInOutError from CreateShortcut, is caught and reported
        // here.
        try {
            bnInstallClick();
        } catch (...) {
            TxException::ApplicationException(this, std::current_exception());
        }
    });
    // Comes last because it writes to the labels and the path field created above.
    FormCreate();
}

TfrmInstall::~TfrmInstall() = default;

// Meant to run once per dialog: the version is appended to the present title, so a second call
// would append it again.
void TfrmInstall::FormCreate() {
    setWindowTitle(windowTitle() + QStringLiteral(" v.") + Version::GetVersion());
    lblVersion->setText(Version::GetVersion());
    lblVersDate->setText(Version::GetVersionDate());
    const QString program = Platform::TProgramRegistry::ReadString(QStringLiteral("ProgramPath"));
    QString folder;
    // A recorded /opt/app/prog yields /opt/app/, so an update is offered over the existing copy. A
    // blank record leaves folder empty and the default is taken.
    if (!program.trimmed().isEmpty())
        folder = WithSlash(QFileInfo(program.trimmed()).path()).trimmed();
    edPath->setText(folder.isEmpty() ? DefaultFolder() : folder);
}

void TfrmInstall::bnChooseDirClick() {
    // dir carries the current text in and the chosen folder out; if the choice is cancelled, the
    // field stays untouched.
    QString dir = edPath->text();
    if (Dialogs::SelectDirectory(QStringLiteral("Каталог для установки"), dir, this))
        edPath->setText(WithSlash(dir));
}

// Each refusal, failure or declined update returns without accept(), so the dialog stays open and
// the user can change the folder and try again.
void TfrmInstall::bnInstallClick() {
    QString folder = edPath->text().trimmed();
    if (folder.isEmpty()) {
        Dialogs::Error(QStringLiteral("Ошибка в названии каталога установки"),
                       QStringLiteral("Ошибка"), this);
        return;
    }
    folder = WithSlash(folder);
    const QString target = folder + ProgramFileName();
    const QString source = FProgram.SourceFile();

    // The copy never goes below the installer's own folder nor replaces the installer.
    const QString sourceCanonical = QFileInfo(source).canonicalFilePath();
    // With the installer in /tmp/k, the first test refuses /tmp/k/x/ and the second refuses
    // /tmp/k/ when the file names match, even if reached through a link. canonicalFilePath() is
    // empty for a file that does not exist, so without the isEmpty() test a missing source and a
    // missing target would count as the same file.
    if (IsInside(folder, QFileInfo(source).absolutePath()) ||
        (!sourceCanonical.isEmpty() && QFileInfo(target).canonicalFilePath() == sourceCanonical)) {
        Dialogs::Error(QStringLiteral("Нельзя установить программу в каталог ") + folder,
                       QStringLiteral("Ошибка"), this);
        return;
    }

    const QFileInfo targetInfo(target);
    // exists() follows links and is false for one whose target is gone, so isSymLink() is asked
    // too; otherwise such a link would stay in the way of the copy.
    if (targetInfo.exists() || targetInfo.isSymLink()) {
        if (Dialogs::MessageBox(
                QStringLiteral("Програма в этом каталоге уже установлена. Обновить?"),
                QStringLiteral("Обновить?"), Platform::MsgIcon::Question,
                Platform::MsgButtons::YesNo, this) != Platform::MsgResult::Yes)
            return;
        // Only the file itself goes: a link is removed as a link, a folder is never emptied.
        if (!QFile::remove(target)) {
            Dialogs::Warning(QStringLiteral("Не удается удалить файл ") + ProgramFileName() +
                                 QStringLiteral(".\r\nВозможно, что программа \"Tarvexa\" уже "
                                                "запущена."),
                             QStringLiteral("Ошибка удаления"), this);
            return;
        }
    }

    // mkpath also succeeds when the folder is already there, so an update passes through here as a
    // first installation does.
    if (!QDir().mkpath(folder)) {
        Dialogs::Error(QStringLiteral("Не удается создать каталог ") + folder,
                       QStringLiteral("Ошибка"), this);
        return;
    }
    // QFile::copy never overwrites, which is why an old copy has to be removed beforehand.
    if (!QFile::copy(source, target)) {
        Dialogs::Error(QStringLiteral("Не удается создать файл ") + target,
                       QStringLiteral("Ошибка"), this);
        return;
    }
    // The copy takes over the permissions of the source, which may lack the execute bit. The
    // owner's read and execute rights are added so that the shortcuts and the starter can run it.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner |
                                      QFileDevice::ExeUser | QFileDevice::ReadOwner);
    // Recorded only once the copy is in place; FormCreate reads this value the next time the
    // dialog opens.
    Platform::TProgramRegistry::WriteString(QStringLiteral("ProgramPath"), target);

    // Both shortcuts share this file name, so installing again overwrites the earlier ones instead
    // of adding more.
    const QString desktopEntry = ProgramFileName() + QStringLiteral(".desktop");
    // If writing a shortcut throws, the program is already copied and recorded, but the steps
    // below, including accept(), are not reached.
    if (cbDesctop->isChecked()) {
        const QString desktop = DesktopFolder();
        if (!desktop.isEmpty())
            CreateShortcut(target, WithSlash(desktop) + desktopEntry, QString(),
                           QStringLiteral("Кварнис (Tarvexa)"), folder);
    }
    if (cbStart->isChecked()) {
        const QString programs = ProgramsFolder();
        if (!programs.isEmpty())
            CreateShortcut(target, WithSlash(programs) + desktopEntry, QString(),
                           QStringLiteral("Tarvexa разговоров сотовых операторов"), folder);
    }

    // The answer decides only whether the program is started; the dialog is accepted either way.
    if (Dialogs::MessageBox(
            QStringLiteral("Программа \"Tarvexa\" успешно установлена.\r\nЗапустить ее сейчас?"),
            QStringLiteral("Запуск?"), Platform::MsgIcon::Question, Platform::MsgButtons::YesNo,
            this) == Platform::MsgResult::Yes)
        FProgram.Starter(target, folder);
    accept();
}

} // namespace Korimo::Forms::Install
