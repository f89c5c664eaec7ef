/*
 * Turns script text into tokens on demand: next() drops blanks, comments and text switched off by
 * conditional directives, then scan() reads one token at the current position. Sources form a
 * stack, so an include directive met while skipping pushes a file, and reading falls back to the
 * including text when that file runs out. Conditions form a second stack shared by all sources,
 * whose top entry decides whether text counts. Characters are consumed through advance(), which
 * keeps the line and column that here() puts into tokens and errors. Failures are thrown as
 * CompileError with the place where the faulty construct starts.
 */
#include "platform/pascal/lexer.h"

#include "platform/codepage/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Platform::Pascal {

namespace {
// The words must stay in lower case because isReserved() does a plain lookup. scan() does not
// consult this set: a reserved word comes out as Tok::Ident like a name, and telling them apart is
// left to the caller.
const QSet<QString> &reserved() {
    static const QSet<QString> words = {
        "and",         "array",     "as",      "begin",    "case",      "const",
        "constructor", "div",       "do",      "downto",   "else",      "end",
        "except",      "finally",   "for",     "function", "goto",      "if",
        "in",          "is",        "mod",     "nil",      "not",       "of",
        "or",          "procedure", "program", "raise",    "record",    "repeat",
        "set",         "shl",       "shr",     "then",     "to",        "try",
        "type",        "until",     "uses",    "var",      "while",     "with",
        "xor",         "label",     "out",     "unit",     "interface", "implementation",
        "string",      "property",  "class",   "object",   "file",      "packed",
        "inherited"};
    return words;
}
} // namespace

bool Lexer::isReserved(const QString &lower) {
    return reserved().contains(lower);
}

// The main text is file 0. The empty entry in FFiles takes that index, so the first include gets
// number 1 and a position's file number can index files() directly. The defines are copied, so
// $DEFINE and $UNDEF in a script do not change the caller's set.
Lexer::Lexer(const QString &text, const QSet<QString> &defines, const QString &includeFolder)
    : FDefines(defines), FFolder(includeFolder) {
    FFiles << QString();
    Source s;
    s.text = text;
    FStack.push_back(s);
}

// Looks only into the source on top of the stack and gives a null QChar past its end. A token
// therefore cannot begin in an include and go on in the including text.
QChar Lexer::peek(int ahead) const {
    const Source &s = FStack.back();
    int p = s.pos + ahead;
    return p < s.text.size() ? s.text[p] : QChar();
}

// Columns count from 1: with pos 12 and lineStart 10 the column is 3. The offset is set for the
// main text alone, since an index into an include would point at the wrong place there.
SrcPos Lexer::here() const {
    const Source &s = FStack.back();
    SrcPos p;
    p.line = s.line;
    p.column = s.pos - s.lineStart + 1;
    p.offset = s.file == 0 ? s.pos : -1;
    p.file = s.file;
    return p;
}

// Consumes one character, or CR and LF together, so that a Windows line end counts as one line; a
// lone CR or LF counts as one too. At the end of the source it does nothing.
void Lexer::advance() {
    Source &s = FStack.back();
    if (s.pos >= s.text.size())
        return;
    QChar c = s.text[s.pos++];
    if (c == QLatin1Char('\n')) {
        ++s.line;
        s.lineStart = s.pos;
    } else if (c == QLatin1Char('\r')) {
        if (s.pos < s.text.size() && s.text[s.pos] == QLatin1Char('\n'))
            ++s.pos;
        ++s.line;
        s.lineStart = s.pos;
    }
}

// Loops until the current character starts a token in active text or the main text ends. Each
// round looks at the character afresh, because a directive may have pushed another source or
// changed the active state.
void Lexer::skipBlanksAndComments() {
    for (;;) {
        QChar c = peek();
        if (c.isNull()) {
            // An include has run out: its source is dropped and reading goes on right behind the
            // directive that named it. The main text is never popped, so here() still has a source
            // at the end.
            if (FStack.size() > 1) {
                FStack.pop_back();
                continue;
            }
            return;
        }
        if (c.isSpace()) {
            advance();
            continue;
        }
        if (c == QLatin1Char('/') && peek(1) == QLatin1Char('/')) {
            while (!peek().isNull() && peek() != QLatin1Char('\n') && peek() != QLatin1Char('\r'))
                advance();
            continue;
        }
        if (c == QLatin1Char('{') || (c == QLatin1Char('(') && peek(1) == QLatin1Char('*'))) {
            // Kept for the errors, which should name the start of the comment and not the end of
            // the text.
            SrcPos start = here();
            bool brace = c == QLatin1Char('{');
            advance();
            // Passing the star as well as the parenthesis keeps "(*)" from being taken as a closed
            // comment.
            if (!brace)
                advance();
            QString body;
            for (;;) {
                QChar d = peek();
                if (d.isNull())
                    throw CompileError{QStringLiteral("Unterminated comment"), start};
                if (brace && d == QLatin1Char('}')) {
                    advance();
                    break;
                }
                if (!brace && d == QLatin1Char('*') && peek(1) == QLatin1Char(')')) {
                    advance();
                    advance();
                    break;
                }
                body += d;
                advance();
            }
            // The dollar sign must follow the opening directly; "{ $IFDEF X}" is a plain comment.
            // Comments in skipped text come through here too, which is how the $ELSE or $ENDIF
            // that ends the skipping is found.
            if (body.startsWith(QLatin1Char('$')))
                directive(body.mid(1), start);
            continue;
        }
        if (!active()) {
            // Skipped text: strings are passed over whole so quotes cannot open a comment.
            if (c == QLatin1Char('\'')) {
                advance();
                while (!peek().isNull() && peek() != QLatin1Char('\'') &&
                       peek() != QLatin1Char('\n'))
                    advance();
            }
            advance();
            continue;
        }
        return;
    }
}

// Splits the body into a name, its argument and the argument's first word: "IFDEF Debug old" gives
// "ifdef", "Debug old" and "debug". Symbols are compared in lower case, so the defines passed to
// the constructor have to be in lower case to match.
void Lexer::directive(const QString &body, const SrcPos &pos) {
    QString text = body.trimmed();
    int sp = 0;
    while (sp < text.size() && (text[sp].isLetterOrNumber() || text[sp] == QLatin1Char('_')))
        ++sp;
    QString name = text.left(sp).toLower();
    QString arg = text.mid(sp).trimmed();
    QString sym = arg.section(QLatin1Char(' '), 0, 0).toLower();
    // The conditionals come before the active() test below so that pairs nested in skipped text
    // are still counted; otherwise an inner $ENDIF would close the outer condition.
    if (name == QLatin1String("ifdef") || name == QLatin1String("ifndef")) {
        bool parent = active();
        bool cond = FDefines.contains(sym);
        if (name == QLatin1String("ifndef"))
            cond = !cond;
        FConds.push_back({parent && cond, parent, false});
    } else if (name == QLatin1String("else")) {
        if (FConds.empty() || FConds.back().elseSeen)
            throw CompileError{QStringLiteral("$ELSE without $IFDEF"), pos};
        Cond &c = FConds.back();
        c.elseSeen = true;
        // The other branch counts only if the surrounding text does. Inside a skipped block
        // parentActive is false, so both branches stay off whatever the symbol says.
        c.active = c.parentActive && !c.active;
    } else if (name == QLatin1String("endif")) {
        if (FConds.empty())
            throw CompileError{QStringLiteral("$ENDIF without $IFDEF"), pos};
        FConds.pop_back();
    } else if (!active()) {
        // In skipped text the remaining directives have no effect: nothing is defined and no file
        // is read.
        return;
    } else if (name == QLatin1String("define")) {
        FDefines.insert(sym);
    } else if (name == QLatin1String("undef")) {
        FDefines.remove(sym);
    } else if (name == QLatin1String("i") || name == QLatin1String("include")) {
        QString file = arg;
        if (file.size() >= 2 && file.startsWith(QLatin1Char('\'')) &&
            file.endsWith(QLatin1Char('\'')))
            file = file.mid(1, file.size() - 2);
        include(file, pos);
    }
    // Other directives (compiler switches) are accepted and ignored.
}

// Pushes the named file as the new top source, so the next character read is its first. The name
// is resolved against the script's folder, even when the directive stands in an include itself.
void Lexer::include(const QString &name, const SrcPos &pos) {
    if (FFolder.isEmpty())
        throw CompileError{QStringLiteral("Include files are not available for this script"), pos};
    if (name.isEmpty() || QDir::isAbsolutePath(name) || name.contains(QLatin1Char('\\')))
        throw CompileError{
            QStringLiteral("Include file '%1' must lie in the script's folder").arg(name), pos};
    QDir folder(FFolder);
    // Canonical paths have symbolic links and ".." resolved, so the comparison below is between
    // real locations. The path is empty when the file does not exist.
    QString root = QFileInfo(folder.absolutePath()).canonicalFilePath();
    QFileInfo info(folder.absoluteFilePath(name));
    QString path = info.canonicalFilePath();
    if (path.isEmpty() || !info.isFile())
        throw CompileError{QStringLiteral("Include file '%1' not found").arg(name), pos};
    // The slash added to the root keeps a sibling folder out: with root "/a/scripts", the file
    // "/a/scripts2/x.inc" does not match.
    if (root.isEmpty() || !path.startsWith(root + QLatin1Char('/')))
        throw CompileError{
            QStringLiteral("Include file '%1' must lie in the script's folder").arg(name), pos};
    // Allows 16 includes open above the main text. This also ends a file that includes itself.
    if (FStack.size() > 16)
        throw CompileError{QStringLiteral("Include files nested too deeply"), pos};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw CompileError{QStringLiteral("Include file '%1' cannot be read").arg(name), pos};
    Source s;
    s.text = CodePage::DecodeText(f.readAll());
    // The number is taken before the name is appended, so it is the index of that name. A file
    // included twice gets two entries.
    s.file = FFiles.size();
    FFiles << name;
    FStack.push_back(s);
}

Token Lexer::next() {
    skipBlanksAndComments();
    return scan();
}

// Expects skipBlanksAndComments() to have run, so that the current character starts a token or the
// main text is at its end.
Token Lexer::scan() {
    Token t;
    t.pos = here();
    QChar c = peek();
    if (c.isNull()) {
        // Conditions are checked here, at the end of the main text, and not at the end of each
        // include, so a condition may open in one file and close in another.
        if (!FConds.empty())
            throw CompileError{QStringLiteral("Missing $ENDIF"), t.pos};
        t.type = Tok::Eof;
        return t;
    }
    if (c.isLetter() || c == QLatin1Char('_')) {
        QString id;
        while (peek().isLetterOrNumber() || peek() == QLatin1Char('_')) {
            id += peek();
            advance();
        }
        t.type = Tok::Ident;
        t.text = id;
        t.lower = id.toLower();
        return t;
    }
    if (c.isDigit() || (c == QLatin1Char('$') && peek(1).isLetterOrNumber())) {
        QString num;
        if (c == QLatin1Char('$')) {
            advance();
            // Takes letters beyond F as well, so "$1G" is reported as one invalid number instead
            // of splitting into "$1" and "G".
            while (peek().isLetterOrNumber()) {
                num += peek();
                advance();
            }
            bool ok = false;
            // Read as unsigned and then cast, so the full 64 bits can be written:
            // $FFFFFFFFFFFFFFFF becomes -1.
            t.ival = qint64(num.toULongLong(&ok, 16));
            if (!ok)
                throw CompileError{QStringLiteral("Invalid number '$%1'").arg(num), t.pos};
            t.type = Tok::Int;
            return t;
        }
        while (peek().isDigit()) {
            num += peek();
            advance();
        }
        bool isFloat = false;
        // A digit must follow the point; otherwise the range "1..5" would lose its first point to
        // the number.
        if (peek() == QLatin1Char('.') && peek(1).isDigit()) {
            isFloat = true;
            num += QLatin1Char('.');
            advance();
            while (peek().isDigit()) {
                num += peek();
                advance();
            }
        }
        // The letter is an exponent only with a digit behind it, after an optional sign. "3end"
        // thus gives the number 3 and the word "end".
        if ((peek() == QLatin1Char('e') || peek() == QLatin1Char('E')) &&
            (peek(1).isDigit() ||
             ((peek(1) == QLatin1Char('+') || peek(1) == QLatin1Char('-')) && peek(2).isDigit()))) {
            isFloat = true;
            num += QLatin1Char('e');
            advance();
            if (peek() == QLatin1Char('+') || peek() == QLatin1Char('-')) {
                num += peek();
                advance();
            }
            while (peek().isDigit()) {
                num += peek();
                advance();
            }
        }
        bool ok = false;
        if (isFloat) {
            t.type = Tok::Float;
            t.fval = num.toDouble(&ok);
        } else {
            t.type = Tok::Int;
            t.ival = num.toLongLong(&ok);
            // A whole number too large for 64 bits becomes a Float: 9223372036854775808 is one
            // above the highest Int.
            if (!ok) {
                t.type = Tok::Float;
                t.fval = num.toDouble(&ok);
            }
        }
        if (!ok)
            throw CompileError{QStringLiteral("Invalid number '%1'").arg(num), t.pos};
        t.text = num;
        return t;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
        QString s;
        // Quoted parts and character codes that touch form one literal: 'a'#13#10'b' is a single
        // string of four characters. The type is Str even for one character.
        for (;;) {
            if (peek() == QLatin1Char('\'')) {
                advance();
                for (;;) {
                    QChar d = peek();
                    if (d.isNull() || d == QLatin1Char('\n') || d == QLatin1Char('\r'))
                        throw CompileError{QStringLiteral("Unterminated string"), t.pos};
                    advance();
                    if (d == QLatin1Char('\'')) {
                        // Two quotes in a row stand for one quote inside the string: 'It''s' gives
                        // It's.
                        if (peek() == QLatin1Char('\'')) {
                            s += QLatin1Char('\'');
                            advance();
                            continue;
                        }
                        break;
                    }
                    s += d;
                }
            } else if (peek() == QLatin1Char('#')) {
                SrcPos p = here();
                advance();
                QString num;
                int base = 10;
                if (peek() == QLatin1Char('$')) {
                    base = 16;
                    advance();
                }
                while (base == 16 ? peek().isLetterOrNumber() : peek().isDigit()) {
                    num += peek();
                    advance();
                }
                bool ok = false;
                uint code = num.toUInt(&ok, base);
                // A code must fit one UTF-16 unit. A "#" without digits fails the conversion and
                // ends here too.
                if (!ok || code > 0xFFFF)
                    throw CompileError{QStringLiteral("Invalid character code"), p};
                s += QChar(char16_t(code));
            } else {
                break;
            }
        }
        t.type = Tok::Str;
        t.sval = s;
        return t;
    }
    // Tried before the single characters, or ":=" would come out as ":" and "=".
    static const char *twoChar[] = {":=", "<=", ">=", "<>", "..", nullptr};
    for (int i = 0; twoChar[i]; ++i) {
        if (c == QLatin1Char(twoChar[i][0]) && peek(1) == QLatin1Char(twoChar[i][1])) {
            advance();
            advance();
            t.type = Tok::Sym;
            t.text = QString::fromLatin1(twoChar[i]);
            return t;
        }
    }
    if (QStringLiteral("+-*/=<>()[].,;:^@").contains(c)) {
        advance();
        t.type = Tok::Sym;
        t.text = c;
        return t;
    }
    throw CompileError{QStringLiteral("Unexpected character '%1'").arg(c), t.pos};
}

} // namespace Platform::Pascal
