#pragma once

#include "platform/codepage/codepage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>

class QFile;

namespace Korimo::Loaders {

// The lines of a detail text, walked in order without a list of every line.
// A byte-order mark selects UTF-8 or UTF-16, else the text is Windows-1251; CR LF, LF and a
// lone CR each end a line, and a break at the very end adds no empty line. UTF-16 text is
// turned into UTF-8 on opening, so a line is always bytes of Windows-1251 or UTF-8, in which
// tab, CR, LF, blanks and the apostrophe are the single ASCII bytes.
//
// A file is read through a window that grows only to the longest line, never mapped: the
// lines are counted in a first pass and read in a second. A file that becomes shorter while
// it is read raises Rtl::EInOutError at the point it ends; bytes added after opening are not
// read. A line longer than MaxLineBytes() ends the reading with Rtl::EInOutError before it is
// held: such a file is no text of lines (a file of NUL bytes, say).
class TTextLines {
public:
    // Far above the longest line of any bill.
    static constexpr qsizetype DefaultMaxLineBytes = qsizetype(256) << 20;
    static qsizetype MaxLineBytes();
    // For tests; a value below 1 restores the default.
    static void SetMaxLineBytes(qsizetype bytes);

    TTextLines();
    ~TTextLines();
    TTextLines(const TTextLines &) = delete;
    TTextLines &operator=(const TTextLines &) = delete;

    // The file itself, or entry 0 of the archive when zipAllowed and the extension is ".zip"
    // in any letter case. A file that cannot be read raises Rtl::EFOpenError, a bad archive
    // Platform::EZipError.
    void LoadFromFile(const QString &fileName, bool zipAllowed);
    void LoadFromBytes(const QByteArray &bytes);

    static bool IsZipName(const QString &fileName);

    qsizetype Count() const { return FCount; }
    // Index of the line the next call of Next returns.
    qsizetype Index() const { return FIndex; }
    // The next line's bytes, valid until the next call of Next or Rewind; false after the
    // last line.
    bool Next(QByteArrayView &line);
    void Rewind();

    Platform::TextEncoding Encoding() const { return FEncoding; }
    QString Decode(QByteArrayView bytes) const;
    // The same into Out, in the room it holds when no copy shares it.
    void Decode(QByteArrayView bytes, QString &Out) const { Decode(FEncoding, bytes, Out); }
    static void Decode(Platform::TextEncoding Encoding, QByteArrayView Bytes, QString &Out);

    // Every line, decoded.
    QStringList ToStringList();

private:
    void SetBytes(const QByteArray &bytes);
    void CountFileLines();
    // Appends more of the file to the window, keeping its unread bytes; false at the end.
    bool Fill();
    qint64 ReadSome(char *to, qint64 most);

    std::unique_ptr<QFile> FFile; // the file being read; none when the text is held whole
    QString FFileName;
    qint64 FStart = 0; // where the text begins after a byte-order mark
    qint64 FSize = 0;  // the file's size when it was opened
    qint64 FRead = 0;  // position of the next byte to read from the file
    QByteArray FBuffer;
    qsizetype FBegin = 0; // unread bytes of the window: FBegin .. FEnd
    qsizetype FEnd = 0;
    Platform::TextEncoding FEncoding = Platform::TextEncoding::Windows1251;
    qsizetype FCount = 0;
    qsizetype FIndex = 0;
};

} // namespace Korimo::Loaders
