#include "import/textlines.h"

#include "platform/rtl/exception.h"
#include "platform/zip/zip.h"

#include <QFile>
#include <QFileInfo>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace Korimo::Loaders {

using Platform::CodePage;
using Platform::TextEncoding;

namespace {

// Bytes read from the file at a time; the window grows beyond it only for a longer line.
constexpr qsizetype Chunk = qsizetype(1) << 20;

// Line breaks in n bytes: every LF and every CR not followed by LF. A CR that ends the bytes
// is decided by the first byte of the next piece (pendingCr).
qsizetype CountBreaks(const char *p, qsizetype n, bool &pendingCr) {
    if (n == 0)
        return 0;
    qsizetype count = 0;
    if (pendingCr && p[0] != '\n')
        ++count;
    pendingCr = false;
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time while the byte after them is there to tell a CR's fate.
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; i + 16 < n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const unsigned l = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        const unsigned c = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        if ((l | c) == 0)
            continue;
        // A bill's block holds a break or two: bits cleared one by one.
        for (unsigned b = l; b != 0; b &= b - 1)
            ++count;
        const unsigned lfAfter = (l >> 1) | (unsigned(p[i + 16] == '\n') << 15);
        for (unsigned b = c & ~lfAfter; b != 0; b &= b - 1)
            ++count;
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\n')
            ++count;
        else if (p[i] == '\r' && i + 1 == n)
            pendingCr = true;
        else if (p[i] == '\r' && p[i + 1] != '\n')
            ++count;
    }
    return count;
}

// The first CR or LF in p .. end, or end. Searched in blocks, so that text broken by lone CRs
// is not searched for an LF far ahead on every line.
const char *FindBreak(const char *p, const char *end) {
    constexpr qsizetype Block = 512;
    while (p < end) {
        const size_t n = size_t(std::min<qsizetype>(Block, end - p));
        const char *lf = static_cast<const char *>(std::memchr(p, '\n', n));
        const char *cr = static_cast<const char *>(std::memchr(p, '\r', lf ? size_t(lf - p) : n));
        if (cr)
            return cr;
        if (lf)
            return lf;
        p += n;
    }
    return end;
}

std::atomic<qsizetype> gMaxLineBytes{TTextLines::DefaultMaxLineBytes};

[[noreturn]] void ThrowTooLong(qsizetype index, qsizetype most) {
    throw Rtl::EInOutError(
        QStringLiteral("Строка %1 длиннее %2 байт: файл не похож на текст из строк")
            .arg(index + 1)
            .arg(most));
}

[[noreturn]] void ThrowShorter(const QString &fileName) {
    throw Rtl::EInOutError(
        QStringLiteral("Cannot read file \"%1\". The file became shorter while it was read")
            .arg(fileName));
}

} // namespace

qsizetype TTextLines::MaxLineBytes() {
    return gMaxLineBytes.load();
}

void TTextLines::SetMaxLineBytes(qsizetype bytes) {
    gMaxLineBytes.store(bytes < 1 ? DefaultMaxLineBytes : bytes);
}

TTextLines::TTextLines() = default;
TTextLines::~TTextLines() = default;

bool TTextLines::IsZipName(const QString &fileName) {
    return QFileInfo(fileName).suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0;
}

qint64 TTextLines::ReadSome(char *to, qint64 most) {
    qint64 done = 0;
    while (done < most) {
        const qint64 got = FFile->read(to + done, most - done);
        if (got < 0)
            throw Rtl::EFOpenError(
                QStringLiteral("Cannot read file \"%1\". %2").arg(FFileName, FFile->errorString()));
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

void TTextLines::LoadFromFile(const QString &fileName, bool zipAllowed) {
    FFile.reset();
    FBuffer.clear();
    if (zipAllowed && IsZipName(fileName)) {
        LoadFromBytes(Platform::Zip::ExtractFirstEntry(fileName));
        return;
    }
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw Rtl::EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file->errorString()));
    FFile = std::move(file);
    FFileName = fileName;
    FSize = FFile->size();

    char head[4];
    const qint64 headSize = std::min<qint64>(FSize, 4);
    const qint64 got = ReadSome(head, headSize);
    if (got < headSize)
        ThrowShorter(fileName);
    FEncoding = TextEncoding::Windows1251;
    FStart = 0;
    TextEncoding bom;
    int bomLength = 0;
    if (CodePage::DetectBom(QByteArrayView(head, got), &bom, &bomLength)) {
        if (bom == TextEncoding::Utf16LE || bom == TextEncoding::Utf16BE) {
            // Turned into UTF-8 as a whole.
            QByteArray bytes(FSize, Qt::Uninitialized);
            std::memcpy(bytes.data(), head, size_t(got));
            if (ReadSome(bytes.data() + got, FSize - got) < FSize - got)
                ThrowShorter(fileName);
            LoadFromBytes(bytes);
            return;
        }
        FEncoding = TextEncoding::Utf8;
        FStart = bomLength;
    }
    CountFileLines();
    Rewind();
}

void TTextLines::CountFileLines() {
    if (!FFile->seek(FStart))
        throw Rtl::EFOpenError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(FFileName, FFile->errorString()));
    FBuffer.resize(qsizetype(std::clamp<qint64>(FSize - FStart, 1, Chunk)));
    qsizetype count = 0;
    bool pendingCr = false;
    char last = 0;
    for (qint64 at = FStart; at < FSize;) {
        const qint64 want = std::min<qint64>(FBuffer.size(), FSize - at);
        if (ReadSome(FBuffer.data(), want) < want)
            ThrowShorter(FFileName);
        count += CountBreaks(FBuffer.constData(), qsizetype(want), pendingCr);
        last = FBuffer[qsizetype(want) - 1];
        at += want;
    }
    if (pendingCr)
        ++count;
    if (FSize > FStart && last != '\n' && last != '\r')
        ++count;
    FCount = count;
}

void TTextLines::LoadFromBytes(const QByteArray &bytes) {
    FFile.reset();
    SetBytes(bytes);
}

void TTextLines::SetBytes(const QByteArray &bytes) {
    FEncoding = TextEncoding::Windows1251;
    FStart = 0;
    FBuffer = bytes;
    TextEncoding bom;
    int bomLength = 0;
    if (CodePage::DetectBom(bytes, &bom, &bomLength)) {
        if (bom == TextEncoding::Utf16LE || bom == TextEncoding::Utf16BE)
            FBuffer = CodePage::Decode(QByteArrayView(bytes).sliced(bomLength), bom).toUtf8();
        else
            FStart = bomLength;
        FEncoding = TextEncoding::Utf8;
    }
    FEnd = FBuffer.size();

    const qsizetype n = FEnd - FStart;
    bool pendingCr = false;
    qsizetype count = CountBreaks(FBuffer.constData() + FStart, n, pendingCr);
    if (pendingCr)
        ++count;
    if (n > 0 && FBuffer[FEnd - 1] != '\n' && FBuffer[FEnd - 1] != '\r')
        ++count;
    FCount = count;
    Rewind();
}

void TTextLines::Rewind() {
    FIndex = 0;
    if (FFile) {
        if (!FFile->seek(FStart))
            throw Rtl::EFOpenError(
                QStringLiteral("Cannot read file \"%1\". %2").arg(FFileName, FFile->errorString()));
        FRead = FStart;
        FBegin = FEnd = 0;
    } else {
        FBegin = FStart;
    }
}

bool TTextLines::Fill() {
    if (!FFile || FRead >= FSize)
        return false;
    if (FBegin > 0) {
        std::memmove(FBuffer.data(), FBuffer.constData() + FBegin, size_t(FEnd - FBegin));
        FEnd -= FBegin;
        FBegin = 0;
    }
    if (FEnd == FBuffer.size()) { // a line longer than the window
        const qsizetype most = MaxLineBytes();
        // The line so far: a CR at the end may still belong to its break.
        if (FEnd - (FBuffer[FEnd - 1] == '\r' ? 1 : 0) > most)
            ThrowTooLong(FIndex, most);
        // Grown to the bound and its break at most, so that a longer line is seen as such.
        const qint64 grow = std::min<qint64>(std::max(FBuffer.size(), Chunk), FSize - FRead);
        FBuffer.resize(qsizetype(std::min<qint64>(FBuffer.size() + grow, qint64(most) + 2)));
    }
    const qint64 got =
        ReadSome(FBuffer.data() + FEnd, std::min<qint64>(FBuffer.size() - FEnd, FSize - FRead));
    if (got == 0)
        ThrowShorter(FFileName);
    FEnd += qsizetype(got);
    FRead += got;
    return true;
}

bool TTextLines::Next(QByteArrayView &line) {
    if (FBegin == FEnd && !Fill())
        return false;
    qsizetype searched = 0; // bytes after FBegin known to hold no break
    qsizetype brk = -1;     // offset of the line's break from FBegin; -1: none, the text ends
    for (;;) {
        const char *p = FBuffer.constData() + FBegin;
        const qsizetype n = FEnd - FBegin;
        const char *at = FindBreak(p + searched, p + n);
        if (at < p + n) {
            brk = at - p;
            // A CR that ends the window: read on to see whether an LF follows.
            if (*at == '\r' && brk + 1 == n && Fill()) {
                searched = brk;
                continue;
            }
            break;
        }
        searched = n;
        if (!Fill())
            break;
    }
    const char *p = FBuffer.constData() + FBegin;
    const qsizetype n = FEnd - FBegin;
    if ((brk < 0 ? n : brk) > MaxLineBytes())
        ThrowTooLong(FIndex, MaxLineBytes());
    if (brk < 0) {
        line = QByteArrayView(p, n);
        FBegin = FEnd;
    } else {
        line = QByteArrayView(p, brk);
        qsizetype skip = brk + 1;
        if (p[brk] == '\r' && skip < n && p[skip] == '\n')
            ++skip;
        FBegin += skip;
    }
    ++FIndex;
    return true;
}

QString TTextLines::Decode(QByteArrayView bytes) const {
    if (FEncoding == TextEncoding::Utf8)
        return QString::fromUtf8(bytes);
    return CodePage::DecodeAnsi(bytes);
}

void DecodeLine(QByteArrayView bytes, TextEncoding encoding, QString &Out) {
    if (encoding == TextEncoding::Utf8) {
        Out = QString::fromUtf8(bytes);
        return;
    }
    static const std::array<char16_t, 256> ansi = [] {
        std::array<char16_t, 256> table{};
        for (int b = 0; b < 256; ++b)
            table[size_t(b)] = CodePage::AnsiChar(static_cast<unsigned char>(b)).unicode();
        return table;
    }();
    static const bool asciiSame = [] {
        for (char16_t b = 0; b < 128; ++b)
            if (ansi[b] != b)
                return false;
        return true;
    }();
    if (Out.size() != bytes.size())
        Out.resize(bytes.size());
    char16_t *to = reinterpret_cast<char16_t *>(Out.data());
    const char *from = bytes.data(), *end = from + bytes.size();
#ifdef __SSE2__
    // Sixteen ASCII bytes at a time, the same characters.
    if (asciiSame) {
        const __m128i zero = _mm_setzero_si128();
        for (; end - from >= 16; from += 16, to += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
            if (_mm_movemask_epi8(v) != 0) {
                for (int k = 0; k < 16; ++k)
                    to[k] = ansi[static_cast<unsigned char>(from[k])];
                continue;
            }
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 8), _mm_unpackhi_epi8(v, zero));
        }
    }
#endif
    for (; from < end; ++from)
        *to++ = ansi[static_cast<unsigned char>(*from)];
}

void TTextLines::Decode(QByteArrayView bytes, QString &Out) const {
    DecodeLine(bytes, FEncoding, Out);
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
