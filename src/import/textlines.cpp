#include "import/textlines.h"

#include "platform/rtl/exception.h"
#include "platform/zip/zip.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace Korimo::Loaders {

using Platform::CodePage;
using Platform::TextEncoding;

TTextLines::TTextLines() = default;
TTextLines::~TTextLines() = default;

bool TTextLines::IsZipName(const QString &fileName) {
    return QFileInfo(fileName).suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0;
}

void TTextLines::LoadFromFile(const QString &fileName, bool zipAllowed) {
    FFile.reset();
    FOwned.clear();
    if (zipAllowed && IsZipName(fileName)) {
        LoadFromBytes(Platform::Zip::ExtractFirstEntry(fileName));
        return;
    }
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly))
        throw Rtl::EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file->errorString()));
    const qint64 size = file->size();
    if (size > 0) {
        if (uchar *map = file->map(0, size)) {
            FFile = std::move(file);
            SetBytes(QByteArrayView(reinterpret_cast<const char *>(map), qsizetype(size)));
            return;
        }
    }
    QByteArray bytes = file->readAll();
    if (file->error() != QFileDevice::NoError)
        throw Rtl::EFOpenError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file->errorString()));
    LoadFromBytes(bytes);
}

void TTextLines::LoadFromBytes(const QByteArray &bytes) {
    FFile.reset();
    FOwned = bytes;
    SetBytes(FOwned);
}

void TTextLines::SetBytes(QByteArrayView bytes) {
    FEncoding = TextEncoding::Windows1251;
    TextEncoding bom;
    int bomLength = 0;
    if (CodePage::DetectBom(bytes, &bom, &bomLength)) {
        bytes = bytes.sliced(bomLength);
        if (bom == TextEncoding::Utf16LE || bom == TextEncoding::Utf16BE) {
            FOwned = CodePage::Decode(bytes, bom).toUtf8();
            FFile.reset();
            bytes = FOwned;
        }
        FEncoding = TextEncoding::Utf8;
    }
    FText = bytes;

    // Count the lines: every LF, every CR not followed by LF, and a last unterminated line.
    const char *p = FText.data();
    const qsizetype n = FText.size();
    qsizetype count = std::count(p, p + n, '\n');
    for (const char *q = p, *end = p + n;
         (q = static_cast<const char *>(std::memchr(q, '\r', size_t(end - q)))) != nullptr;) {
        ++q;
        if (q == end || *q != '\n')
            ++count;
    }
    if (n > 0 && p[n - 1] != '\n' && p[n - 1] != '\r')
        ++count;
    FCount = count;
    Rewind();
}

void TTextLines::Rewind() {
    FIndex = 0;
    FPos = 0;
}

bool TTextLines::Next(QByteArrayView &line) {
    const qsizetype n = FText.size();
    if (FPos >= n)
        return false;
    const char *p = FText.data();
    // The line ends at the first LF or CR.
    const char *lf = static_cast<const char *>(std::memchr(p + FPos, '\n', size_t(n - FPos)));
    const char *end = lf ? lf : p + n;
    const char *cr = static_cast<const char *>(std::memchr(p + FPos, '\r', size_t(end - p - FPos)));
    qsizetype i = (cr ? cr : end) - p;
    line = FText.sliced(FPos, i - FPos);
    if (i < n) {
        if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')
            ++i;
        ++i;
    }
    FPos = i;
    ++FIndex;
    return true;
}

QString TTextLines::Decode(QByteArrayView bytes) const {
    if (FEncoding == TextEncoding::Utf8)
        return QString::fromUtf8(bytes);
    return CodePage::DecodeAnsi(bytes);
}

QStringList TTextLines::ToStringList() {
    QStringList lines;
    lines.reserve(FCount);
    Rewind();
    QByteArrayView line;
    while (Next(line))
        lines.append(Decode(line));
    Rewind();
    return lines;
}

} // namespace Korimo::Loaders
