#include "import/simpleexpr.h"

#include "platform/rtl/exception.h"

#include <algorithm>
#include <limits>

namespace Korimo::Loaders {

namespace {

constexpr int Unbounded = std::numeric_limits<int>::max();

[[noreturn]] void Unsupported(const QString &expression, qsizetype at) {
    throw Rtl::Exception(QStringLiteral("Выражение \"%1\" не из простых символов (позиция %2)")
                             .arg(expression)
                             .arg(at + 1));
}

bool IsAsciiLetterOrDigit(QChar c) {
    return c.unicode() < 128 && c.isLetterOrNumber();
}

} // namespace

TSimpleExpr::TSimpleExpr(const QString &expression) : FExpression(expression) {
    const QString &e = expression;
    const qsizetype n = e.size();
    FGroups.push_back(Group{});
    bool inGroup = false;
    qsizetype i = 0;
    // An escape "\x" (i at the "x") added to an item's characters.
    const auto escape = [&](Item &item, qsizetype at) {
        const QChar c = e[at];
        if (c == QLatin1Char('d')) {
            for (char16_t d = u'0'; d <= u'9'; ++d)
                item.ascii[d] = true;
        } else if (c == QLatin1Char('s')) {
            for (char16_t w : {u' ', u'\t', u'\n', u'\v', u'\f', u'\r'})
                item.ascii[w] = true;
        } else if (c == QLatin1Char('t')) {
            item.ascii[u'\t'] = true;
        } else if (!IsAsciiLetterOrDigit(c) && c.unicode() < 128) {
            item.ascii[c.unicode()] = true;
        } else {
            Unsupported(e, at);
        }
    };
    while (i < n) {
        const QChar c = e[i];
        Item item;
        if (c == QLatin1Char('^') || c == QLatin1Char('$')) {
            item.kind = c == QLatin1Char('^') ? Item::Start : Item::End;
            FItems.push_back(item);
            ++i;
            continue;
        }
        if (c == QLatin1Char('(')) {
            if (inGroup || (i + 1 < n && e[i + 1] == QLatin1Char('?')))
                Unsupported(e, i);
            inGroup = true;
            FGroups.push_back(Group{int(FItems.size()), -1});
            ++i;
            continue;
        }
        if (c == QLatin1Char(')')) {
            if (!inGroup || FGroups.back().first == int(FItems.size()))
                Unsupported(e, i);
            inGroup = false;
            FGroups.back().last = int(FItems.size()) - 1;
            ++i;
            continue;
        }
        if (c == QLatin1Char('[')) {
            ++i;
            if (i < n && e[i] == QLatin1Char('^'))
                Unsupported(e, i);
            bool closed = false;
            for (bool first = true; i < n; first = false) {
                const QChar k = e[i];
                if (k == QLatin1Char(']') && !first) {
                    closed = true;
                    ++i;
                    break;
                }
                if (k == QLatin1Char('\\') && i + 1 < n) {
                    escape(item, i + 1);
                    i += 2;
                    continue;
                }
                // A range or a POSIX class is beyond this form.
                if ((k == QLatin1Char('-') && !first && i + 1 < n &&
                     e[i + 1] != QLatin1Char(']')) ||
                    k == QLatin1Char('[') || k.unicode() >= 128)
                    Unsupported(e, i);
                item.ascii[k.unicode()] = true;
                ++i;
            }
            if (!closed)
                Unsupported(e, i);
        } else if (c == QLatin1Char('.')) {
            for (bool &b : item.ascii)
                b = true;
            item.other = true;
            ++i;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 >= n)
                Unsupported(e, i);
            escape(item, i + 1);
            i += 2;
        } else if (c == QLatin1Char('|') || c == QLatin1Char('*') || c == QLatin1Char('+') ||
                   c == QLatin1Char('?') || c == QLatin1Char('{') || c == QLatin1Char(']') ||
                   c.unicode() >= 128) {
            Unsupported(e, i);
        } else {
            item.ascii[c.unicode()] = true;
            ++i;
        }
        // The repeat of the item.
        if (i < n) {
            const QChar q = e[i];
            if (q == QLatin1Char('*') || q == QLatin1Char('+') || q == QLatin1Char('?')) {
                item.min = q == QLatin1Char('+') ? 1 : 0;
                item.max = q == QLatin1Char('?') ? 1 : Unbounded;
                ++i;
            } else if (q == QLatin1Char('{')) {
                const qsizetype close = e.indexOf(QLatin1Char('}'), i);
                if (close < 0)
                    Unsupported(e, i);
                const QString body = e.mid(i + 1, close - i - 1);
                const qsizetype comma = body.indexOf(QLatin1Char(','));
                bool ok1 = false, ok2 = true;
                item.min = (comma < 0 ? body : body.left(comma)).toInt(&ok1);
                item.max = comma < 0                  ? item.min
                           : comma == body.size() - 1 ? Unbounded
                                                      : body.mid(comma + 1).toInt(&ok2);
                if (!ok1 || !ok2 || item.min < 0 || item.max < item.min)
                    Unsupported(e, i);
                i = close + 1;
            }
            if (i < n && (item.min != 1 || item.max != 1 || e[i - 1] == QLatin1Char('?'))) {
                if (e[i] == QLatin1Char('?')) {
                    item.lazy = true;
                    ++i;
                } else if (e[i] == QLatin1Char('+')) {
                    Unsupported(e, i);
                }
            }
        }
        FItems.push_back(item);
    }
    if (inGroup)
        Unsupported(e, n);
    FGroups[0].last = int(FItems.size()) - 1;
    FAt.assign(FItems.size() + 1, 0);
}

bool TSimpleExpr::NeedsEngine(QStringView text) {
    if (text.size() > MaxOwnLength)
        return true;
    for (const QChar c : text)
        if (c.isSurrogate())
            return true;
    return false;
}

bool TSimpleExpr::CanStart(int k, qsizetype p) const {
    if (k == int(FItems.size()))
        return true;
    const Item &item = FItems[size_t(k)];
    if (item.kind == Item::Start)
        return p == 0;
    if (item.kind == Item::End)
        return p == FText.size();
    return item.min == 0 || (p < FText.size() && item.Has(FText[p].unicode()));
}

bool TSimpleExpr::MatchFrom(int k, qsizetype p) {
    const qsizetype n = FText.size();
    if (k == int(FItems.size())) {
        FEnd = p;
        return true;
    }
    quint32 &failed = FFailed[size_t(k) * size_t(FStride) + size_t(p)];
    if (failed == FSearch)
        return false;
    const Item &item = FItems[size_t(k)];
    FAt[size_t(k)] = p;
    if (item.kind == Item::Start) {
        if (p == 0 && MatchFrom(k + 1, p))
            return true;
    } else if (item.kind == Item::End) {
        // "$" only at the very end, as the engine has it.
        if (p == n && MatchFrom(k + 1, p))
            return true;
    } else {
        const QChar *s = FText.data();
        qsizetype run = 0;
        // A lazy repeat takes its characters one at a time, as it tries each length.
        const qsizetype first = item.lazy ? item.min : item.max;
        while (run < first && p + run < n && item.Has(s[p + run].unicode()))
            ++run;
        if (run >= item.min) {
            if (item.lazy) {
                for (qsizetype c = item.min;; ++c) {
                    if (CanStart(k + 1, p + c) && MatchFrom(k + 1, p + c)) {
                        FAt[size_t(k)] = p;
                        return true;
                    }
                    if (c >= item.max || p + c >= n || !item.Has(s[p + c].unicode()))
                        break;
                }
            } else {
                for (qsizetype c = run; c >= item.min; --c)
                    if (CanStart(k + 1, p + c) && MatchFrom(k + 1, p + c)) {
                        FAt[size_t(k)] = p;
                        return true;
                    }
            }
        }
    }
    failed = FSearch;
    return false;
}

bool TSimpleExpr::Exec(const QString &text) {
    FInput = text;
    FByEngine = NeedsEngine(text);
    if (!FByEngine)
        return OwnExec(FInput);
    FMatched = false;
    FText = QStringView();
    if (FEngine.Expression().isEmpty())
        FEngine.SetExpression(FExpression);
    FEngineGroups.clear();
    if (!FEngine.Exec(text))
        return false;
    for (int g = 0; g < int(FGroups.size()); ++g)
        FEngineGroups << FEngine.Match(g);
    return true;
}

bool TSimpleExpr::OwnExec(QStringView text) {
    FText = text;
    const qsizetype n = text.size();
    if (n + 1 > FStride) {
        FStride = std::max<qsizetype>(n + 1, 2 * FStride);
        FFailed.assign(FItems.size() * size_t(FStride), 0);
        FSearch = 0;
    }
    if (++FSearch == 0) { // after 2^32 searches the old marks could be taken for new ones
        std::fill(FFailed.begin(), FFailed.end(), 0);
        FSearch = 1;
    }
    FMatched = false;
    const bool anchored = !FItems.empty() && FItems.front().kind == Item::Start;
    for (qsizetype start = 0; start <= n && !FMatched; ++start) {
        FMatched = MatchFrom(0, start);
        if (anchored)
            break;
    }
    if (FMatched)
        FAt[FItems.size()] = FEnd;
    return FMatched;
}

QString TSimpleExpr::Match(int i) const {
    return View(i).toString();
}

QStringView TSimpleExpr::View(int i) const {
    if (FByEngine)
        return i >= 0 && i < FEngineGroups.size() ? QStringView(FEngineGroups[i]) : QStringView();
    if (!FMatched || i < 0 || i >= int(FGroups.size()))
        return {};
    const Group &g = FGroups[size_t(i)];
    const qsizetype from = FAt[size_t(g.first)];
    const qsizetype to = FAt[size_t(g.last) + 1];
    return FText.mid(from, to - from);
}

} // namespace Korimo::Loaders
