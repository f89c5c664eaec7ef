/*
 * Holds a list of texts for scripts and registers it with the engine as the class TStringList. The
 * shared state is FList and FSorted: while FSorted is set, Add finds its place by binary search,
 * and the bulk setters refill FList and then call Sort to restore the order. Plain text and
 * delimited text each have a writer and a parser over that list, and name=value access works on
 * the first equals sign of an item. Script calls arrive through the lambdas of RegisterStringList,
 * which unpack the arguments and check the engine's limits around the list's own methods.
 */
#include "platform/pascal/stringlist.h"

#include "platform/pascal/internal.h"

#include "platform/codepage/codepage.h"
#include "platform/rtl/exception.h"

#include <QFile>

#include <algorithm>

namespace Platform::Pascal {

namespace {
// Sorting, duplicate checks and lookups share this comparison, so "Name" and "NAME" are one text.
// The binary search in Add depends on Sort using the same order.
int compareText(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive);
}

// The class name passed on is the one the script sees for the exception.
[[noreturn]] void listError(const QString &msg) {
    ThrowRun(msg, QStringLiteral("EStringListError"));
}
} // namespace

// Valid indexes run from 0 to size - 1, so an empty list rejects every index. Methods call this
// before touching FList, because Qt's own indexing does not raise a script error.
void TStringList::Check(int index) const {
    if (index < 0 || index >= FList.size())
        listError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// An unsorted list appends and returns the last index. A sorted one returns the place the text
// belongs to, or the index of the equal text already there, in which case nothing is added.
int TStringList::Add(const QString &s) {
    if (!FSorted) {
        FList.append(s);
        return int(FList.size()) - 1;
    }
    auto it =
        std::lower_bound(FList.begin(), FList.end(), s,
                         [](const QString &a, const QString &b) { return compareText(a, b) < 0; });
    int at = int(it - FList.begin());
    // lower_bound gives the first item not less than s, so one comparison is enough to detect a
    // duplicate. With "a" and "c" held, adding "C" returns 1 and keeps "c" as it was spelled.
    if (it != FList.end() && compareText(*it, s) == 0)
        return at;
    FList.insert(at, s);
    return at;
}

void TStringList::Delete(int index) {
    Check(index);
    FList.removeAt(index);
}

// A caller-chosen position could break the order Add searches by, so sorted lists refuse it.
void TStringList::Insert(int index, const QString &s) {
    if (FSorted)
        listError(QStringLiteral("Operation not allowed on sorted list"));
    // Check is not used here because index == size is valid and appends.
    if (index < 0 || index > FList.size())
        listError(QStringLiteral("List index out of bounds (%1)").arg(index));
    FList.insert(index, s);
}

// Scans from the front, sorted or not, and returns the first match or -1.
int TStringList::IndexOf(const QString &s) const {
    for (int i = 0; i < FList.size(); ++i)
        if (compareText(FList[i], s) == 0)
            return i;
    return -1;
}

QString TStringList::Strings(int index) const {
    Check(index);
    return FList[index];
}

// Refused on a sorted list for the same reason as Insert; this test comes before the index test,
// so it decides which error is raised.
void TStringList::SetStrings(int index, const QString &s) {
    if (FSorted)
        listError(QStringLiteral("Operation not allowed on sorted list"));
    Check(index);
    FList[index] = s;
}

QString TStringList::Text() const {
    QString r;
    for (const QString &s : FList) {
        r += s;
        r += QLatin1String("\r\n");
    }
    return r;
}

// Replaces the whole list. CR LF, a lone CR and a lone LF each end a line, so "a\r\n\nb" gives
// "a", "" and "b".
void TStringList::SetText(const QString &text) {
    FList.clear();
    int start = 0;
    int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            FList.append(text.mid(start, i - start));
            // Skips the LF of a CR LF pair, which would otherwise add an empty line.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // Only a last line without a line end is left here. "a\r\n" gives one item, so what Text
    // writes is read back without an extra empty line.
    if (start < n)
        FList.append(text.mid(start));
    if (FSorted)
        Sort();
}

// Items are quoted only when the parser could not otherwise read them back whole: when they hold a
// blank, a control character, the delimiter or the quote itself.
QString TStringList::Delimited(QChar delimiter) const {
    // A single empty item is written as two quotes, since an empty result already stands for an
    // empty list.
    if (FList.size() == 1 && FList[0].isEmpty())
        return QString(QuoteChar) + QuoteChar;
    QStringList parts;
    for (const QString &s : FList) {
        bool quote = false;
        for (QChar c : s)
            if (c.unicode() <= ' ' || c == delimiter || c == QuoteChar) {
                quote = true;
                break;
            }
        if (quote) {
            QString q = s;
            // Inner quotes are doubled before the outer ones are added: a"b becomes "a""b".
            q.replace(QuoteChar, QString(QuoteChar) + QuoteChar);
            parts << QString(QuoteChar) + q + QuoteChar;
        } else {
            parts << s;
        }
    }
    return parts.join(delimiter);
}

// Parses what Delimited writes. With a comma as delimiter, a b,"c ""d""", gives a, b, c "d" and a
// last empty item; with strict set, the blank no longer splits and the first item is "a b".
void TStringList::SetDelimited(const QString &text, QChar delimiter, bool strict) {
    FList.clear();
    int i = 0, n = int(text.size());
    // Blanks end an item too, unless the delimiter alone does (strict).
    auto blank = [&](int k) {
        return !strict && k < n && text[k].unicode() <= ' ' && text[k] != delimiter;
    };
    // Callers must have checked k < n, unlike with blank, which tests it itself.
    auto inItem = [&](int k) {
        return text[k] != delimiter && (strict || text[k].unicode() > ' ');
    };
    while (blank(i))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == QuoteChar) {
            ++i;
            while (i < n) {
                if (text[i] == QuoteChar) {
                    // A doubled quote inside quotes stands for one quote character; a single one
                    // closes the quoted part. If the text ends first, what was gathered becomes
                    // the item.
                    if (i + 1 < n && text[i + 1] == QuoteChar) {
                        item += QuoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Text directly after the closing quote still belongs to the item, so "a"b reads as
            // ab.
            while (i < n && inItem(i))
                item += text[i++];
        } else {
            while (i < n && inItem(i))
                item += text[i++];
        }
        FList.append(item);
        while (blank(i))
            ++i;
        if (i < n && text[i] == delimiter) {
            ++i;
            while (blank(i))
                ++i;
            // A delimiter at the very end announces one more item, which the loop would not reach:
            // "a," gives "a" and "".
            if (i >= n)
                FList.append(QString());
        }
    }
    if (FSorted)
        Sort();
}

QString TStringList::CommaText() const {
    return Delimited(QLatin1Char(','));
}
// Leaves strict at false, so blanks split comma text whatever StrictDelimiter says.
void TStringList::SetCommaText(const QString &text) {
    SetDelimited(text, QLatin1Char(','));
}
QString TStringList::DelimitedText() const {
    return Delimited(Delimiter);
}
void TStringList::SetDelimitedText(const QString &text) {
    SetDelimited(text, Delimiter, StrictDelimiter);
}

// An item without an equals sign has no name and gives an empty string, not an error.
QString TStringList::Names(int index) const {
    Check(index);
    int eq = FList[index].indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : FList[index].left(eq);
}

// Items without an equals sign are passed over, so a plain "abc" does not match the name abc. The
// first match wins.
int TStringList::IndexOfName(const QString &name) const {
    for (int i = 0; i < FList.size(); ++i) {
        int eq = FList[i].indexOf(QLatin1Char('='));
        if (eq >= 0 && compareText(FList[i].left(eq), name) == 0)
            return i;
    }
    return -1;
}

// Everything after the first equals sign is the value: "a=b=c" gives "b=c" for a. IndexOfName has
// already made sure the sign is there.
QString TStringList::Values(const QString &name) const {
    int i = IndexOfName(name);
    return i < 0 ? QString() : FList[i].mid(FList[i].indexOf(QLatin1Char('=')) + 1);
}

// Setting an empty value removes the first item of that name, or does nothing if there is none.
void TStringList::SetValues(const QString &name, const QString &value) {
    int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            FList.removeAt(i);
        return;
    }
    // A new pair goes through Add so that a sorted list puts it in its place.
    if (i < 0)
        Add(name + QLatin1Char('=') + value);
    else
        FList[i] = name + QLatin1Char('=') + value;
}

// Being stable, the sort keeps equal texts in their earlier order, and unique then keeps the first
// of each run: "b", "A", "a" becomes "A", "b". Equal texts must be adjacent for unique, so the
// sort has to come first.
void TStringList::Sort() {
    std::stable_sort(FList.begin(), FList.end(),
                     [](const QString &a, const QString &b) { return compareText(a, b) < 0; });
    FList.erase(
        std::unique(FList.begin(), FList.end(),
                    [](const QString &a, const QString &b) { return compareText(a, b) == 0; }),
        FList.end());
}

// Only the change from unsorted to sorted reorders the list and drops duplicates. Switching off
// keeps the current order.
void TStringList::SetSorted(bool sorted) {
    if (sorted && !FSorted) {
        FSorted = true;
        Sort();
    }
    FSorted = sorted;
}

// A failed open raises before SetText runs, so the list keeps its old content.
void TStringList::LoadFromFile(const QString &fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        ThrowRun(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()),
                 QStringLiteral("EFOpenError"));
    // The file is opened without text translation, so SetText sees the line ends as they were
    // stored.
    SetText(CodePage::DecodeText(f.readAll()));
}

// ---- the script class

void RegisterStringList(EngineData &eng) {
    HostClass &c = eng.self->registerClass(QStringLiteral("TStringList"));
    // TStrings is a second name for the same type, so script variables declared with either name
    // take the same objects.
    eng.addType(QStringLiteral("TStrings"), c.type());
    eng.stringList = &c;
    const HostClass *cls = &c;
    auto L = [](CallArgs &a) { return a.selfAs<TStringList>(); };
    EngineData *ep = &eng;
    // Counts 64 bytes for each item, whatever its length: a maxMemory of 6400 lets 100 items pass
    // and stops at 101. It throws ScriptFatal, not the RunError that list errors use.
    auto limit = [ep](TStringList *l) {
        if (qint64(l->Count()) * 64 > ep->maxMemory)
            throw ScriptFatal{QStringLiteral("Out of script memory (string list too long)")};
    };
    c.constructor(QStringLiteral("constructor Create;"),
                  [cls](CallArgs &) { return OwnObject(cls, std::make_shared<TStringList>()); });
    c.method(QStringLiteral("function Add(const S: string): Integer;"), [=](CallArgs &a) {
        // Tested before the list grows, on the items already held. The setters that replace the
        // whole list test afterwards, when the new count is known.
        limit(L(a));
        return Value::Int(L(a)->Add(a.str(0)));
    });
    c.method(QStringLiteral("procedure Append(const S: string);"), [=](CallArgs &a) {
        limit(L(a));
        L(a)->Add(a.str(0));
        return Value();
    });
    c.method(QStringLiteral("procedure Clear;"), [=](CallArgs &a) {
        L(a)->Clear();
        return Value();
    });
    c.method(QStringLiteral("procedure Delete(Index: Integer);"), [=](CallArgs &a) {
        L(a)->Delete(int(a.integer(0)));
        return Value();
    });
    c.method(QStringLiteral("procedure Insert(Index: Integer; const S: string);"),
             [=](CallArgs &a) {
                 limit(L(a));
                 L(a)->Insert(int(a.integer(0)), a.str(1));
                 return Value();
             });
    c.method(QStringLiteral("function IndexOf(const S: string): Integer;"),
             [=](CallArgs &a) { return Value::Int(L(a)->IndexOf(a.str(0))); });
    c.property(QStringLiteral("property Count: Integer;"),
               [=](CallArgs &a) { return Value::Int(L(a)->Count()); });
    c.property(
        QStringLiteral("property Strings[Index: Integer]: string; default;"),
        [=](CallArgs &a) { return Value::Str(L(a)->Strings(int(a.integer(0)))); },
        [=](CallArgs &a) {
            L(a)->SetStrings(int(a.integer(0)), a.str(1));
            return Value();
        });
    c.property(
        QStringLiteral("property Text: string;"),
        [=](CallArgs &a) { return Value::Str(L(a)->Text()); },
        [=](CallArgs &a) {
            // The length is checked before SetText splits the string into items.
            ep->checkStringLength(a.str(0).size());
            L(a)->SetText(a.str(0));
            limit(L(a));
            return Value();
        });
    c.property(
        QStringLiteral("property CommaText: string;"),
        [=](CallArgs &a) { return Value::Str(L(a)->CommaText()); },
        [=](CallArgs &a) {
            L(a)->SetCommaText(a.str(0));
            limit(L(a));
            return Value();
        });
    c.property(
        QStringLiteral("property Delimiter: Char;"),
        [=](CallArgs &a) { return Value::Char(L(a)->Delimiter); },
        [=](CallArgs &a) {
            L(a)->Delimiter = a[0].asChar();
            return Value();
        });
    c.property(
        QStringLiteral("property DelimitedText: string;"),
        [=](CallArgs &a) { return Value::Str(L(a)->DelimitedText()); },
        [=](CallArgs &a) {
            L(a)->SetDelimitedText(a.str(0));
            limit(L(a));
            return Value();
        });
    c.property(QStringLiteral("property Names[Index: Integer]: string;"),
               [=](CallArgs &a) { return Value::Str(L(a)->Names(int(a.integer(0)))); });
    c.property(
        QStringLiteral("property Values[const Name: string]: string;"),
        [=](CallArgs &a) { return Value::Str(L(a)->Values(a.str(0))); },
        [=](CallArgs &a) {
            L(a)->SetValues(a.str(0), a.str(1));
            return Value();
        });
    c.property(
        QStringLiteral("property StrictDelimiter: Boolean;"),
        [=](CallArgs &a) { return Value::Bool(L(a)->StrictDelimiter); },
        [=](CallArgs &a) {
            L(a)->StrictDelimiter = a.boolean(0);
            return Value();
        });
    c.property(
        QStringLiteral("property Sorted: Boolean;"),
        [=](CallArgs &a) { return Value::Bool(L(a)->Sorted()); },
        [=](CallArgs &a) {
            L(a)->SetSorted(a.boolean(0));
            return Value();
        });
    c.method(QStringLiteral("procedure LoadFromFile(const FileName: string);"), [=](CallArgs &a) {
        // The engine must agree to the path before the file is opened, so this call has to stay
        // first.
        a.engine().checkFileReading(a.str(0));
        L(a)->LoadFromFile(a.str(0));
        limit(L(a));
        return Value();
    });
}

} // namespace Platform::Pascal
