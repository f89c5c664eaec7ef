/*
 * Turns a filter condition into alternatives, each a list of comparisons, and tests cell texts
 * against them. The constructor parses the text once, and Matches then walks the stored lists
 * without changing them. ReadNumber reads both the numbers in the condition and the cell texts
 * compared with them, so both sides follow the same rules. A condition that does not parse keeps
 * no alternatives and so matches nothing.
 */
#include "platform/grid/gridfilter.h"

#include <QVarLengthArray>

#include <charconv>
#include <system_error>
#include <vector>

namespace Platform {

namespace {

enum class Op { Eq, Ne, Gt, Lt, Ge, Le };

// One comparison with the cell on its left; isText tells whether text or number holds the operand.
struct Cmp {
    Op op = Op::Eq;
    bool isText = false;
    QString text;
    long double number = 0;
};

using Conj = std::vector<Cmp>;

// Needs only == and < of T; the other operators are derived from these two.
template <typename T> bool Apply(Op op, const T &a, const T &b) {
    switch (op) {
    case Op::Eq:
        return a == b;
    case Op::Ne:
        return !(a == b);
    case Op::Gt:
        return b < a;
    case Op::Lt:
        return a < b;
    case Op::Ge:
        return !(a < b);
    case Op::Le:
        return !(b < a);
    }
    return false;
}

// Recursive descent over alternatives joined by '^', each made of comparisons joined by '&', which
// binds tighter. ">=5 & <10 ^ 20" gives two alternatives, the first with two comparisons.
// Parentheses may enclose one whole alternative and do not nest.
class Parser {
public:
    explicit Parser(const QString &s) : m_s(s) {}

    // Succeeds only when the whole text is used up. On failure out may already hold the
    // alternatives read so far.
    bool Parse(std::vector<Conj> &out) {
        do {
            Conj c;
            if (!ParseAlt(c))
                return false;
            out.push_back(std::move(c));
            SkipBlanks();
        } while (Eat('^'));
        SkipBlanks();
        return m_pos == m_s.size() && !out.empty();
    }

private:
    void SkipBlanks() {
        while (m_pos < m_s.size() && m_s[m_pos].isSpace())
            ++m_pos;
    }
    bool Eat(QChar ch) {
        SkipBlanks();
        if (m_pos < m_s.size() && m_s[m_pos] == ch) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool ParseAlt(Conj &c) {
        if (Eat('(')) {
            if (!ParseConj(c))
                return false;
            return Eat(')');
        }
        return ParseConj(c);
    }
    bool ParseConj(Conj &c) {
        do {
            Cmp cmp;
            if (!ParseCmp(cmp))
                return false;
            c.push_back(std::move(cmp));
        } while (Eat('&'));
        return true;
    }
    bool ParseCmp(Cmp &cmp) {
        SkipBlanks();
        // Past the end this gives a null character, so the operator tests need no bounds checks of
        // their own.
        auto at = [&](int i) { return m_pos + i < m_s.size() ? m_s[m_pos + i] : QChar(); };
        // Two-character operators are tried first; otherwise "<>" would be taken as "<" with a
        // stray ">" before the operand. Without an operator the comparison stays Eq, so "5" means
        // "=5".
        if (at(0) == '<' && at(1) == '>') {
            cmp.op = Op::Ne;
            m_pos += 2;
        } else if (at(0) == '>' && at(1) == '=') {
            cmp.op = Op::Ge;
            m_pos += 2;
        } else if (at(0) == '<' && at(1) == '=') {
            cmp.op = Op::Le;
            m_pos += 2;
        } else if (at(0) == '>') {
            cmp.op = Op::Gt;
            ++m_pos;
        } else if (at(0) == '<') {
            cmp.op = Op::Lt;
            ++m_pos;
        } else if (at(0) == '=') {
            cmp.op = Op::Eq;
            ++m_pos;
        }
        SkipBlanks();
        if (m_pos < m_s.size() && m_s[m_pos] == '"') {
            // A quote inside the text is written twice.
            ++m_pos;
            // Each round copies up to the next quote. A doubled quote adds one and goes on, so
            // "a""b" yields a"b; a missing closing quote fails the parse.
            for (;;) {
                const qsizetype end = m_s.indexOf('"', m_pos);
                if (end < 0)
                    return false;
                cmp.text += m_s.mid(m_pos, end - m_pos);
                m_pos = end + 1;
                if (m_pos < m_s.size() && m_s[m_pos] == '"') {
                    cmp.text += QLatin1Char('"');
                    ++m_pos;
                    continue;
                }
                break;
            }
            cmp.isText = true;
            return true;
        }
        const qsizetype start = m_pos;
        // Only collects characters that may belong to a number; a run such as "1-2" is refused by
        // ReadNumber.
        while (m_pos < m_s.size() && (m_s[m_pos].isDigit() || m_s[m_pos] == '.' ||
                                      m_s[m_pos] == ',' || m_s[m_pos] == '-' || m_s[m_pos] == '+'))
            ++m_pos;
        return m_pos > start &&
               TGridCondition::ReadNumber(m_s.mid(start, m_pos - start), cmp.number);
    }

    // A reference, so the condition text must outlive the parser.
    const QString &m_s;
    qsizetype m_pos = 0;
};

} // namespace

struct TGridCondition::Impl {
    std::vector<Conj> alts;
    bool valid = false;
};

TGridCondition::TGridCondition(const QString &condition) : d(std::make_unique<Impl>()) {
    Parser p(condition);
    d->valid = p.Parse(d->alts);
    // Drops what was read before the error, so "1 ^ x" does not go on matching as "1".
    if (!d->valid)
        d->alts.clear();
}

TGridCondition::~TGridCondition() = default;

bool TGridCondition::IsValid() const {
    return d->valid;
}

namespace {

// A plain decimal ("-12", "3.50" once blanks are dropped and "," is "."), read straight from
// its digits: the nearest double, as toDouble gives it. False for any other text.
bool ReadPlainDecimal(QStringView text, long double &value) {
    // Blanks are not counted against these 64 characters; a longer number is left to the general
    // reading in ReadNumber.
    char buf[64];
    int n = 0, digits = 0, point = -1;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == ' ' || u == 0x00A0 || (u < 0x80 ? (u >= 9 && u <= 13) : ch.isSpace()))
            continue;
        if (n == int(sizeof buf))
            return false;
        if (u >= '0' && u <= '9') {
            ++digits;
        } else if (u == ',' || u == '.') {
            // The count restarts at the separator, so digits are required on both sides of it:
            // ".5" and "5." are not plain decimals here.
            if (point >= 0 || digits == 0)
                return false;
            point = n;
            digits = 0;
        } else if (u != '-' || n != 0) {
            return false;
        }
        buf[n++] = u == ',' ? '.' : char(u);
    }
    if (digits == 0)
        return false;
    double v = 0;
    const auto r = std::from_chars(buf, buf + n, v);
    // The number must use the whole buffer and fit a double.
    if (r.ec != std::errc() || r.ptr != buf + n)
        return false;
    value = v;
    return true;
}

} // namespace

// Blanks are dropped wherever they stand and a comma becomes a point: "1 234,50" reads as 1234.5,
// while "1.234,50" ends up with two points and fails. The slower second reading takes forms such
// as "1e5". The value is written only on success.
bool TGridCondition::ReadNumber(QStringView text, long double &value) {
    if (ReadPlainDecimal(text, value))
        return true;
    // A short text is read on the stack: a sort reads a whole column of texts this way.
    QVarLengthArray<QChar, 64> t;
    t.reserve(text.size());
    for (QChar ch : text) {
        if (ch.isSpace() || ch == QChar(0x00A0))
            continue;
        t.append(ch == ',' ? QChar('.') : ch);
    }
    if (t.isEmpty())
        return false;
    // A letter starts no number but "inf" and "nan": a text column fails here at once.
    const QChar head = t.front();
    if (head.isLetter() && head != u'i' && head != u'I' && head != u'n' && head != u'N')
        return false;
    bool ok = false;
    const double v = QStringView(t.data(), t.size()).toDouble(&ok);
    if (!ok)
        return false;
    value = v;
    return true;
}

// True as soon as one alternative has all its comparisons met. Letter case matters only for quoted
// operands.
bool TGridCondition::Matches(const QString &cellText, bool caseSensitive) const {
    for (const Conj &conj : d->alts) {
        bool all = true;
        for (const Cmp &c : conj) {
            bool ok;
            if (c.isText) {
                const int r = QString::compare(
                    cellText, c.text, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
                // The sign of the text comparison is tested against 0: for cell "b" and >"a" it is
                // positive, so Gt holds.
                ok = Apply(c.op, r, 0);
            } else {
                long double v = 0;
                // A blank cell counts as 0: it passes "<5" and "=0" but fails ">0".
                if (cellText.trimmed().isEmpty())
                    v = 0;
                else if (!ReadNumber(cellText, v)) {
                    // A cell that is no number fails the alternative whatever the operator, so
                    // "abc" does not pass "<>5"; a later alternative may still match.
                    all = false;
                    break;
                }
                ok = Apply(c.op, v, c.number);
            }
            if (!ok) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    return false;
}

} // namespace Platform
