#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace Platform::Pascal {

struct SrcPos {
    int line = 0;
    int column = 0;
    int offset = -1; // in the main text; -1 inside an include
    int file = 0;    // 0 the main text, else an include's number
};

struct CompileError {
    QString text;
    SrcPos pos;
};

enum class Tok : quint8 { Eof, Ident, Int, Float, Str, Sym };

struct Token {
    Tok type = Tok::Eof;
    QString text;  // identifier as written, symbol text
    QString lower; // identifier in lower case
    qint64 ival = 0;
    double fval = 0;
    QString sval; // string literal value
    SrcPos pos;
};

// Case-insensitive tokens of the dialect with comments and the conditional directives
// handled; {$I file} reads a file of the script's own folder. Errors raise CompileError.
class Lexer {
public:
    Lexer(const QString &text, const QSet<QString> &defines, const QString &includeFolder);
    Token next();
    const QStringList &files() const { return FFiles; }
    static bool isReserved(const QString &lower);

private:
    struct Source {
        QString text;
        int pos = 0;
        int line = 1;
        int lineStart = 0;
        int file = 0;
    };
    struct Cond {
        bool active;
        bool parentActive;
        bool elseSeen;
    };
    bool active() const { return FConds.empty() || FConds.back().active; }
    QChar peek(int ahead = 0) const;
    SrcPos here() const;
    void advance();
    void skipBlanksAndComments();
    void directive(const QString &body, const SrcPos &pos);
    void include(const QString &name, const SrcPos &pos);
    Token scan();

    std::vector<Source> FStack;
    std::vector<Cond> FConds;
    QSet<QString> FDefines;
    QString FFolder;
    QStringList FFiles;
};

} // namespace Platform::Pascal
