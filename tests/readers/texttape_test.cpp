#include "readers/texttape.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

using Korimo::Loaders::TTextTape;

namespace {

struct Record {
    quint64 number;
    QList<QByteArray> texts; // null: a null text
};

void Write(TTextTape &tape, const Record &r, QList<TTextTape::TPos> &at) {
    QByteArrayView texts[3];
    for (int k = 0; k < 3; ++k)
        texts[k] = r.texts[k].isNull() ? QByteArrayView() : QByteArrayView(r.texts[k]);
    const quint64 numbers[1] = {r.number};
    at << tape.Write(numbers, texts);
}

// Reads count records from the first and compares them with the expected ones.
void Check(const TTextTape &tape, TTextTape::TPos at, const QList<Record> &expected) {
    for (qsizetype i = 0; i < expected.size(); ++i) {
        quint64 numbers[1];
        QByteArrayView texts[3];
        tape.Read(at, numbers, texts);
        EXPECT_EQ(numbers[0], expected[i].number) << i;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(texts[k].isNull(), expected[i].texts[k].isNull()) << i << " " << k;
            EXPECT_TRUE(texts[k] == expected[i].texts[k]) << i << " " << k;
        }
    }
}

} // namespace

// Texts and numbers of lengths around each step of their written lengths, null and empty
// texts apart, records larger than a block and enough of them to fill several blocks, read
// back in order from the first record or from any one.
TEST(TextTape, ReadsBackWhatWasWritten) {
    const QList<qsizetype> lengths = {0, 1, 126, 127, 128, 16382, 16383, 16384, 3 << 20};
    const QList<quint64> numbers = {0, 1, 127, 128, 16383, 16384, quint64(1) << 40, ~quint64(0)};
    QList<Record> records;
    for (int round = 0; round < 3; ++round)
        for (qsizetype i = 0; i < lengths.size(); ++i)
            records << Record{numbers[(i + round) % numbers.size()],
                              {QByteArray(lengths[i], char('a' + i)), QByteArray(),
                               QByteArray(lengths[(i + 1) % lengths.size()] / 3, 'z')}};
    for (int i = 0; i < 20000; ++i)
        records << Record{quint64(i), {QByteArray::number(i), QByteArray(""), QByteArray()}};
    TTextTape tape;
    QList<TTextTape::TPos> at;
    for (const Record &r : records)
        Write(tape, r, at);
    Check(tape, at[0], records);
    for (const qsizetype from : {qsizetype(5), qsizetype(26), records.size() - 1})
        Check(tape, at[from], records.mid(from));
}

// Records dropped after a mark give way to those written after them, in the same block or
// over the blocks they had begun.
TEST(TextTape, DropsTheRecordsAfterAMark) {
    for (const qsizetype size : {qsizetype(10), qsizetype(700000)}) {
        TTextTape tape;
        QList<TTextTape::TPos> at;
        const Record kept{1, {QByteArray(size, 'k'), QByteArray("x"), QByteArray()}};
        Write(tape, kept, at);
        const TTextTape::TMark mark = tape.Mark();
        for (int i = 0; i < 3; ++i)
            Write(tape, Record{2, {QByteArray(size, 'd'), QByteArray(), QByteArray()}}, at);
        tape.Truncate(mark);
        const Record next{3, {QByteArray("n"), QByteArray(size, 'n'), QByteArray("")}};
        Write(tape, next, at);
        Write(tape, kept, at);
        Check(tape, at[0], {kept, next, kept});
    }
}
