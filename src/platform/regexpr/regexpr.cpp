#include "platform/regexpr/regexpr.h"

#include <QHash>

#include <deque>
#include <mutex>

namespace Platform {

namespace {

// Compiled expressions by pattern text, shared by every TRegExpr of the process, so that an
// expression built inside a routine called for every line is compiled once. A copy of a compiled
// QRegularExpression shares its compiled and JIT-optimised form and is only read by a match.
class TPatternCache {
public:
    static constexpr qsizetype Capacity = 512;

    // The compiled form of a pattern, translated on first sight; invalid ones are not kept.
    QRegularExpression Find(const QString &expression, QRegularExpression::PatternOptions options,
                            QString (*translate)(const QString &)) {
        const Key key{expression, int(options)};
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            const auto it = FPatterns.constFind(key);
            if (it != FPatterns.constEnd())
                return it.value();
        }
        QRegularExpression re(translate(expression), options);
        if (!re.isValid())
            return re;
        re.optimize();
        const std::lock_guard<std::mutex> lock(FMutex);
        if (FPatterns.contains(key))
            return FPatterns.value(key);
        // The oldest pattern makes room: a bound on memory whatever the patterns built.
        while (FPatterns.size() >= Capacity && !FOrder.empty()) {
            FPatterns.remove(FOrder.front());
            FOrder.pop_front();
        }
        FPatterns.insert(key, re);
        FOrder.push_back(key);
        return re;
    }

    qsizetype Size() {
        const std::lock_guard<std::mutex> lock(FMutex);
        return FPatterns.size();
    }

private:
    using Key = QPair<QString, int>;
    std::mutex FMutex;
    QHash<Key, QRegularExpression> FPatterns;
    std::deque<Key> FOrder;
};

TPatternCache &Cache() {
    static TPatternCache cache;
    return cache;
}

// True when an inline option group turns multi-line mode on somewhere: "(?m)", "(?im:" ...
bool HasMultilineModifier(const QString &p) {
    for (qsizetype i = 0; i + 2 < p.size(); ++i) {
        if (p[i] != QLatin1Char('(') || p[i + 1] != QLatin1Char('?'))
            continue;
        for (qsizetype j = i + 2; j < p.size() && p[j].isLetter(); ++j)
            if (p[j] == QLatin1Char('m'))
                return true;
    }
    return false;
}

// The pattern in the engine's syntax: "$" outside classes and escapes becomes "\z", so that it
// matches only at the very end of the input (the engine's "$" also matches before a final
// line break). Left alone when the pattern asks for multi-line mode itself.
QString Translate(const QString &p) {
    if (!p.contains(QLatin1Char('$')) || HasMultilineModifier(p))
        return p;
    QString out;
    out.reserve(p.size() + 8);
    const qsizetype n = p.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = p[i];
        if (c == QLatin1Char('\\')) {
            if (i + 1 < n && p[i + 1] == QLatin1Char('Q')) { // quoted run up to \E
                const qsizetype end = p.indexOf(QLatin1String("\\E"), i + 2);
                const qsizetype stop = end < 0 ? n : end + 2;
                out += QStringView(p).mid(i, stop - i);
                i = stop;
                continue;
            }
            out += QStringView(p).mid(i, qMin<qsizetype>(2, n - i));
            i += 2;
            continue;
        }
        if (c == QLatin1Char('[')) { // a class: copied up to its closing bracket
            qsizetype j = i + 1;
            if (j < n && p[j] == QLatin1Char('^'))
                ++j;
            if (j < n && p[j] == QLatin1Char(']'))
                ++j;
            while (j < n && p[j] != QLatin1Char(']')) {
                if (p[j] == QLatin1Char('\\'))
                    ++j;
                else if (p[j] == QLatin1Char('[') && j + 1 < n && p[j + 1] == QLatin1Char(':')) {
                    const qsizetype close = p.indexOf(QLatin1String(":]"), j + 2);
                    if (close > 0)
                        j = close + 1;
                }
                ++j;
            }
            const qsizetype stop = qMin(n, j + 1);
            out += QStringView(p).mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('(') && i + 2 < n && p[i + 1] == QLatin1Char('?') &&
            p[i + 2] == QLatin1Char('#')) { // comment group
            const qsizetype close = p.indexOf(QLatin1Char(')'), i + 3);
            const qsizetype stop = close < 0 ? n : close + 1;
            out += QStringView(p).mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('$'))
            out += QLatin1String("\\z");
        else
            out += c;
        ++i;
    }
    return out;
}

// A copy of text with every unpaired surrogate replaced by U+FFFD.
QString WithPairedSurrogates(const QString &text) {
    QString out = text;
    QChar *d = out.data();
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate())
            ++i;
        else if (d[i].isSurrogate())
            d[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

} // namespace

qsizetype TRegExpr::CachedPatternCount() {
    return Cache().Size();
}

qsizetype TRegExpr::CacheCapacity() {
    return TPatternCache::Capacity;
}

void TRegExpr::SetExpression(const QString &expression) {
    if (FCompiled && expression == FExpression)
        return;
    FExpression = expression;
    FCompiled = false;
    FMatched = false;
    FSearched = false;
}

void TRegExpr::SetInputString(const QString &input) {
    FInput = input;
    FSubject = input.isValidUtf16() ? QString() : WithPairedSurrogates(input);
    FMatched = false;
    FSearched = false;
}

void TRegExpr::Compile() {
    if (FCompiled)
        return;
    constexpr auto options = QRegularExpression::DotMatchesEverythingOption;
    QRegularExpression re = Cache().Find(FExpression, options, Translate);
    if (!re.isValid())
        throw ERegExpr(QStringLiteral("TRegExpr: the expression \"%1\" does not compile: %2")
                           .arg(FExpression, re.errorString()));
    FRegex = std::move(re);
    FCompiled = true;
}

bool TRegExpr::Search(qsizetype start) {
    Compile();
    FSearched = true;
    FMatched = false;
    const QString &subject = FSubject.isNull() ? FInput : FSubject;
    if (start > subject.size())
        return false;
    // Never start between the two halves of a surrogate pair.
    if (start > 0 && start < subject.size() && subject[start].isLowSurrogate() &&
        subject[start - 1].isHighSurrogate())
        ++start;
    FMatch = FRegex.match(subject, start, QRegularExpression::NormalMatch,
                          QRegularExpression::DontCheckSubjectStringMatchOption);
    FMatched = FMatch.hasMatch();
    return FMatched;
}

bool TRegExpr::Exec() {
    return Search(0);
}

bool TRegExpr::Exec(const QString &input) {
    SetInputString(input);
    return Search(0);
}

bool TRegExpr::ExecPos(int offset) {
    if (offset < 1)
        throw ERegExpr(QStringLiteral("TRegExpr: ExecPos offset %1 is below 1").arg(offset));
    return Search(qsizetype(offset) - 1);
}

bool TRegExpr::ExecNext() {
    if (!FSearched)
        throw ERegExpr(QStringLiteral("TRegExpr: ExecNext without a preceding Exec"));
    if (!FMatched)
        return false;
    qsizetype next = FMatch.capturedEnd(0);
    if (FMatch.capturedLength(0) == 0)
        ++next;
    return Search(next);
}

bool TRegExpr::Participated(int i) const {
    return FMatched && i >= 0 && i <= MaxSubExpr && i <= FRegex.captureCount() &&
           FMatch.capturedStart(i) >= 0;
}

QString TRegExpr::Match(int i) const {
    if (!Participated(i))
        return QString();
    return FInput.mid(FMatch.capturedStart(i), FMatch.capturedLength(i));
}

int TRegExpr::MatchPos(int i) const {
    return Participated(i) ? int(FMatch.capturedStart(i) + 1) : 0;
}

int TRegExpr::MatchLen(int i) const {
    return Participated(i) ? int(FMatch.capturedLength(i)) : 0;
}

int TRegExpr::SubExprMatchCount() const {
    if (!FMatched)
        return -1;
    for (int i = qMin(MaxSubExpr, FRegex.captureCount()); i > 0; --i)
        if (FMatch.capturedStart(i) >= 0)
            return i;
    return 0;
}

} // namespace Platform
