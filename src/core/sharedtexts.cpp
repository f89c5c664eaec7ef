#include "core/sharedtexts.h"

#include "core/txexception.h"

#include <QHash>
#include <QMutex>

#include <array>
#include <atomic>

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
    QHash<QString, quint32> Numbers;
    std::atomic<QString *> Blocks[MaxBlocks] = {};
    quint32 Count = 0;

    static TSharedTextTable &Instance() {
        static TSharedTextTable *table = [] {
            auto *t = new TSharedTextTable;
            // The empty text is number 0 (TSharedTexts::EmptyNumber).
            t->Blocks[0].store(new QString[BlockSize], std::memory_order_relaxed);
            t->Numbers.insert(QString(), TSharedTexts::EmptyNumber);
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
        const auto hit = t.Numbers.constFind(text);
        if (hit != t.Numbers.constEnd()) {
            number = *hit;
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
            t.Numbers.insert(text, number);
            ++t.Count;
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
