/*
 * Splits a text into lines and hands them out one at a time as byte views, which are decoded
 * separately. Loading a file picks a source of bytes, tells the encoding by the byte-order mark,
 * runs through the whole text once to count its lines and goes back to the start. Next then looks
 * for breaks in a window, FBuffer, which Fill shifts and refills from the source; a text loaded
 * from memory lies whole in the same buffer and has no source. The loops over a source take a Read
 * that returns fewer bytes than asked as the end of the text.
 */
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

// The first size of the window: a small text takes no more.
qsizetype WindowSize(qint64 hint) {
    // A negative hint means the size is unknown. A hint of 0 still gives one byte, so the window
    // is never empty and a read of 0 bytes can only mean the end.
    return hint < 0 ? Chunk : qsizetype(std::clamp<qint64>(hint, 1, Chunk));
}

// Line breaks in n bytes: every LF and every CR not followed by LF. A CR that ends the bytes
// is decided by the first byte of the next piece (pendingCr).
qsizetype CountBreaks(const char *p, qsizetype n, bool &pendingCr) {
    // An empty piece decides nothing, so a pending CR stays pending.
    if (n == 0)
        return 0;
    qsizetype count = 0;
    // For the pieces "a\r" and "\nb" the CR is left pending and then dropped here, and the LF
    // counts as the one break. Had the second piece been "b", the CR would count here.
    if (pendingCr && p[0] != '\n')
        ++count;
    pendingCr = false;
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time while the byte after them is there to tell a CR's fate.
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    // The bound is strict because p[i + 16] is read below; the last 1 to 16 bytes go to the plain
    // loop, which also handles a CR at the very end.
    for (; i + 16 < n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const unsigned l = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        const unsigned c = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        if ((l | c) == 0)
            continue;
        // A bill's block holds a break or two: bits cleared one by one.
        for (unsigned b = l; b != 0; b &= b - 1)
            ++count;
        // Bit k is set when byte k + 1 is an LF. With CR at 3 and LF at 4, l is 0x10, c is 0x08
        // and lfAfter is 0x08, so the CR is masked out and the pair counts once, by its LF.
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
        // The CR is sought only before the LF just found, so a hit here is certain to be the
        // earlier of the two.
        const char *cr = static_cast<const char *>(std::memchr(p, '\r', lf ? size_t(lf - p) : n));
        if (cr)
            return cr;
        if (lf)
            return lf;
        p += n;
    }
    return end;
}

// Both limits hold for the whole process. The line limit is loaded anew at each check, so a change
// reaches texts already open; the entry limit is taken when an archive is opened.
std::atomic<qsizetype> gMaxLineBytes{TTextLines::DefaultMaxLineBytes};
std::atomic<qint64> gMaxEntryBytes{TTextLines::DefaultMaxEntryBytes};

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

qint64 TTextLines::MaxEntryBytes() {
    return gMaxEntryBytes.load();
}

// A value below 1 restores the default, so the limit cannot be switched off this way.
void TTextLines::SetMaxEntryBytes(qint64 bytes) {
    gMaxEntryBytes.store(bytes < 1 ? DefaultMaxEntryBytes : bytes);
}

qsizetype TTextLines::MaxLineBytes() {
    return gMaxLineBytes.load();
}

void TTextLines::SetMaxLineBytes(qsizetype bytes) {
    gMaxLineBytes.store(bytes < 1 ? DefaultMaxLineBytes : bytes);
}

TTextLines::TTextLines() = default;
TTextLines::~TTextLines() = default;

// Only the part after the last dot counts, in either case: "bill.txt.ZIP" is an archive by name.
// The content is not looked at.
bool TTextLines::IsZipName(const QString &fileName) {
    return QFileInfo(fileName).suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0;
}

namespace {

// The bytes of a file from its start, as large as it was when opened.
class TFileSource : public TTextLines::TSource {
public:
    explicit TFileSource(const QString &fileName) : FFile(fileName), FFileName(fileName) {
        if (!FFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw Rtl::EFOpenError(
                QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, FFile.errorString()));
        FSize = FFile.size();
    }
    void Restart() override {
        if (!FFile.seek(0))
            throw Rtl::EFOpenError(
                QStringLiteral("Cannot read file \"%1\". %2").arg(FFileName, FFile.errorString()));
        FRead = 0;
    }
    // Loops because one read of QFile may give less than asked, while the callers take a short
    // result as the end. The size at opening is the bound: bytes added to the file later are
    // ignored, and missing ones raise an error.
    qint64 Read(char *to, qint64 most) override {
        const qint64 want = std::min<qint64>(most, FSize - FRead);
        qint64 done = 0;
        while (done < want) {
            const qint64 got = FFile.read(to + done, want - done);
            if (got < 0)
                throw Rtl::EFOpenError(QStringLiteral("Cannot read file \"%1\". %2")
                                           .arg(FFileName, FFile.errorString()));
            if (got == 0)
                ThrowShorter(FFileName);
            done += got;
        }
        FRead += done;
        return done;
    }

    qint64 SizeHint() const override { return FSize; }

private:
    QFile FFile;
    QString FFileName;
    qint64 FSize = 0; // the file's size when it was opened
    qint64 FRead = 0; // position of the next byte to read
};

// Entry 0 of an archive, inflated as it is read, up to a bound.
class TZipSource : public TTextLines::TSource {
public:
    TZipSource(const QString &fileName, qint64 most) : FEntry(fileName), FMost(most) {}
    void Restart() override {
        FEntry.Restart();
        FRead = 0;
        FOver = false;
    }
    qint64 Read(char *to, qint64 most) override {
        const qint64 got = FEntry.Read(to, std::min<qint64>(most, FMost - FRead));
        FRead += got;
        // When the bound is reached and the caller wanted more, one further byte tells a text that
        // just fits from one that goes on. With FMost 100, an entry of 100 bytes leaves FOver
        // false and one of 101 sets it; the extra byte is not handed out.
        if (got < most && FRead == FMost && !FOver) {
            char extra;
            FOver = FEntry.Read(&extra, 1) > 0;
        }
        return got;
    }
    // The error waits until a reader needs bytes past the bound, so complete lines before it are
    // still delivered. The counting pass does not call this.
    void AtEnd() override {
        if (FOver)
            throw Rtl::EInOutError(
                QStringLiteral("Файл в архиве больше %1 байт после распаковки: архив не похож "
                               "на детализацию")
                    .arg(FMost));
    }

    qint64 SizeHint() const override { return std::min(FEntry.SizeHint(), FMost); }

private:
    Platform::Zip::TFirstEntryStream FEntry;
    qint64 FMost;
    qint64 FRead = 0;
    bool FOver = false;
};

// Text after a UTF-16 byte-order mark, turned into UTF-8 as it is read.
class TUtf16Source : public TTextLines::TSource {
public:
    TUtf16Source(std::unique_ptr<TTextLines::TSource> bytes, bool bigEndian)
        : FBytes(std::move(bytes)), FConverter(bigEndian), FBigEndian(bigEndian) {}
    // Skips the two bytes of the mark itself, which is why Open leaves FStart at 0 for UTF-16. The
    // converter is made anew so that no half unit or surrogate of an earlier pass gets into this
    // one.
    void Restart() override {
        FBytes->Restart();
        char bom[2];
        FBytes->Read(bom, 2);
        FConverter = TUtf16ToUtf8(FBigEndian);
        FOut.clear();
        FAt = 0;
        FEnded = false;
    }
    qint64 Read(char *to, qint64 most) override {
        qint64 done = 0;
        while (done < most) {
            // A piece may convert to nothing, for instance when it holds only half a unit, so the
            // loop comes back here to read on instead of returning a short result.
            if (FAt == FOut.size()) {
                if (FEnded)
                    break;
                FOut.clear();
                FAt = 0;
                FRaw.resize(WindowSize(FBytes->SizeHint()));
                const qint64 got = FBytes->Read(FRaw.data(), FRaw.size());
                FConverter.Put(QByteArrayView(FRaw.constData(), qsizetype(got)), FOut);
                // A short read is the last one: what the converter still holds must be flushed now
                // or it would be lost.
                if (got < FRaw.size()) {
                    FConverter.Finish(FOut);
                    FEnded = true;
                }
                continue;
            }
            const qsizetype n = qsizetype(std::min<qint64>(most - done, FOut.size() - FAt));
            std::memcpy(to + done, FOut.constData() + FAt, size_t(n));
            FAt += n;
            done += n;
        }
        return done;
    }
    void AtEnd() override { FBytes->AtEnd(); }
    // UTF-8 takes at most three bytes where UTF-16 takes two.
    qint64 SizeHint() const override {
        // The halving drops an odd last byte, which Finish turns into a replacement character of
        // three bytes; the added 3 makes room for it. An unknown size stays -1.
        const qint64 bytes = FBytes->SizeHint();
        return bytes < 0 ? -1 : bytes / 2 * 3 + 3;
    }

private:
    std::unique_ptr<TTextLines::TSource> FBytes;
    TUtf16ToUtf8 FConverter;
    bool FBigEndian = false;
    QByteArray FRaw, FOut;
    qsizetype FAt = 0;
    bool FEnded = false;
};

} // namespace

void TUtf16ToUtf8::Put(QByteArrayView bytes, QByteArray &Out) {
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    qsizetype n = bytes.size();
    if (n == 0)
        return;
    // Besides the n / 2 whole units there may be a held surrogate and a unit completed by the held
    // byte. With both held and n = 3 that makes three units, just the size reserved.
    FUnits.resize(n / 2 + 2);
    char16_t *to = reinterpret_cast<char16_t *>(FUnits.data());
    char16_t *const first = to;
    // The held surrogate stands before the held byte in the text, so it must be written first.
    if (FHigh != 0)
        *to++ = FHigh;
    FHigh = 0;
    const auto unit = [this](unsigned a, unsigned b) {
        return char16_t(FBigEndian ? (a << 8) | b : a | (b << 8));
    };
    if (FOdd >= 0) {
        *to++ = unit(unsigned(FOdd), p[0]);
        FOdd = -1;
        ++p;
        --n;
    }
    for (; n >= 2; p += 2, n -= 2)
        *to++ = unit(p[0], p[1]);
    if (n == 1)
        FOdd = p[0];
    // A high surrogate at the end may pair with the next piece's first unit.
    if (to > first && QChar::isHighSurrogate(to[-1]))
        FHigh = *--to;
    Out.append(QStringView(first, to - first).toUtf8());
}

// Writes what no further piece can complete: a lone high surrogate, then a replacement character
// for half a unit. The state is cleared, so the converter can begin another text.
void TUtf16ToUtf8::Finish(QByteArray &Out) {
    QString rest;
    if (FHigh != 0)
        rest += QChar(FHigh);
    if (FOdd >= 0)
        rest += QChar(QChar::ReplacementCharacter);
    Out.append(rest.toUtf8());
    FHigh = 0;
    FOdd = -1;
}

void TTextLines::LoadFromFile(const QString &fileName, bool zipAllowed) {
    FSource.reset();
    FBuffer.clear();
    if (zipAllowed && IsZipName(fileName))
        Open(std::make_unique<TZipSource>(fileName, MaxEntryBytes()));
    else
        Open(std::make_unique<TFileSource>(fileName));
}

void TTextLines::Open(std::unique_ptr<TSource> source) {
    source->Restart();
    char head[4];
    const qint64 got = source->Read(head, 4);
    // Without a mark the text counts as Windows-1251, even if its bytes happen to be UTF-8.
    FEncoding = TextEncoding::Windows1251;
    FStart = 0;
    TextEncoding bom;
    int bomLength = 0;
    if (CodePage::DetectBom(QByteArrayView(head, got), &bom, &bomLength)) {
        if (bom == TextEncoding::Utf16LE || bom == TextEncoding::Utf16BE)
            source =
                std::make_unique<TUtf16Source>(std::move(source), bom == TextEncoding::Utf16BE);
        else
            FStart = bomLength;
        // UTF-16 also ends up as UTF-8 here, since the source or the conversion has already
        // changed the bytes that Decode will see.
        FEncoding = TextEncoding::Utf8;
    }
    FSource = std::move(source);
    CountSourceLines();
    Rewind();
}

// Gives the number of lines Next will return, using the window over and over, so long lines take
// no extra memory here. It leaves the source at its end; Open rewinds afterwards.
void TTextLines::CountSourceLines() {
    Rewind();
    const qsizetype window = WindowSize(FSource->SizeHint());
    FBuffer.resize(window);
    qsizetype count = 0;
    bool pendingCr = false;
    char last = 0;
    bool any = false;
    for (;;) {
        const qint64 got = FSource->Read(FBuffer.data(), window);
        if (got == 0)
            break;
        count += CountBreaks(FBuffer.constData(), qsizetype(got), pendingCr);
        last = FBuffer[qsizetype(got) - 1];
        any = true;
        if (got < window)
            break;
    }
    // A CR as the last byte of the text is a break of its own. Text after the last break is a line
    // too: "a\r\nb" gives 2, "a\n" gives 1.
    if (pendingCr)
        ++count;
    if (any && last != '\n' && last != '\r')
        ++count;
    FCount = count;
}

void TTextLines::LoadFromBytes(const QByteArray &bytes) {
    // Without a source, Rewind and Fill treat the buffer as the whole text.
    FSource.reset();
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

// With a source, the window is emptied and the mark skipped again by reading FStart bytes. In
// memory only FBegin moves, as FEnd stays at the end of the text.
void TTextLines::Rewind() {
    FIndex = 0;
    if (FSource) {
        FSource->Restart();
        char skipped[4];
        FSource->Read(skipped, FStart);
        FSourceEnded = false;
        FBegin = FEnd = 0;
    } else {
        FBegin = FStart;
    }
}

// Adds at least one byte after FEnd or returns false. Either way the unread bytes may have moved
// to the front of the buffer, so pointers into it are void afterwards, while offsets from FBegin
// still hold.
bool TTextLines::Fill() {
    if (!FSource)
        return false;
    if (FSourceEnded) { // more is wanted where the text ends
        FSource->AtEnd();
        return false;
    }
    if (FBuffer.isEmpty())
        FBuffer.resize(WindowSize(FSource->SizeHint()));
    if (FBegin > 0) {
        std::memmove(FBuffer.data(), FBuffer.constData() + FBegin, size_t(FEnd - FBegin));
        FEnd -= FBegin;
        FBegin = 0;
    }
    if (FEnd == FBuffer.size()) { // a line longer than the window
        // With a bound of 10 the buffer grows to 12 at most, enough for 10 bytes and CR LF. Eleven
        // bytes ending in CR pass the check and get one more byte; twelve without a break are
        // refused.
        const qsizetype most = MaxLineBytes();
        // The line so far: a CR at the end may still belong to its break.
        if (FEnd - (FBuffer[FEnd - 1] == '\r' ? 1 : 0) > most)
            ThrowTooLong(FIndex, most);
        // Grown to the bound and its break at most, so that a longer line is seen as such.
        const qint64 grow = std::max(FBuffer.size(), Chunk);
        FBuffer.resize(qsizetype(std::min<qint64>(FBuffer.size() + grow, qint64(most) + 2)));
    }
    const qint64 room = FBuffer.size() - FEnd;
    const qint64 got = FSource->Read(FBuffer.data() + FEnd, room);
    FEnd += qsizetype(got);
    // The bytes just read are still handed over; the end is reported by the next call.
    if (got < room)
        FSourceEnded = true;
    if (got == 0) {
        FSource->AtEnd();
        return false;
    }
    return true;
}

// The line is a view into FBuffer without its break, valid only until the next call, Rewind or
// load. A break at the end of the text does not start another, empty line.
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
                // Searching resumes at the CR itself, which is then found again with its following
                // byte in view.
                searched = brk;
                continue;
            }
            break;
        }
        // Bytes already searched are skipped after a refill, so a line that spans many windows is
        // not scanned from its start each time.
        searched = n;
        if (!Fill())
            break;
    }
    const char *p = FBuffer.constData() + FBegin;
    const qsizetype n = FEnd - FBegin;
    // Checked here as well because a line that fits the window, or a text in memory, never reaches
    // the check in Fill.
    if ((brk < 0 ? n : brk) > MaxLineBytes())
        ThrowTooLong(FIndex, MaxLineBytes());
    if (brk < 0) {
        line = QByteArrayView(p, n);
        FBegin = FEnd;
    } else {
        line = QByteArrayView(p, brk);
        // For "ab\r\ncd" brk is 2 and skip becomes 4, so the next line begins at "c".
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
    // Built on the first call and shared by later ones; the initialization of a local static is
    // thread-safe.
    static const std::array<char16_t, 256> ansi = [] {
        std::array<char16_t, 256> table{};
        for (int b = 0; b < 256; ++b)
            table[size_t(b)] = CodePage::AnsiChar(static_cast<unsigned char>(b)).unicode();
        return table;
    }();
    // The block path below widens bytes without the table, which is right only if the code page
    // maps the first 128 values to themselves.
    static const bool asciiSame = [] {
        for (char16_t b = 0; b < 128; ++b)
            if (ansi[b] != b)
                return false;
        return true;
    }();
    // A string of the right length is reused, so a caller passing the same one for line after line
    // saves allocations.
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
            // A set top bit means some byte is not ASCII, and the whole block goes through the
            // table.
            if (_mm_movemask_epi8(v) != 0) {
                for (int k = 0; k < 16; ++k)
                    to[k] = ansi[static_cast<unsigned char>(from[k])];
                continue;
            }
            // Interleaving with zero bytes makes each byte a little-endian UTF-16 unit: 41 becomes
            // 41 00.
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

// Starts from the first line wherever reading stood and leaves the text rewound, so a caller in
// the middle of a Next loop loses its place.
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
