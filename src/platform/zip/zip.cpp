/*
 * Reads and writes zip archives through libzip and reports failures as EZipError with libzip's own
 * text. Whole-entry reads share ReadEntry, which enforces the caller's size limit, while
 * TFirstEntryStream keeps an archive open to read its first entry piece by piece. Writers only
 * register changes at first; zip_close does the packing, so data and source files must stay
 * available until then. An ArchivePtr discards the archive on an early exit and has to be released
 * after a successful close.
 */
#include "platform/zip/zip.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <zip.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace Platform {

namespace {

struct ArchiveCloser {
    // Discarding closes the archive without writing pending changes, which suits both read-only
    // use and a write that failed halfway.
    void operator()(zip_t *za) const { zip_discard(za); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

// For the bare code zip_open returns when there is no archive to ask. The text is copied before
// zip_error_fini releases the error's memory.
QString ErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// The error stays the caller's: it is read here, not released.
QString ErrorText(zip_error_t *error) {
    return QString::fromUtf8(zip_error_strerror(error));
}

// The bytes of entry index; entry names it in the messages.
QByteArray ReadEntry(zip_t *za, zip_uint64_t index, const QString &what, const QString &entry,
                     qint64 maxSize) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0)
        throw EZipError(
            QStringLiteral("Archive \"%1\": %2").arg(what, ErrorText(zip_get_error(za))));
    // Turns away an entry whose declared size is over the limit before anything is unpacked. The
    // loop below checks again, as the size may be absent or wrong.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > quint64(maxSize))
        throw EZipError(QStringLiteral("Archive \"%1\": %2 is larger than %3 bytes")
                            .arg(what, entry)
                            .arg(maxSize));
    // This is a raw handle, so each way out from here on has to close it.
    zip_file_t *zf = zip_fopen_index(za, index, 0);
    if (!zf)
        throw EZipError(
            QStringLiteral("Archive \"%1\": %2").arg(what, ErrorText(zip_get_error(za))));
    // The declared size is the archive's word, not a fact: reserve no more than a bounded
    // share of it up front and let the array grow with what is really read.
    constexpr quint64 maxReserve = 1024 * 1024;
    QByteArray out;
    // An entry declared as 10 MiB reserves 1 MiB; one declared as 5000 bytes reserves 5000.
    if (st.valid & ZIP_STAT_SIZE)
        out.reserve(qsizetype(std::min<quint64>(st.size, maxReserve)));
    char buf[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(zf, buf, sizeof buf);
        if (n < 0) {
            // The error belongs to zf, so its text must be taken before zf is closed.
            const QString text = ErrorText(zip_file_get_error(zf));
            zip_fclose(zf);
            throw EZipError(QStringLiteral("Archive \"%1\": %2").arg(what, text));
        }
        if (n == 0)
            break;
        // Checked before appending, so out never grows past maxSize; exactly maxSize bytes still
        // pass. With a limit of 100000, a full first chunk of 65536 fits and a second full one,
        // making 131072, throws.
        if (out.size() + n > maxSize) {
            zip_fclose(zf);
            throw EZipError(QStringLiteral("Archive \"%1\": %2 is larger than %3 bytes")
                                .arg(what, entry)
                                .arg(maxSize));
        }
        out.append(buf, qsizetype(n));
    }
    zip_fclose(zf);
    return out;
}

// Checks the count first, so that an empty archive gets a message of its own instead of libzip's
// complaint about index 0.
QByteArray ReadEntry0(zip_t *za, const QString &what, qint64 maxSize) {
    if (zip_get_num_entries(za, 0) < 1)
        throw EZipError(QStringLiteral("Archive \"%1\" holds no entries").arg(what));
    return ReadEntry(za, 0, what, QStringLiteral("the first entry"), maxSize);
}

ArchivePtr OpenFile(const QString &archivePath) {
    int code = 0;
    // The encoded name is a temporary that lives until the call returns, which is long enough for
    // constData().
    zip_t *za = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code);
    if (!za)
        throw EZipError(
            QStringLiteral("Cannot open archive \"%1\": %2").arg(archivePath, ErrorText(code)));
    return ArchivePtr(za);
}

} // namespace

QByteArray Zip::ExtractFirstEntry(const QString &archivePath, qint64 maxSize) {
    ArchivePtr za = OpenFile(archivePath);
    return ReadEntry0(za.get(), archivePath, maxSize);
}

QByteArray Zip::ExtractFirstEntryFromBytes(const QByteArray &archive, qint64 maxSize) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It does not copy it either, so archive has to
    // outlive za, as it does here.
    zip_source_t *src =
        zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    if (!src) {
        const QString text = ErrorText(&error);
        zip_error_fini(&error);
        throw EZipError(QStringLiteral("Cannot read archive: %1").arg(text));
    }
    // On success the archive takes over src; on failure src is still ours, which is why only the
    // failing branch frees it.
    zip_t *za = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!za) {
        const QString text = ErrorText(&error);
        zip_source_free(src);
        zip_error_fini(&error);
        throw EZipError(QStringLiteral("Cannot read archive: %1").arg(text));
    }
    zip_error_fini(&error);
    ArchivePtr holder(za);
    return ReadEntry0(za, QStringLiteral("<memory>"), maxSize);
}

QByteArray Zip::ExtractEntry(const QString &archivePath, const QString &entryName, qint64 maxSize) {
    ArchivePtr za = OpenFile(archivePath);
    // With flags 0 the whole name must match, directories and letter case included.
    const zip_int64_t index = zip_name_locate(za.get(), entryName.toUtf8().constData(), 0);
    if (index < 0)
        throw EZipError(
            QStringLiteral("Archive \"%1\" holds no entry \"%2\"").arg(archivePath, entryName));
    return ReadEntry(za.get(), zip_uint64_t(index), archivePath,
                     QStringLiteral("entry \"%1\"").arg(entryName), maxSize);
}

// File is opened from Archive, so it has to be closed first; the destructor sees to that by
// calling Close itself.
struct Zip::TFirstEntryStream::TData {
    ArchivePtr Archive;
    QString Path;
    zip_file_t *File = nullptr;

    void Close() {
        if (File)
            zip_fclose(File);
        // Cleared so that a second Close, or one after a failed Open, does nothing.
        File = nullptr;
    }
    // Closes the current handle first, so this serves both the first opening and a restart.
    void Open() {
        Close();
        File = zip_fopen_index(Archive.get(), 0, 0);
        if (!File)
            throw EZipError(QStringLiteral("Archive \"%1\": %2")
                                .arg(Path, ErrorText(zip_get_error(Archive.get()))));
    }
};

Zip::TFirstEntryStream::TFirstEntryStream(const QString &archivePath) : F(new TData) {
    F->Archive = OpenFile(archivePath);
    // Set before Open, whose error message uses it.
    F->Path = archivePath;
    if (zip_get_num_entries(F->Archive.get(), 0) < 1)
        throw EZipError(QStringLiteral("Archive \"%1\" holds no entries").arg(archivePath));
    F->Open();
}

Zip::TFirstEntryStream::~TFirstEntryStream() {
    F->Close();
}

// Fills the buffer as far as it can, since zip_fread may return less than asked: 60 bytes and then
// 40 satisfy a request for 100. A result below most therefore means the end of the entry, and 0
// means nothing was left.
qint64 Zip::TFirstEntryStream::Read(char *to, qint64 most) {
    qint64 done = 0;
    while (done < most) {
        const zip_int64_t n = zip_fread(F->File, to + done, zip_uint64_t(most - done));
        if (n < 0)
            throw EZipError(QStringLiteral("Archive \"%1\": %2")
                                .arg(F->Path, ErrorText(zip_file_get_error(F->File))));
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void Zip::TFirstEntryStream::Restart() {
    // Opening the entry again starts at its first byte; the archive itself stays open.
    F->Open();
}

qint64 Zip::TFirstEntryStream::SizeHint() const {
    zip_stat_t st;
    zip_stat_init(&st);
    // Gives -1 when the size is unknown or does not fit qint64. Otherwise it is the size the
    // archive declares, not one measured by reading.
    if (zip_stat_index(F->Archive.get(), 0, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        st.size > quint64(std::numeric_limits<qint64>::max()))
        return -1;
    return qint64(st.size);
}

QString Zip::FirstEntryName(const QString &archivePath) {
    ArchivePtr za = OpenFile(archivePath);
    if (zip_get_num_entries(za.get(), 0) < 1)
        throw EZipError(QStringLiteral("Archive \"%1\" holds no entries").arg(archivePath));
    const char *name = zip_get_name(za.get(), 0, ZIP_FL_ENC_GUESS);
    // The name is owned by the archive, so it is copied before za goes. A name libzip cannot give
    // becomes a null string, not an exception.
    return name ? QString::fromUtf8(name) : QString();
}

namespace {

// libzip writes to a temporary file beside the archive and renames it on close, so a failure
// leaves no torn archive behind.
void WriteOneEntry(const QString &archivePath, const QString &entryName,
                   const std::function<zip_source_t *(zip_t *)> &makeSource) {
    int code = 0;
    // ZIP_TRUNCATE makes an existing archive count as empty, so its old entries are not carried
    // over.
    zip_t *za =
        zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        throw EZipError(
            QStringLiteral("Cannot create archive \"%1\": %2").arg(archivePath, ErrorText(code)));
    ArchivePtr holder(za);
    // Builds the exception from the archive's last error, so it has to run while za is still open.
    auto fail = [&]() {
        return EZipError(QStringLiteral("Cannot create archive \"%1\": %2")
                             .arg(archivePath, ErrorText(zip_get_error(za))));
    };
    zip_source_t *entry = makeSource(za);
    if (!entry)
        throw fail();
    const QByteArray name = entryName.toUtf8();
    // A successful add hands entry over to the archive. Only after a failure is it still ours to
    // free.
    const zip_int64_t index = zip_file_add(za, name.constData(), entry, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(entry);
        throw fail();
    }
    zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    // The source is read and compressed here. A failed close leaves za open for holder to discard;
    // a successful one frees it, and without the release below holder would free it again.
    if (zip_close(za) != 0)
        throw fail();
    (void)holder.release();
}

} // namespace

void Zip::ZipOneFile(const QString &sourcePath, const QString &archivePath,
                     const QString &entryName) {
    // Tested up front so that a missing file or a directory is reported before an archive is
    // opened for writing.
    if (!QFileInfo(sourcePath).isFile())
        throw EZipError(QStringLiteral("Cannot open file \"%1\"").arg(sourcePath));
    const QByteArray src = QFile::encodeName(sourcePath);
    // An empty entryName falls back to the file's name without its directory: "/data/in.xml"
    // becomes "in.xml". The length -1 takes the file through to its end.
    WriteOneEntry(archivePath, entryName.isEmpty() ? QFileInfo(sourcePath).fileName() : entryName,
                  [&](zip_t *za) { return zip_source_file(za, src.constData(), 0, -1); });
}

void Zip::ZipBytes(const QByteArray &data, const QString &entryName, const QString &archivePath) {
    WriteOneEntry(archivePath, entryName, [&](zip_t *za) {
        // The bytes are not copied. They are read by the zip_close inside WriteOneEntry, while the
        // caller's data still exists.
        return zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
    });
}

// Replaces entries that already exist, all or none: an exception at any entry discards the changes
// registered before it, and the file on disk stays as it was.
void Zip::ReplaceEntries(const QString &archivePath, const QList<TEntryFile> &entries) {
    int code = 0;
    // Without ZIP_CREATE a missing archive is an error.
    zip_t *za = zip_open(QFile::encodeName(archivePath).constData(), 0, &code);
    if (!za)
        throw EZipError(
            QStringLiteral("Cannot open archive \"%1\": %2").arg(archivePath, ErrorText(code)));
    ArchivePtr holder(za);
    const auto fail = [&] {
        return EZipError(QStringLiteral("Cannot write archive \"%1\": %2")
                             .arg(archivePath, ErrorText(zip_get_error(za))));
    };
    for (const TEntryFile &e : entries) {
        const QByteArray name = e.EntryName.toUtf8();
        const zip_int64_t index = zip_name_locate(za, name.constData(), 0);
        zip_stat_t st;
        zip_stat_init(&st);
        // Besides proving that the entry exists, this keeps its old modification time, which must
        // be read before the entry is deleted.
        if (index < 0 || zip_stat_index(za, zip_uint64_t(index), 0, &st) != 0)
            throw EZipError(QStringLiteral("Archive \"%1\" holds no entry \"%2\"")
                                .arg(archivePath, e.EntryName));
        if (!QFileInfo(e.FilePath).isFile())
            throw EZipError(QStringLiteral("Cannot open file \"%1\"").arg(e.FilePath));
        // The file's content is read only at zip_close, so it must stay in place until the method
        // returns.
        zip_source_t *src = zip_source_file(za, QFile::encodeName(e.FilePath).constData(), 0, -1);
        if (!src)
            throw fail();
        // A new entry of the name: libzip packs a replaced one at its strongest level whatever
        // level is asked for.
        if (zip_delete(za, zip_uint64_t(index)) != 0) {
            zip_source_free(src);
            throw fail();
        }
        // Works only after the delete, as adding a name already present fails without an overwrite
        // flag. The new entry goes to the end, so replacing the first of several entries makes
        // another one the first.
        const zip_int64_t added = zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8);
        if (added < 0) {
            zip_source_free(src);
            throw fail();
        }
        // Sets level 6 explicitly and carries over the old entry's time, if it had one, so the
        // replacement does not get a new date.
        if (zip_set_file_compression(za, zip_uint64_t(added), ZIP_CM_DEFLATE, 6) != 0 ||
            ((st.valid & ZIP_STAT_MTIME) &&
             zip_file_set_mtime(za, zip_uint64_t(added), st.mtime, 0) != 0))
            throw fail();
    }
    if (zip_close(za) != 0)
        throw fail();
    (void)holder.release();
}

// Looks at the first four bytes only, so true does not prove that the archive can be opened. The
// last two bytes must match as a pair: 3 and 4 pass, 3 and 6 do not.
bool Zip::IsZipArchive(const QByteArray &bytes) {
    if (bytes.size() < 4 || bytes[0] != 'P' || bytes[1] != 'K')
        return false;
    const char c = bytes[2], d = bytes[3];
    return (c == 3 && d == 4) || (c == 5 && d == 6) || (c == 7 && d == 8);
}

bool Zip::IsZipFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A file shorter than four bytes yields a shorter array, which the size test rejects. A file
    // that cannot be opened also counts as no zip.
    return IsZipArchive(f.read(4));
}

} // namespace Platform
