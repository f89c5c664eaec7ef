#include "core/sharedtexts.h"

#include "core/txexception.h"

#include <QHash>
#include <QMutex>

#include <array>
#include <atomic>
#include <vector>

namespace Korimo::Types {

using Classes::Exceptions::TxException;

namespace {

// The texts of TSharedTexts in blocks that never move, so a text is read without the lock; the
// table lives as long as the process (summaries may outlive any static).
struct TSharedTextTable {
    static constexpr quint32 BlockBits = 10;
    static constexpr quint32 BlockSize = 1u << BlockBits;
    static constexpr quint32 MaxBlocks = 1u << 12;

    QMutex Lock;
    // The numbers of the texts but the empty one by the hash of their text: open addressing
    // over a power of two of slots, at most half of them used, 0 for a free slot (a run may
    // keep a text for every phone, and a number takes less room than a hash node).
    std::vector<quint32> Slots = std::vector<quint32>(64, 0);
    std::atomic<QString *> Blocks[MaxBlocks] = {};
    quint32 Count = 0;

    // Seeded: Qt's hash of a text takes its fast form only with a seed.
    static size_t HashOf(const QString &text) { return qHash(text, QHashSeed::globalSeed()); }
    const QString &TextOf(quint32 number) const {
        return Blocks[number >> BlockBits].load(
            std::memory_order_relaxed)[number & (BlockSize - 1)];
    }
    // The slot of text, or the free slot where it would go.
    size_t SlotOf(const QString &text, size_t hash) const {
        const size_t mask = Slots.size() - 1;
        size_t k = hash & mask;
        while (Slots[k] != 0 && TextOf(Slots[k]) != text)
            k = (k + 1) & mask;
        return k;
    }
    void Grow() {
        std::vector<quint32> old(Slots.size() * 2, 0);
        old.swap(Slots);
        const size_t mask = Slots.size() - 1;
        for (const quint32 number : old) {
            if (number == 0)
                continue;
            size_t k = HashOf(TextOf(number)) & mask;
            while (Slots[k] != 0)
                k = (k + 1) & mask;
            Slots[k] = number;
        }
    }

    static TSharedTextTable &Instance() {
        static TSharedTextTable *table = [] {
            auto *t = new TSharedTextTable;
            // The empty text is number 0 (TSharedTexts::EmptyNumber).
            t->Blocks[0].store(new QString[BlockSize], std::memory_order_relaxed);
            t->Count = 1;
            return t;
        }();
        return *table;
    }
};

} // namespace

quint32 TSharedTexts::Number(const QString &text) {
    if (text.isEmpty())
        return EmptyNumber;
    // The texts met last on this thread, by the place of their characters: rows repeat them.
    struct TRecent {
        const QChar *Data = nullptr;
        quint32 Number = 0;
    };
    thread_local std::array<TRecent, 256> recent{};
    TRecent &slot = recent[(quintptr(text.constData()) >> 4) % recent.size()];
    if (slot.Data == text.constData()) {
        // Most often the very characters the table keeps.
        const QString &known = Text(slot.Number);
        if ((known.constData() == text.constData() && known.size() == text.size()) || known == text)
            return slot.Number;
    }

    TSharedTextTable &t = TSharedTextTable::Instance();
    quint32 number = 0;
    {
        QMutexLocker lock(&t.Lock);
        const size_t hash = TSharedTextTable::HashOf(text);
        size_t place = t.SlotOf(text, hash);
        if (t.Slots[place] != 0) {
            number = t.Slots[place];
        } else {
            number = t.Count;
            const quint32 block = number >> TSharedTextTable::BlockBits;
            if (block >= TSharedTextTable::MaxBlocks)
                throw TxException(QStringLiteral("Слишком много разных текстов в сводах"),
                                  {QStringLiteral("{3E0C1B7A-5D2F-4C1E-9A47-6B8F2D4E1C90}")});
            QString *texts = t.Blocks[block].load(std::memory_order_acquire);
            if (!texts) {
                texts = new QString[TSharedTextTable::BlockSize];
                t.Blocks[block].store(texts, std::memory_order_release);
            }
            texts[number & (TSharedTextTable::BlockSize - 1)] = text;
            ++t.Count;
            if (2 * size_t(t.Count) > t.Slots.size()) {
                t.Grow();
                place = t.SlotOf(text, hash);
            }
            t.Slots[place] = number;
        }
    }
    slot = {text.constData(), number};
    return number;
}

const QString &TSharedTexts::Text(quint32 number) {
    const TSharedTextTable &t = TSharedTextTable::Instance();
    return t.Blocks[number >> TSharedTextTable::BlockBits].load(
        std::memory_order_acquire)[number & (TSharedTextTable::BlockSize - 1)];
}

TSharedName::TSharedName(const QString &text) : FNumber(TSharedTexts::Number(text)) {}

} // namespace Korimo::Types
