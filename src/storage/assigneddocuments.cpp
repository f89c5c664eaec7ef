/*
 * Keeps one object's documents as plain files in a folder of its own and holds a list of them in
 * memory. The constructor turns the object's name into the folder path once, and the other methods
 * work from that path; an empty path means the store has no folder. Saving, loading and deleting
 * go through CheckedPath, which throws before any file is touched. Only UpdateDocumentsList fills
 * the list, so DocumentExists answers from the last reading and not from the disk.
 */
#include "storage/assigneddocuments.h"

#include "core/commonmethods.h"
#include "core/globals.h"
#include "core/txexception.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format.h"
#include "platform/rtl/outsidetext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Korimo::Classes::AssignedDocuments {

using Common::CommonMethods;
using Exceptions::TxException;

namespace {

// Key of the one entry the constructor puts into FCustomValuesForChildrens, written there as
// key=path.
const QString kFullPath = QStringLiteral("FullPathToDocumentsDirectory");

bool HasControl(const QString &s) {
    for (const QChar ch : s)
        if (ch.category() == QChar::Other_Control)
            return true;
    return false;
}

} // namespace

// Control characters are replaced in a second pass, and the test for "", "." and ".." comes last
// so that it judges the finished name. The null string it then returns makes the constructor leave
// the store without a folder.
QString TFileBasedAssignedDocumentsModel::ObjectFolderName(const QString &ObjectName) {
    QString name =
        CommonMethods::ChangeBadLettersInFileName(ObjectName.trimmed(), QLatin1Char('_'));
    for (QChar &ch : name)
        if (ch.category() == QChar::Other_Control)
            ch = QLatin1Char('_');
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

bool TFileBasedAssignedDocumentsModel::IsValidDocumentName(const QString &DocumentName) {
    return !DocumentName.isEmpty() && DocumentName != QLatin1String(".") &&
           DocumentName != QLatin1String("..") && !DocumentName.contains(QLatin1Char('/')) &&
           !DocumentName.contains(QLatin1Char('\\')) && !HasControl(DocumentName);
}

TFileBasedAssignedDocumentsModel::TFileBasedAssignedDocumentsModel(const QString &BaseDir,
                                                                   const QString &ObjectDirName)
    : FBaseDir(BaseDir) {
    const QString folder = ObjectFolderName(ObjectDirName);
    if (!folder.isEmpty()) {
        // The separator is added only to a non-empty base: "docs" and "docs/" both give
        // "docs/123/" for the folder 123, while an empty base gives the relative "123/" and not a
        // path at the root.
        QString base = BaseDir;
        if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
            base += QLatin1Char('/');
        FCurrentObjectDocumentsDir = base + folder + QLatin1Char('/');
    }
    // Stored even when there is no folder, so that the key then exists with an empty value. The
    // path must be final by here, because both this entry and the listing below use it.
    FCustomValuesForChildrens << kFullPath + QLatin1Char('=') + FCurrentObjectDocumentsDir;
    UpdateDocumentsList();
}

QString TFileBasedAssignedDocumentsModel::GetCustomValue(const QString &Name) const {
    for (const QString &line : FCustomValuesForChildrens) {
        // Split at the first "=", so a path that itself contains one comes back whole:
        // "key=C:/a=b/" yields "C:/a=b/".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(Name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

// The gate in front of the file operations: it throws when the store has no folder or the name is
// not a plain file name, so a returned path lies directly in the object's folder.
QString TFileBasedAssignedDocumentsModel::CheckedPath(const QString &DocumentName) const {
    if (FCurrentObjectDocumentsDir.isEmpty())
        throw TxException(QStringLiteral("Не удается создать директорию: ") + FBaseDir +
                              QStringLiteral("\r\n\r\nнедопустимое имя папки"),
                          {QStringLiteral("{775CBFB1-5AC2-4A6E-B7BD-0C20BAECB267}")});
    if (!IsValidDocumentName(DocumentName))
        throw TxException::CreateFmt(QStringLiteral("Недопустимое имя документа \"%s\""),
                                     {Rtl::OutsideText(DocumentName)},
                                     {QStringLiteral("{3E5D1A2B-7C94-4F08-A6B3-9D2E8C17F450}")});
    return FCurrentObjectDocumentsDir + DocumentName;
}

IAssignedDocuments &TFileBasedAssignedDocumentsModel::UpdateDocumentsList() {
    // Cleared before the checks, so a store without a folder, or whose folder is gone, ends with
    // an empty list. Pointers to the earlier items are dead after this.
    FDocumentList.clear();
    if (FCurrentObjectDocumentsDir.isEmpty())
        return *this;
    const QDir dir(FCurrentObjectDocumentsDir);
    if (!dir.exists())
        return *this;
    // Plain files only: no folders, no hidden files (QDir::System is not asked for).
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &fi : files) {
        // A link counts as a document only when it leads to a regular file, since isFile follows
        // links.
        if (fi.isSymLink() && !fi.isFile())
            continue;
        auto item = std::make_unique<TDocumentItem>();
        item->DocumentName = fi.fileName();
        item->Size = fi.size();
        item->TimeStamp = fi.lastModified();
        FDocumentList.push_back(std::move(item));
    }
    return *this;
}

IAssignedDocuments &
TFileBasedAssignedDocumentsModel::SaveDocumentToStorage(const QString &DocumentName,
                                                        QIODevice &Stream) {
    // Checked before mkpath, so a refused name does not leave an empty folder behind.
    const QString path = CheckedPath(DocumentName);
    // A failed mkpath is forgiven when a directory stands at the path all the same.
    if (!QDir().mkpath(FCurrentObjectDocumentsDir) &&
        !QFileInfo(FCurrentObjectDocumentsDir).isDir()) {
        const Rtl::EInOutError cause(QStringLiteral("Cannot create folder"));
        throw TxException(QStringLiteral("Не удается создать директорию: ") +
                              FCurrentObjectDocumentsDir + QStringLiteral("\r\n\r\n") +
                              cause.Message(),
                          {QStringLiteral("{775CBFB1-5AC2-4A6E-B7BD-0C20BAECB267}")}, cause);
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Rtl::EFCreateError(Rtl::Format(QStringLiteral("Cannot create file \"%s\". %s"),
                                             {path, out.errorString()}));
    // Reads from the stream's current position to its end, holding the whole document in memory.
    const QByteArray data = Stream.readAll();
    // write returns -1 on an error and a smaller count when cut short; both differ from the size.
    if (out.write(data) != data.size())
        throw Rtl::EInOutError(out.errorString());
    out.close();
    return *this;
}

IAssignedDocuments &
TFileBasedAssignedDocumentsModel::LoadDocumentFromStorage(const QString &DocumentName,
                                                          QIODevice &Stream) {
    const QString path = CheckedPath(DocumentName);
    // A missing path and a directory are both reported as not found; the open error below is left
    // for a file that exists but cannot be read.
    if (!QFileInfo(path).isFile())
        throw TxException::CreateFmt(QStringLiteral("Файл \"%s\" не найден"),
                                     {Rtl::OutsideText(path)},
                                     {QStringLiteral("{20FE3BC8-7CC4-480C-A888-32ACA0DC02A4}")});
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw Rtl::EFOpenError(
            Rtl::Format(QStringLiteral("Cannot open file \"%s\". %s"), {path, in.errorString()}));
    Stream.write(in.readAll());
    return *this;
}

IAssignedDocuments &
TFileBasedAssignedDocumentsModel::DeleteDocumentFromStorage(const QString &DocumentName) {
    const QString path = CheckedPath(DocumentName);
    // The link test comes first because isFile looks at the target, which would make a link to a
    // missing file impossible to delete. A directory passes neither test and ends in the
    // exception.
    const QFileInfo fi(path);
    // A link is removed itself, never what it points to.
    bool removed = false;
    if (fi.isSymLink())
        removed = QFile::remove(path);
    else if (fi.isFile())
        removed = QFile::remove(path);
    if (!removed)
        throw TxException::CreateFmt(QStringLiteral("Не удалось удалось удалить файл \"%s\"."),
                                     {Rtl::OutsideText(path)},
                                     {QStringLiteral("{465FB146-A0FB-4B34-9B64-7FC4A373BC03}")});
    QDir dir(FCurrentObjectDocumentsDir);
    // Hidden and system entries are counted too, so a folder that looks empty in the document list
    // but still holds such a file is kept. A failing rmdir is not reported, as the document itself
    // is already gone.
    if (dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        dir.rmdir(FCurrentObjectDocumentsDir);
    return *this;
}

bool TFileBasedAssignedDocumentsModel::DocumentExists(const QString &DocumentName) const {
    for (const auto &item : FDocumentList)
        if (QString::localeAwareCompare(item->DocumentName.toLower(), DocumentName.toLower()) == 0)
            return true;
    return false;
}

// Below ten units the size gets two decimals, from there on none: 1023 stays in bytes, 1536 is
// 1.50 Кб, 20480 is 20 Кб and 1048576 is 1.00 Mб. Each limit is exclusive, so 10240 already falls
// into the form without decimals.
QString FormatFileSize(qint64 Size) {
    if (Size < 1024)
        return Rtl::Format(QStringLiteral("%d байт"), {Size});
    if (Size < 10240)
        return Rtl::Format(QStringLiteral("%.2n Кб"), {double(Size) / 1024});
    if (Size < 1048576)
        return Rtl::Format(QStringLiteral("%.0n Кб"), {double(Size) / 1024});
    if (Size < 10485760)
        return Rtl::Format(QStringLiteral("%.2n Mб"), {double(Size) / 1048576});
    return Rtl::Format(QStringLiteral("%.0n Mб"), {double(Size) / 1048576});
}

} // namespace Korimo::Classes::AssignedDocuments
