#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace Korimo::Loaders {

// Records of numbers and texts written one after another and read back in the same order, in
// blocks that never move: what a reader gathers from a whole file before it delivers
// anything, held as flat bytes. A record is its numbers, then for each text its length + 1
// (0 for a null text) followed by its bytes; numbers and lengths take seven bits a byte.
class TTextTape {
public:
    struct TPos {
        size_t Block = 0, Offset = 0;
    };

    // Appends a record of the texts (and numbers); gives where it begins.
    template <size_t N> TPos Write(const QByteArrayView (&Texts)[N]) {
        return Append(nullptr, 0, Texts, N);
    }
    template <size_t M, size_t N>
    TPos Write(const quint64 (&Numbers)[M], const QByteArrayView (&Texts)[N]) {
        return Append(Numbers, M, Texts, N);
    }

    // Reads the record at Pos, written with as many numbers and texts, and moves Pos to the
    // next record. The texts are valid while the tape is.
    template <size_t N> void Read(TPos &Pos, QByteArrayView (&Texts)[N]) const {
        Take(Pos, nullptr, 0, Texts, N);
    }
    template <size_t M, size_t N>
    void Read(TPos &Pos, quint64 (&Numbers)[M], QByteArrayView (&Texts)[N]) const {
        Take(Pos, Numbers, M, Texts, N);
    }

    // The tape's end, for dropping the records written after it.
    struct TMark {
        size_t Blocks = 0, Used = 0;
    };
    TMark Mark() const { return {FBlocks.size(), FBlocks.empty() ? 0 : FBlocks.back().Used}; }
    void Truncate(const TMark &Mark) {
        FBlocks.resize(Mark.Blocks);
        if (!FBlocks.empty())
            FBlocks.back().Used = Mark.Used;
    }

private:
    static constexpr size_t BlockSize = size_t(1) << 20;

    static size_t Code(QByteArrayView t) { return t.isNull() ? 0 : size_t(t.size()) + 1; }
    static size_t NumberBytes(quint64 n) {
        size_t k = 1;
        for (; n >= 0x80; n >>= 7)
            ++k;
        return k;
    }
    static char *Put(char *d, quint64 n) {
        for (; n >= 0x80; n >>= 7)
            *d++ = char(0x80 | (n & 0x7F));
        *d++ = char(n);
        return d;
    }
    static const char *Get(const char *p, quint64 &n) {
        n = 0;
        for (int shift = 0;; shift += 7) {
            const auto b = static_cast<unsigned char>(*p++);
            n |= quint64(b & 0x7F) << shift;
            if (b < 0x80)
                return p;
        }
    }

    TPos Append(const quint64 *Numbers, size_t M, const QByteArrayView *Texts, size_t N) {
        size_t size = 0;
        for (size_t i = 0; i < M; ++i)
            size += NumberBytes(Numbers[i]);
        for (size_t i = 0; i < N; ++i)
            size += NumberBytes(Code(Texts[i])) + size_t(Texts[i].size());
        if (FBlocks.empty() || FBlocks.back().Room - FBlocks.back().Used < size) {
            const size_t room = std::max(BlockSize, size);
            FBlocks.push_back({std::make_unique_for_overwrite<char[]>(room), room, 0});
        }
        TBlock &last = FBlocks.back();
        const TPos at{FBlocks.size() - 1, last.Used};
        char *d = last.Bytes.get() + at.Offset;
        for (size_t i = 0; i < M; ++i)
            d = Put(d, Numbers[i]);
        for (size_t i = 0; i < N; ++i) {
            const QByteArrayView t = Texts[i];
            d = Put(d, Code(t));
            if (!t.isEmpty())
                memcpy(d, t.data(), size_t(t.size()));
            d += t.size();
        }
        last.Used += size;
        return at;
    }

    void Take(TPos &Pos, quint64 *Numbers, size_t M, QByteArrayView *Texts, size_t N) const {
        const TBlock &block = FBlocks[Pos.Block];
        const char *p = block.Bytes.get() + Pos.Offset;
        for (size_t i = 0; i < M; ++i)
            p = Get(p, Numbers[i]);
        for (size_t i = 0; i < N; ++i) {
            quint64 n = 0;
            p = Get(p, n);
            Texts[i] = n == 0 ? QByteArrayView() : QByteArrayView(p, qsizetype(n - 1));
            p += Texts[i].size();
        }
        Pos.Offset = size_t(p - block.Bytes.get());
        if (Pos.Offset == block.Used) {
            ++Pos.Block;
            Pos.Offset = 0;
        }
    }

    struct TBlock {
        std::unique_ptr<char[]> Bytes;
        size_t Room = 0, Used = 0;
    };
    std::vector<TBlock> FBlocks;
};

} // namespace Korimo::Loaders
