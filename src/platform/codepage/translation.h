#pragma once

#include "platform/codepage/codepage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>

#include <array>
#include <initializer_list>

namespace Platform {

// A byte-wise translation from one single-byte code page to another: entry b - 0x80 is the
// byte that source byte b becomes; an entry 0 keeps the source byte. Bytes below 0x80 never
// change.
using TTranslationTable = std::array<unsigned char, 128>;

// A character that a variant of a code page holds at a byte of its own, in place of what the
// published page has there.
struct TByteAssignment {
    char16_t Char;
    unsigned char Byte;
};

// A single-byte code page, optionally with some bytes reassigned.
struct TPageVariant {
    TextEncoding Encoding;
    std::initializer_list<TByteAssignment> Extra = {};
};

// The table from one page to another. A source byte whose character the target holds becomes
// the target's byte for it; a character the target lacks becomes its look-alike when the
// target holds that (LookAlikes); any other source byte keeps its value (entry 0).
TTranslationTable BuildTranslationTable(const TPageVariant &from, const TPageVariant &to);

// Characters to write in place of one that a page lacks, best first; empty when there are
// none. The box-drawing and shading characters take the marks the DOS-to-Windows Cyrillic
// translation uses ("-", "¦", "+", "¬", "L", "T", "г", "="); ∙ √ ■ ², the Cyrillic letters
// that have a Latin twin (І і Ј ј Ѕ ѕ), "№" and the typographic quotes, dashes, ellipsis,
// bullet and soft hyphen have plain ones.
QString LookAlikes(QChar ch);

// Replaces every byte of 0x80 or above, up to the first zero byte, by its table entry unless
// that is 0; the bytes from the first zero byte on are copied unchanged.
QByteArray TranslateBytes(QByteArrayView text, const TTranslationTable &table);

// The numbered code pages of the DOS/Windows/KOI8 translation: 0 Windows (Windows-1251 in the
// Cyrillic pairs, Windows-1250 in the pairs with 5), 1 CP866, 2 KOI8 (KOI8-R with Є є Ї ї Ў ў
// at 0x99 0x98 0x93 0x9B 0x9F 0x97 in the Cyrillic pairs; KOI8-ČS in the pairs with 5 and 6),
// 3 KOI8-U, 4 Windows-1251, 5 ISO 8859-2, 6 Windows-1250. The table of a supported pair;
// null for equal pages and for a pair without one.
const TTranslationTable *NumberedTranslationTable(int fromPage, int toPage);

// text translated between two numbered code pages; unchanged for an empty text, equal pages
// or a pair without a table.
QByteArray TranslateNumberedCodePage(QByteArrayView text, int fromPage, int toPage);

} // namespace Platform
