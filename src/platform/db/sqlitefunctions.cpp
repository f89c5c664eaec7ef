/*
 * Gives a SQLite connection case handling for all of Unicode and an aggregate that packs distinct
 * texts into one blob. RegisterUnicodeFunctions installs the callbacks; these convert SQLite's
 * values and leave comparing and matching to CompareNoCase and LikeNoCase, which other code can
 * call directly. The aggregate keeps one TDistinctTexts per group from its first step until the
 * final call, which hands over the buffer and deletes the object. Append writes the packed layout,
 * and SizeAt, Holds, Grow and DistinctTextsOf read it, so they must change together.
 */
#include "sqlitefunctions.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace Platform {

namespace {

// In UTF-8 a byte of 0x80 or more occurs only in characters beyond ASCII. The cast matters where
// char is signed, since such bytes would be negative there.
bool IsAscii(const char *s, int len) {
    for (int i = 0; i < len; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

QString ValueText(sqlite3_value *v) {
    // The text is asked for before its length, because the call may convert the value and so
    // change its byte count.
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

void ResultText(sqlite3_context *ctx, const QString &s) {
    const QByteArray utf8 = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as utf8 is gone once this returns.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void LowerFunc(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    ResultText(ctx, ValueText(argv[0]).toLower());
}

void UpperFunc(sqlite3_context *ctx, int, sqlite3_value **argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    ResultText(ctx, ValueText(argv[0]).toUpper());
}

void LikeFunc(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    // like(pattern, text [, escape]), as SQLite calls it for "text LIKE pattern".
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // A null QChar tells LikeNoCase that there is no escape character.
    QChar escape;
    if (argc == 3) {
        const QString e = ValueText(argv[2]);
        // The size counts UTF-16 units, so an empty text is refused, and so is a character that
        // needs a surrogate pair.
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e.at(0);
    }
    sqlite3_result_int(ctx, LikeNoCase(ValueText(argv[0]), ValueText(argv[1]), escape) ? 1 : 0);
}

// distinct_texts(x): the distinct texts of x in the order they first come, NULL as "", each
// as its byte count (four bytes, least significant first) and its bytes. The texts seen are
// found through an open hash table of their places in Out.
struct TDistinctTexts {
    // Holds the finished value at every moment: "ab" and then "" give the bytes 02 00 00 00 61 62
    // 00 00 00 00, with places 1 and 7.
    QByteArray Out;
    // Places are stored instead of pointers because Out may move as it grows. The number of slots
    // is a power of two once the table exists.
    std::vector<quint32> Slots; // a text's place in Out plus one; 0 for a free slot
    quint32 Count = 0;
    quint32 Last = 0; // the place of the last text plus one

    // A short text's bytes mixed eight at a time.
    static size_t HashOf(const char *p, size_t n) {
        // The length seeds the hash, whole groups of eight bytes are mixed in, and the remaining 0
        // to 7 bytes form a last word: 11 bytes make one round and a tail of 3. memcpy reads from
        // unaligned addresses. The result depends on the machine's byte order, which does not
        // matter as hashes are not stored.
        quint64 h = quint64(n) * 0x9E3779B97F4A7C15ULL;
        for (; n >= 8; p += 8, n -= 8) {
            quint64 w;
            memcpy(&w, p, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
            h ^= h >> 32;
        }
        quint64 w = 0;
        for (size_t i = 0; i < n; ++i)
            w |= quint64(static_cast<unsigned char>(p[i])) << (8 * i);
        h = (h ^ w) * 0xC4CEB9FE1A85EC53ULL;
        return size_t(h ^ h >> 29);
    }
    static quint32 SizeAt(const char *at) {
        // Read as unsigned, so that a count byte of 0x80 or more is not sign-extended into the
        // higher bits.
        const auto *u = reinterpret_cast<const unsigned char *>(at);
        return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
    }
    bool Holds(quint32 place, const char *p, int n) const {
        const char *at = Out.constData() + (place - 1);
        // The sizes are compared first, so memcmp runs only when both texts have the same length
        // and stays inside the stored one. The place must not be 0.
        return SizeAt(at) == quint32(n) && memcmp(at + 4, p, size_t(n)) == 0;
    }
    // Notes a text: a new one is appended to Out.
    void Add(const char *p, int n) {
        if (Last && Holds(Last, p, n))
            return; // rows of one text often follow one another
        // Keeps at least half of the slots free, so the search below always meets a free one and
        // ends. With 64 slots the 32nd text still fits (64 > 64 is false); with 32 texts held, 33
        // * 2 = 66 makes the table grow to 128.
        if (Slots.empty() || (Count + 1) * 2 > Slots.size())
            Grow();
        const size_t mask = Slots.size() - 1;
        // Starts at the slot the hash gives and goes on to the next, wrapping round at the end. A
        // free slot proves that the text is new, since slots are never emptied.
        for (size_t i = HashOf(p, size_t(n)) & mask;; i = (i + 1) & mask) {
            if (!Slots[i]) {
                Slots[i] = Last = Append(p, n);
                ++Count;
                return;
            }
            if (Holds(Slots[i], p, n)) {
                Last = Slots[i];
                return;
            }
        }
    }
    quint32 Append(const char *p, int n) {
        // The value cannot exceed SQLite's largest blob anyway.
        if (Out.size() + 4 + n >= 0x7FFFFFFF)
            throw std::length_error("distinct_texts");
        // One more than the offset, so that the text at offset 0 is not mistaken for a free slot.
        const quint32 place = quint32(Out.size()) + 1;
        const quint32 size = quint32(n);
        const char count[4] = {char(size & 0xFF), char(size >> 8 & 0xFF),
                               char(size >> 16 & 0xFF), char(size >> 24 & 0xFF)};
        Out.append(count, 4);
        Out.append(p, n);
        return place;
    }
    void Grow() {
        // The new table is filled aside and swapped in at the end, so a failed allocation leaves
        // Slots as it was.
        std::vector<quint32> table(Slots.empty() ? 64 : Slots.size() * 2, 0);
        const size_t mask = table.size() - 1;
        for (const quint32 place : Slots) {
            if (!place)
                continue;
            const char *at = Out.constData() + (place - 1);
            // Hashes are not kept, so each is worked out again from the bytes in Out. The stored
            // texts all differ, so finding a free slot is enough and no texts are compared.
            size_t i = HashOf(at + 4, SizeAt(at)) & mask;
            while (table[i])
                i = (i + 1) & mask;
            table[i] = place;
        }
        Slots.swap(table);
    }
};

void AddDistinctText(sqlite3_context *ctx, sqlite3_value **argv) {
    // SQLite gives each group its own zeroed block and returns the same one at every step. It
    // frees that block without running a destructor, so the block holds just a pointer to the
    // object.
    auto **slot = static_cast<TDistinctTexts **>(sqlite3_aggregate_context(ctx, sizeof(void *)));
    if (!slot)
        return sqlite3_result_error_nomem(ctx);
    if (!*slot)
        *slot = new TDistinctTexts;
    // SQL NULL gives a null pointer here and is noted as the empty text, so NULL and "" count as
    // one.
    const auto *v = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    (*slot)->Add(v ? v : "", v ? sqlite3_value_bytes(argv[0]) : 0);
}

void DistinctTextsStep(sqlite3_context *ctx, int, sqlite3_value **argv) {
    // A C++ exception must not pass through SQLite's C code, so these two are turned into SQLite
    // error results.
    try {
        AddDistinctText(ctx, argv);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::length_error &) {
        sqlite3_result_error_toobig(ctx);
    }
}

void DistinctTextsFinal(sqlite3_context *ctx) {
    // Size 0 asks for the existing block without creating one; it is null when no row was stepped,
    // and the result is then a zero-length blob.
    auto **slot = static_cast<TDistinctTexts **>(sqlite3_aggregate_context(ctx, 0));
    TDistinctTexts *d = slot ? *slot : nullptr;
    if (!d)
        return sqlite3_result_zeroblob(ctx, 0);
    sqlite3_result_blob64(ctx, d->Out.constData(), sqlite3_uint64(d->Out.size()),
                          SQLITE_TRANSIENT);
    *slot = nullptr;
    // Possible only because SQLITE_TRANSIENT has already made SQLite copy the bytes out of Out.
    delete d;
}

int NoCaseCollation(void *, int lenA, const void *a, int lenB, const void *b) {
    return CompareNoCase(static_cast<const char *>(a), lenA, static_cast<const char *>(b), lenB);
}

} // namespace

int CompareNoCase(const char *a, int lenA, const char *b, int lenB) {
    // A shortcut that avoids building strings when both texts are ASCII. It folds to lower case as
    // toCaseFolded does for these letters, so both paths order alike: "Ab" against "aC" gives 98 -
    // 99 = -1, and "Ab" against "abc" gives 2 - 3 = -1.
    if (IsAscii(a, lenA) && IsAscii(b, lenB)) {
        const int n = qMin(lenA, lenB);
        for (int i = 0; i < n; ++i) {
            int ca = static_cast<unsigned char>(a[i]);
            int cb = static_cast<unsigned char>(b[i]);
            if (ca >= 'A' && ca <= 'Z')
                ca += 'a' - 'A';
            if (cb >= 'A' && cb <= 'Z')
                cb += 'a' - 'A';
            if (ca != cb)
                return ca - cb;
        }
        return lenA - lenB;
    }
    const QString sa = QString::fromUtf8(a, lenA).toCaseFolded();
    const QString sb = QString::fromUtf8(b, lenB).toCaseFolded();
    // Both sides are folded already, so a plain comparison of UTF-16 units is enough and no locale
    // plays a part.
    return sa.compare(sb, Qt::CaseSensitive);
}

bool LikeNoCase(const QString &patternIn, const QString &textIn, QChar escape) {
    const QString p = patternIn.toCaseFolded();
    const QString t = textIn.toCaseFolded();
    // Iterative matcher with backtracking to the last "%".
    qsizetype pi = 0, ti = 0, starP = -1, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size()) {
            const QChar c = p.at(pi);
            // The character after the escape must match literally, even "%" or "_"; if it does
            // not, control falls to the backtracking below. An escape at the very end of the
            // pattern has nothing to protect and is treated as an ordinary character.
            if (!escape.isNull() && c == escape && pi + 1 < p.size()) {
                if (p.at(pi + 1) == t.at(ti)) {
                    pi += 2;
                    ++ti;
                    continue;
                }
            } else if (c == QLatin1Char('%')) {
                // Notes where the "%" stands and where the text after it is tried first; to begin
                // with it covers no characters.
                starP = pi++;
                starT = ti;
                continue;
            } else if (c == QLatin1Char('_') || c == t.at(ti)) {
                ++pi;
                ++ti;
                continue;
            }
        }
        if (starP < 0)
            return false;
        // On a mismatch the last "%" takes one more character and matching resumes behind it. For
        // "%ab" on "aab", "a" matches, "b" fails against the second "a", starT becomes 1, and "ab"
        // then matches to the end. Earlier "%" need no retry, as their parts were matched as early
        // as possible.
        pi = starP + 1;
        ti = ++starT;
    }
    // The text is used up, so the rest of the pattern may only be "%": "a%" matches "a", but "a_"
    // does not.
    while (pi < p.size() && p.at(pi) == QLatin1Char('%'))
        ++pi;
    return pi == p.size();
}

bool RegisterUnicodeFunctions(sqlite3 *db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    bool ok = true;
    // "&=" does not short-circuit, so the later registrations are still attempted after one is
    // refused.
    ok &= sqlite3_create_function_v2(db, "lower", 1, flags, nullptr, LowerFunc, nullptr, nullptr,
                                     nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function_v2(db, "upper", 1, flags, nullptr, UpperFunc, nullptr, nullptr,
                                     nullptr) == SQLITE_OK;
    // SQLite carries out the LIKE operator by calling like(), so replacing it changes the
    // operator. The forms with and without ESCAPE differ in argument count and are registered
    // separately.
    ok &= sqlite3_create_function_v2(db, "like", 2, flags, nullptr, LikeFunc, nullptr, nullptr,
                                     nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function_v2(db, "like", 3, flags, nullptr, LikeFunc, nullptr, nullptr,
                                     nullptr) == SQLITE_OK;
    // Indexes on NOCASE columns are ordered by this function, so connections sharing a database
    // file need the same one.
    ok &= sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, NoCaseCollation,
                                      nullptr) == SQLITE_OK;
    ok &= sqlite3_create_function_v2(db, "distinct_texts", 1, SQLITE_UTF8, nullptr, nullptr,
                                     DistinctTextsStep, DistinctTextsFinal,
                                     nullptr) == SQLITE_OK;
    return ok;
}

QList<QByteArray> DistinctTextsOf(const QByteArray &Packed) {
    QList<QByteArray> texts;
    const auto *p = reinterpret_cast<const unsigned char *>(Packed.constData());
    qsizetype at = 0;
    while (at + 4 <= Packed.size()) {
        const quint32 n = quint32(p[at]) | quint32(p[at + 1]) << 8 | quint32(p[at + 2]) << 16 |
                          quint32(p[at + 3]) << 24;
        at += 4;
        // A count that exceeds the remaining bytes ends the reading, and the texts found so far
        // are returned. An empty value gives an empty list.
        if (qsizetype(n) > Packed.size() - at)
            break;
        texts << Packed.mid(at, qsizetype(n));
        at += qsizetype(n);
    }
    return texts;
}

} // namespace Platform
