/*
 * Gives the lines of a file from the last to the first through a window that slides toward its
 * beginning. LoadFromFile must come first: it takes the line count and encoding and sets the
 * window empty at the end of the file. Previous then looks for the break above the unread end, and
 * ReadBlock puts earlier bytes in front of the window when the search runs out of them. Offsets
 * are positions in the file, or in the converted text when UTF-16 is held whole, and FLow turns
 * them into buffer positions.
 */
#include "readers/rostelecom/backwardlines.h"

#include "import/textlines.h"
#include "platform/rtl/exception.h"

#include <QFile>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Korimo::Loaders::Rostelecom {

using Platform::CodePage;
using Platform::TextEncoding;

namespace {

constexpr qsizetype DefaultBlock = qsizetype(1) << 20;
// Shared by all readers and looked up at each block read, so a new size also applies to files
// already open.
std::atomic<qsizetype> gBlock{DefaultBlock};

// Where the last CR or LF byte stands in [begin, end), none when none: sixteen bytes at a
// time from the end.
const char *LastLineBreak(const char *begin, const char *end) {
    const char *p = end;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; p - begin >= 16; p -= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p - 16));
        const unsigned m =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        // Bit k of the mask stands for byte k of the sixteen, so the highest set bit is the last
        // break. With bits 4 and 7 set, clz is 24 and 31 - 24 gives byte 7.
        if (m != 0)
            return p - 16 + (31 - __builtin_clz(m));
    }
#endif
    // Fewer than sixteen bytes are left here, or the whole range without SSE2.
    while (p > begin) {
        --p;
        if (*p == '\r' || *p == '\n')
            return p;
    }
    return nullptr;
}

} // namespace

TBackwardLines::TBackwardLines() = default;
TBackwardLines::~TBackwardLines() = default;

void TBackwardLines::SetBlockBytes(qsizetype Bytes) {
    gBlock.store(Bytes < 1 ? DefaultBlock : Bytes);
}

void TBackwardLines::LoadFromFile(const QString &FileName, const TTextLines *Counted) {
    // The count, the encoding and the errors of opening are the line source's own.
    if (Counted) {
        FCount = Counted->Count();
        FEncoding = Counted->Encoding();
    } else {
        // Without a ready line source the file is first gone through once here, since the index
        // counts down from the total.
        TTextLines probe;
        probe.LoadFromFile(FileName, false);
        FCount = probe.Count();
        FEncoding = probe.Encoding();
    }

    FFileName = FileName;
    auto file = std::make_unique<QFile>(FileName);
    if (!file->open(QIODevice::ReadOnly))
        throw Rtl::EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file->errorString()));
    FSize = file->size();
    const QByteArray head = file->read(4);
    TextEncoding bom;
    int bomLength = 0;
    FTop = 0;
    if (CodePage::DetectBom(head, &bom, &bomLength)) {
        if (bom == TextEncoding::Utf16LE || bom == TextEncoding::Utf16BE) {
            // Held whole in UTF-8, as the line source holds it.
            if (!file->seek(0))
                throw Rtl::EFOpenError(QStringLiteral("Cannot read file \"%1\". %2")
                                           .arg(FileName, file->errorString()));
            const QByteArray bytes = file->readAll();
            FBuffer = CodePage::Decode(QByteArrayView(bytes).sliced(bomLength), bom).toUtf8();
            // FLow equals FTop, both 0, so ReadBlock has nothing to fetch and the lines come from
            // the buffer alone.
            FLow = 0;
            FEnd = FBuffer.size();
            FIndex = FCount;
            FStarted = FDone = false;
            return;
        }
        FTop = bomLength;
    }
    FFile = std::move(file);
    FBuffer.clear();
    // The window starts empty at the end of the file; the first Previous brings in the last block.
    FLow = FEnd = std::max<qint64>(FSize, FTop);
    FIndex = FCount;
    FStarted = FDone = false;
}

QString TBackwardLines::Decode(QByteArrayView Bytes) const {
    if (FEncoding == TextEncoding::Utf8)
        return QString::fromUtf8(Bytes);
    return CodePage::DecodeAnsi(Bytes);
}

void TBackwardLines::Decode(QByteArrayView Bytes, QString &Out) const {
    DecodeLine(Bytes, FEncoding, Out);
}

// With FLow 1000, FEnd 1100 and a block of 400, the new window starts at 600 and has 500 bytes:
// 400 read from the file and 100 copied from the old window. Bytes from FEnd on belong to lines
// already given and are dropped.
bool TBackwardLines::ReadBlock() {
    if (!FFile || FLow <= FTop)
        return false;
    const qint64 low = std::max<qint64>(FTop, FLow - gBlock.load());
    // The window before last is no longer read: its room takes the new one.
    QByteArray grown = std::move(FSpare);
    grown.resize(qsizetype(FEnd - low));
    if (!FFile->seek(low))
        throw Rtl::EFOpenError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(FFileName, FFile->errorString()));
    const qint64 want = FLow - low;
    qint64 done = 0;
    // A read may return fewer bytes than asked for, so it is repeated until the block is full.
    while (done < want) {
        const qint64 got = FFile->read(grown.data() + done, want - done);
        if (got < 0)
            throw Rtl::EFOpenError(
                QStringLiteral("Cannot read file \"%1\". %2").arg(FFileName, FFile->errorString()));
        if (got == 0)
            throw Rtl::EInOutError(
                QStringLiteral("Cannot read file \"%1\". The file became shorter while it was read")
                    .arg(FFileName));
        done += got;
    }
    if (FEnd > FLow)
        std::memcpy(grown.data() + want, FBuffer.constData(), size_t(FEnd - FLow));
    // The buffers change places, so pointers and views taken from FBuffer before this call must
    // not be used as the window afterwards.
    FSpare = std::move(FBuffer);
    FBuffer = std::move(grown);
    FLow = low;
    return true;
}

bool TBackwardLines::Previous(QByteArrayView &Line) {
    if (FDone)
        return false;
    // Widens the window downward until it covers the offset; false when the offset lies before the
    // text.
    const auto have = [this](qint64 Offset) {
        while (Offset < FLow)
            if (!ReadBlock())
                return false;
        return Offset >= FTop;
    };
    if (!FStarted) {
        FStarted = true;
        // An empty text has no lines, while a text of one lone break passes this test and gives
        // one empty line.
        if (FEnd <= FTop) {
            FDone = true;
            return false;
        }
        // A break at the very end adds no line.
        if (have(FEnd - 1)) {
            // Just one final break is removed: "a" followed by two LFs gives an empty line, then
            // "a".
            if (At(FEnd - 1) == '\n')
                FEnd -= have(FEnd - 2) && At(FEnd - 2) == '\r' ? 2 : 1;
            else if (At(FEnd - 1) == '\r')
                FEnd -= 1;
        }
    }
    const qsizetype most = TTextLines::MaxLineBytes();
    // FIndex has not been lowered yet, so it is the number of the offending line counted from 1.
    const auto tooLong = [this, most] {
        throw Rtl::EInOutError(
            QStringLiteral("Строка %1 длиннее %2 байт: файл не похож на текст из строк")
                .arg(FIndex)
                .arg(most));
    };
    // The last break above FEnd.
    qint64 brk = -1;
    qint64 searched = FEnd; // bytes from here to FEnd hold no break
    for (;;) {
        // Taken anew in each round because ReadBlock replaces the buffer. Bytes from searched up
        // are already known to hold no break, so just the new block is scanned.
        const qint64 from = std::max(FLow, FTop);
        const char *base = FBuffer.constData() + (from - FLow);
        const size_t n = size_t(searched - from);
        // The last LF, or a CR after it.
        const char *at = LastLineBreak(base, base + n);
        if (at) {
            brk = from + (at - base);
            break;
        }
        searched = from;
        // Tested before the next read, so a file without breaks stops here instead of growing the
        // window to its full size.
        if (FEnd - searched > most)
            tooLong();
        if (!ReadBlock())
            break;
    }
    const qint64 begin = brk < 0 ? FTop : brk + 1;
    if (FEnd - begin > most)
        tooLong();
    qint64 end = brk;
    // The CR may lie in a block not read yet. If it were left behind, the next call would take it
    // for a break of its own and give an extra empty line.
    if (brk >= 0 && At(brk) == '\n' && have(brk - 1) && At(brk - 1) == '\r')
        end = brk - 1;
    // The view is made after the last possible ReadBlock, and FEnd moves only after that, since it
    // still marks where this line ends.
    Line = QByteArrayView(FBuffer.constData() + (begin - FLow), qsizetype(FEnd - begin));
    // No break above means this was the first line of the text; the next call returns false.
    if (brk < 0)
        FDone = true;
    else
        FEnd = end;
    --FIndex;
    return true;
}

} // namespace Korimo::Loaders::Rostelecom
