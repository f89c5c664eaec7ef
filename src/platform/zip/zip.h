#pragma once

#include "platform/rtl/exception.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace Platform {

// A damaged archive, an archive without entries, an entry over the size limit, an unreadable
// or unwritable file.
class EZipError : public Rtl::Exception {
public:
    using Rtl::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EZipError"); }
};

// Zip archives: read the first or a named entry of an archive, write an archive of one file,
// replace entries of an archive.
// Entry names are never used to build a path.
class Zip {
public:
    // Largest entry that is extracted into memory (a guard against zip bombs).
    static constexpr qint64 DefaultMaxEntrySize = qint64(2) * 1024 * 1024 * 1024;

    // The bytes of entry 0 of the archive file / of the archive held in memory.
    static QByteArray ExtractFirstEntry(const QString &archivePath,
                                        qint64 maxSize = DefaultMaxEntrySize);
    static QByteArray ExtractFirstEntryFromBytes(const QByteArray &archive,
                                                 qint64 maxSize = DefaultMaxEntrySize);
    // The bytes of the entry of that name.
    static QByteArray ExtractEntry(const QString &archivePath, const QString &entryName,
                                   qint64 maxSize = DefaultMaxEntrySize);
    // Entry 0 of an archive file read in order a piece at a time, never held whole. A bad
    // archive or entry raises EZipError.
    class TFirstEntryStream {
    public:
        explicit TFirstEntryStream(const QString &archivePath);
        ~TFirstEntryStream();
        TFirstEntryStream(const TFirstEntryStream &) = delete;
        TFirstEntryStream &operator=(const TFirstEntryStream &) = delete;
        // Up to most bytes of the entry; 0 at its end.
        qint64 Read(char *to, qint64 most);
        // Back to the entry's first byte.
        void Restart();
        // The size the archive gives the entry (not trusted), -1 when it gives none.
        qint64 SizeHint() const;

    private:
        struct TData;
        std::unique_ptr<TData> F;
    };

    // Name of entry 0 as stored in the archive (for display only).
    static QString FirstEntryName(const QString &archivePath);

    // Writes a new archive (replacing an existing file) holding one entry: the file's bytes
    // under entryName (the file's own name when empty), deflated.
    static void ZipOneFile(const QString &sourcePath, const QString &archivePath,
                           const QString &entryName = QString());
    // The same with the entry's bytes given directly.
    static void ZipBytes(const QByteArray &data, const QString &entryName,
                         const QString &archivePath);

    // New bytes for an entry of an archive, from a file.
    struct TEntryFile {
        QString EntryName;
        QString FilePath;
    };
    // Rewrites the archive with these entries' bytes taken from their files, deflated at zlib's
    // default level (6), each keeping its time stamp; the other entries are copied as they are.
    // A rewritten entry comes after the others. A failure leaves the archive as it was.
    static void ReplaceEntries(const QString &archivePath, const QList<TEntryFile> &entries);

    // Whether the bytes / the file start with a zip signature (local header or empty archive).
    static bool IsZipArchive(const QByteArray &bytes);
    static bool IsZipFile(const QString &path);
};

} // namespace Platform
