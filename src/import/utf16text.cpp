#include "import/utf16text.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/sysutils.h"

#include <QFile>
#include <QtEndian>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstring>

namespace Korimo::Loaders {

namespace {

// Index of the first NUL unit, or -1. Blocks are looked through whole, which the compiler
// turns into vector instructions.
qsizetype FirstNul(const char16_t *d, qsizetype n) {
    constexpr qsizetype Block = 64;
    qsizetype i = 0;
    for (; i + Block <= n; i += Block) {
        unsigned zero = 0;
        for (qsizetype k = 0; k < Block; ++k)
            zero |= d[i + k] == 0 ? 1u : 0u;
        if (zero)
            break;
    }
    for (; i < n; ++i)
        if (d[i] == 0)
            return i;
    return -1;
}

// A large buffer about to be filled is asked to be backed by large pages where the system
// gives them on request: far fewer page faults than one per 4 KB page.
void AskForLargePages(void *data, qint64 bytes) {
#ifdef __linux__
    constexpr quintptr Large = 2 * 1024 * 1024;
    if (bytes < qint64(4 * Large))
        return;
    const quintptr begin = (quintptr(data) + Large - 1) & ~(Large - 1);
    const quintptr end = (quintptr(data) + quintptr(bytes)) & ~(Large - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

// Turns the units read as they lie in the file into text: byte order, the mark, the first NUL.
void Finish(QString &text, bool findNul = true) {
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    char16_t *d = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        d[i] = qFromLittleEndian(d[i]);
#endif
    const qsizetype nul =
        findNul ? FirstNul(reinterpret_cast<const char16_t *>(text.constData()), text.size()) : -1;
    if (nul >= 0)
        text.truncate(nul);
    if (text.capacity() > 2 * text.size() + 4096)
        text.squeeze();
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
}

} // namespace

QString LoadUtf16TextFromFile(const QString &FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Rtl::EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    // Read in pieces, each looked through for a NUL while it is fresh: nothing after the
    // first NUL is read.
    const qint64 units = file.size() / 2;
    QString text(qsizetype(units), Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(text.data());
    AskForLargePages(to, units * 2);
    constexpr qint64 Piece = 512 * 1024; // units
    qint64 done = 0;
    qsizetype end = -1;
    while (done < units && end < 0) {
        const qint64 want = std::min(Piece, units - done);
        qint64 got = 0;
        while (got < want * 2) {
            const qint64 n = file.read(reinterpret_cast<char *>(to + done) + got, want * 2 - got);
            if (n < 0)
                throw Rtl::EFOpenError(QStringLiteral("Cannot read file \"%1\". %2")
                                           .arg(FileName, file.errorString()));
            if (n == 0)
                break;
            got += n;
        }
        const qint64 whole = got / 2;
        const qsizetype nul = FirstNul(to + done, qsizetype(whole));
        if (nul >= 0)
            end = qsizetype(done + nul);
        done += whole;
        if (whole < want) // a file that shrank while it was read
            break;
    }
    text.truncate(end >= 0 ? end : qsizetype(done));
    Finish(text, false);
    return text;
}

QString Utf16TextFromBytes(QByteArrayView Bytes) {
    QString text(Bytes.size() / 2, Qt::Uninitialized);
    if (!text.isEmpty())
        std::memcpy(text.data(), Bytes.data(), size_t(text.size()) * 2);
    Finish(text);
    return text;
}

} // namespace Korimo::Loaders
