/*
 * Runs one table of byte texts through both forms of TranslateCodePage, the one for bytes and the
 * one for decoded text, and expects the same result from each. The table also covers input that
 * must come back unchanged: equal pages, pairs without a table and page numbers out of range.
 */
#include "import/codepagetranslation.h"
#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <initializer_list>

using Korimo::Loaders::TranslateCodePage;
using Platform::CodePage;

namespace {

// Takes int because a braced list of char rejects constants such as 0x8C as narrowing where char
// is signed.
QByteArray Bytes(std::initializer_list<int> bytes) {
    QByteArray b;
    for (int c : bytes)
        b.append(char(c));
    return b;
}

struct TranslationCase {
    const char *what;
    QByteArray text;
    quint8 from, to;
    QByteArray expected;
};

} // namespace

// The service every reader calls; the platform's tests hold each table whole.
TEST(CodePageTranslation, TranslatesTheReadersPairAndLeavesTheRestAlone) {
    const QByteArray moskvaDos = Bytes({0x8C, 0xAE, 0xE1, 0xAA, 0xA2, 0xA0});
    const QByteArray moskva1251 = Bytes({0xCC, 0xEE, 0xF1, 0xEA, 0xE2, 0xE0});
    // In these cases page 0 is Windows-1251, 1 is CP866 and 2 is KOI8-R. A zero byte ends the
    // translation: 8C 00 8C becomes CC 00 8C, with the last byte left as it was.
    const TranslationCase cases[] = {
        {"CP866 letters to Windows-1251", moskvaDos, 1, 0, moskva1251},
        {"frame characters become look-alikes", Bytes({0xB3, 0x8C, 0xC4, 0xC5, 0xB3}), 1, 0,
         Bytes({0xA6, 0xCC, 0x2D, 0x2B, 0xA6})},
        {"Ё ё № and the no-break space", Bytes({0xF0, 0xF1, 0xFC, 0xFF}), 1, 0,
         Bytes({0xA8, 0xB8, 0xB9, 0xA0})},
        {"the reverse pair", moskva1251, 0, 1, moskvaDos},
        {"KOI8-R to Windows-1251", Bytes({0xED, 0xCF, 0xD3, 0xCB, 0xD7, 0xC1}), 2, 0, moskva1251},
        {"ASCII stays", QByteArray("Tel. 123-45"), 1, 0, QByteArray("Tel. 123-45")},
        {"bytes from the first zero byte on stay", Bytes({0x8C, 0x00, 0x8C}), 1, 0,
         Bytes({0xCC, 0x00, 0x8C})},
        {"equal pages", moskvaDos, 1, 1, moskvaDos},
        {"a pair without a table", moskvaDos, 3, 5, moskvaDos},
        {"pages outside the numbering", moskvaDos, 1, 9, moskvaDos},
        {"empty text", QByteArray(), 1, 0, QByteArray()},
    };
    for (const TranslationCase &c : cases) {
        EXPECT_EQ(TranslateCodePage(c.text, c.from, c.to), c.expected) << c.what;
        // The text form reads the same bytes as Windows-1251 on both sides.
        EXPECT_EQ(TranslateCodePage(QStringView(CodePage::DecodeAnsi(c.text)), c.from, c.to),
                  CodePage::DecodeAnsi(c.expected))
            << c.what;
    }
}
