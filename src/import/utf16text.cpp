#include "import/utf16text.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/sysutils.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace Korimo::Loaders {

namespace {

// Turns the units read as they lie in the file into text: byte order, the mark, the first NUL.
void Finish(QString &text) {
#if Q_BYTE_ORDER == Q_BIG_ENDIAN
    char16_t *d = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        d[i] = qFromLittleEndian(d[i]);
#endif
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) {
        text.truncate(nul);
        if (text.capacity() > 2 * text.size() + 4096)
            text.squeeze();
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
}

} // namespace

QString LoadUtf16TextFromFile(const QString &FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Rtl::EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    const qint64 units = file.size() / 2;
    QString text(qsizetype(units), Qt::Uninitialized);
    char *to = reinterpret_cast<char *>(text.data());
    qint64 done = 0;
    while (done < units * 2) {
        const qint64 got = file.read(to + done, units * 2 - done);
        if (got < 0)
            throw Rtl::EFOpenError(QStringLiteral("Cannot read file \"%1\". %2")
                                       .arg(FileName, file.errorString()));
        if (got == 0)
            break;
        done += got;
    }
    text.truncate(qsizetype(done / 2)); // a file that shrank while it was read
    Finish(text);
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
