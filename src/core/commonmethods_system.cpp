/*
 * Connects the program to its surroundings: command line, working folder, embedded resources,
 * memory figures, temporary files and waiting. InitCommandLine must run before ParamList,
 * ParamValue or WorkDir are of use, as it fills the shared parameter list and derives the folder
 * from it. Resource reads go through ResourceToBytes, which raises an error for a missing
 * resource, so the text and file variants need no check of their own. A second piece of shared
 * state, the quitting flag, lets wait return early when the application ends.
 */
#include "core/commonmethods.h"

#include "core/txexception.h"
#include "platform/codepage/codepage.h"
#include "platform/dialogs/dialogs.h"
#include "platform/ini/memini.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "resources/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <QUuid>

#include <unistd.h>

using Korimo::Classes::Exceptions::TxException;

namespace Korimo::Classes::Common {

namespace {

// A function-local static is built on first use, so the list exists even when it is needed during
// early program start.
QStringList &Params() {
    static QStringList list;
    return list;
}

QString WithSlash(const QString &path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// The first match wins and names are compared without regard to case. Only the first "="
// separates, so "WorkDir=/a=b" yields "/a=b". An absent name gives a null string.
QString ValueOf(const QStringList &params, const QString &name) {
    for (const QString &p : params) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        if (eq >= 0 && p.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return p.mid(eq + 1);
    }
    return QString();
}

} // namespace

// ---- Command line and working folder ---------------------------------------------------

QStringList CommonMethods::ParseParams(const QStringList &arguments) {
    // One leading switch character is dropped, so "-WorkDir=x" and "/WorkDir=x" are stored alike
    // as "WorkDir=x". Positions are kept, empty arguments included.
    QStringList list;
    list.reserve(arguments.size());
    for (const QString &a : arguments) {
        if (!a.isEmpty() && (a.at(0) == QLatin1Char('-') || a.at(0) == QLatin1Char('/') ||
                             a.at(0) == QLatin1Char('\\')))
            list.append(a.mid(1));
        else
            list.append(a);
    }
    return list;
}

QString CommonMethods::WorkDirFromParams(const QStringList &params, const QString &exeDir) {
    QString dir = ValueOf(params, QStringLiteral("WorkDir"));
    // A missing parameter, or one that does not name an existing folder, falls back to the
    // program's folder without an error.
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = exeDir;
    // cleanPath drops a trailing slash except for the root, and WithSlash then adds one where
    // needed, so code can append a file name directly. A relative folder is resolved against the
    // current directory.
    return WithSlash(QDir::cleanPath(QFileInfo(dir).absoluteFilePath()));
}

void CommonMethods::InitCommandLine(const QStringList &arguments, const QString &exeDir) {
    // The list has to be filled first, because the next line looks up WorkDir in it.
    Params() = ParseParams(arguments);
    WorkDir = WorkDirFromParams(Params(), exeDir);
}

const QStringList &CommonMethods::ParamList() {
    return Params();
}

QString CommonMethods::ParamValue(const QString &name) {
    return ValueOf(Params(), name);
}

// ---- Resources -------------------------------------------------------------------------

QByteArray CommonMethods::ResourceToBytes(const QString &ResName, const QString &ResType) {
    QByteArray bytes;
    if (!Resources::Read(ResName, ResType, bytes))
        throw Rtl::EResNotFound(Rtl::Format(QStringLiteral("Resource %s not found"), {ResName}));
    return bytes;
}

QString CommonMethods::ResourceToStr(const QString &ResName, const QString &ResType) {
    return Platform::CodePage::DecodeAnsi(ResourceToBytes(ResName, ResType));
}

void CommonMethods::SaveResourceToFile(const QString &OutFileName, const QString &ResName,
                                       const QString &ResType) {
    const QByteArray bytes = ResourceToBytes(ResName, ResType);
    // QSaveFile writes to a temporary file and puts it in place only at commit, so a failed write
    // leaves an existing file with its old content.
    QSaveFile file(OutFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Rtl::EFCreateError(Rtl::Format(QStringLiteral("Cannot create file \"%s\". %s"),
                                             {OutFileName, file.errorString()}));
}

bool CommonMethods::IsAccessBase() {
    // True unless the settings say exactly "MSSQL", upper case included. It is also true while no
    // settings file is open or the entry is missing.
    return !IniFile || IniFile->ReadString(QStringLiteral("Base"), QStringLiteral("Type"),
                                           QStringLiteral("LOCAL")) != QLatin1String("MSSQL");
}

// ---- Process, files, dialogs -----------------------------------------------------------

void CommonMethods::SetBelowNormalPriority() {}

void CommonMethods::SetNormalPriority() {}

qint64 CommonMethods::GetTotalPhysMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf reports failure as -1, which becomes 0 here. The casts come before the
    // multiplication so that the product is computed in 64 bits.
    return pages > 0 && pageSize > 0 ? qint64(pages) * qint64(pageSize) : 0;
}

qint64 CommonMethods::GetProgramUsedMemory() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // The second field of statm is the resident size in pages: with 1200 there and pages of 4096
    // bytes the result is 4915200. An unreadable file or field gives -1, which differs from the 0
    // of GetTotalPhysMemory.
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 residentPages = fields.size() > 1 ? fields.at(1).toLongLong(&ok) : 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!ok || pageSize <= 0)
        return -1;
    return residentPages * pageSize;
}

QString CommonMethods::GetTempPath() {
    return WithSlash(QDir::tempPath());
}

QString CommonMethods::GetTempFileName() {
    QTemporaryFile file(GetTempPath() + QStringLiteral("tarvexa-XXXXXX.tmp"));
    // Without this the destructor would delete the file on return. The empty file stays on disk
    // and reserves the name, and removing it is up to the caller.
    file.setAutoRemove(false);
    if (!file.open())
        throw Rtl::EFCreateError(Rtl::Format(QStringLiteral("Cannot create file \"%s\". %s"),
                                             {file.fileTemplate(), file.errorString()}));
    return file.fileName();
}

QString CommonMethods::GetDownloadsPath() {
    // Answers with the documents folder, or with the current directory when the system reports
    // none.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::currentPath() : docs;
}

bool CommonMethods::SelectDirectory(const QString &Caption, QString &Directory,
                                    QWidget *ParentWnd) {
    return Platform::Dialogs::SelectDirectory(
        Caption.isEmpty() ? QStringLiteral("Please specify a directory") : Caption, Directory,
        ParentWnd);
}

namespace {

// Set once when the application announces its end and not cleared again.
bool gQuitting = false;

bool Terminating() {
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    // The static initialiser connects on the first call that finds an application object, so
    // repeated calls don't pile up connections. A call made earlier returns above and leaves the
    // connecting to a later one.
    static const bool connected = [app] {
        QObject::connect(app, &QCoreApplication::aboutToQuit, [] { gQuitting = true; });
        return true;
    }();
    (void)connected;
    return gQuitting || QCoreApplication::closingDown();
}

} // namespace

// Blocks the caller but keeps handling events, so slots and timers can run inside this call and
// change the caller's state. The time is a minimum, overrun by the last sleep and by slow
// handlers, unless the application is quitting.
void CommonMethods::wait(unsigned msec) {
    QElapsedTimer timer;
    timer.start();
    while (quint64(timer.elapsed()) < msec && !Terminating()) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        // The short sleep keeps the loop from using a full processor core while it waits.
        QThread::msleep(10);
    }
}

QString CommonMethods::NewGuid() {
    const QUuid id = QUuid::createUuid();
    if (id.isNull())
        throw TxException(QStringLiteral("Не удалось создать новый GUID"),
                          {QStringLiteral("{3FEB8567-76C3-499F-8EB9-E56BE503261A}")});
    return id.toString(QUuid::WithBraces).toUpper();
}

} // namespace Korimo::Classes::Common
