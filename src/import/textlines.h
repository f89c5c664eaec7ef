#pragma once

#include "platform/codepage/codepage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>

namespace Korimo::Loaders {

// A line's bytes in Windows-1251 or UTF-8 decoded into Out, which keeps its room from one
// line to the next.
void DecodeLine(QByteArrayView bytes, Platform::TextEncoding encoding, QString &Out);

// UTF-16 bytes turned into UTF-8 piece by piece, to the same bytes as
// CodePage::Decode(whole, encoding).toUtf8(): a byte or a high surrogate that ends a piece
// waits for the next one.
class TUtf16ToUtf8 {
public:
    explicit TUtf16ToUtf8(bool bigEndian) : FBigEndian(bigEndian) {}
    // Appends the UTF-8 of the bytes to Out.
    void Put(QByteArrayView bytes, QByteArray &Out);
    // Appends what waits (an odd last byte becomes U+FFFD) and starts afresh.
    void Finish(QByteArray &Out);

private:
    bool FBigEndian;
    int FOdd = -1;      // a byte that waits for its pair, or -1
    char16_t FHigh = 0; // a high surrogate that waits for its low one, or 0
    QString FUnits;     // room reused from piece to piece
};

// The lines of a detail text, walked in order without a list of every line.
// A byte-order mark selects UTF-8 or UTF-16, else the text is Windows-1251; CR LF, LF and a
// lone CR each end a line, and a break at the very end adds no empty line. UTF-16 text is
// turned into UTF-8 as it is read, so a line is always bytes of Windows-1251 or UTF-8, in which
// tab, CR, LF, blanks and the apostrophe are the single ASCII bytes.
//
// A file is read through a window that grows only to the longest line, never mapped: the
// lines are counted in a first pass and read in a second. A file that becomes shorter while
// it is read raises Rtl::EInOutError at the point it ends; bytes added after opening are not
// read. A line longer than MaxLineBytes() ends the reading with Rtl::EInOutError before it is
// held: such a file is no text of lines (a file of NUL bytes, say). An archive's entry is read
// the same way, inflated piece by piece; one that inflates to more than MaxEntryBytes() is
// counted up to that point and ends the reading there with Rtl::EInOutError.
class TTextLines {
public:
    // Far above the longest line of any bill.
    static constexpr qsizetype DefaultMaxLineBytes = qsizetype(256) << 20;
    static qsizetype MaxLineBytes();
    // For tests; a value below 1 restores the default.
    static void SetMaxLineBytes(qsizetype bytes);
    // What an archive's entry may inflate to.
    static constexpr qint64 DefaultMaxEntryBytes = qint64(2) << 30;
    static qint64 MaxEntryBytes();
    // For tests; a value below 1 restores the default.
    static void SetMaxEntryBytes(qint64 bytes);

    TTextLines();
    ~TTextLines();
    TTextLines(const TTextLines &) = delete;
    TTextLines &operator=(const TTextLines &) = delete;

    // The file itself, or entry 0 of the archive when zipAllowed and the extension is ".zip"
    // in any letter case. A file that cannot be read raises Rtl::EFOpenError, a bad archive
    // Platform::EZipError (also while it is read).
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
    // The same written into Out (DecodeLine).
    void Decode(QByteArrayView bytes, QString &Out) const;

    // Every line, decoded.
    QStringList ToStringList();

    // The bytes a text is read from, in order from the start again at every Restart.
    class TSource {
    public:
        virtual ~TSource() = default;
        virtual void Restart() = 0;
        // Up to most bytes; fewer only at the end, 0 there.
        virtual qint64 Read(char *to, qint64 most) = 0;
        // Called when the lines want more where the source ends; raises when the text was cut.
        virtual void AtEnd() {}
        // About how many bytes it holds, for the first size of the window; -1 when unknown.
        virtual qint64 SizeHint() const { return -1; }
    };

private:
    void SetBytes(const QByteArray &bytes);
    void Open(std::unique_ptr<TSource> source);
    void CountSourceLines();
    // Appends more of the source to the window, keeping its unread bytes; false at the end.
    bool Fill();

    std::unique_ptr<TSource> FSource; // the file being read; none when the text is held whole
    qint64 FStart = 0;                // where the text begins after a byte-order mark
    bool FSourceEnded = false;
    QByteArray FBuffer;
    qsizetype FBegin = 0; // unread bytes of the window: FBegin .. FEnd
    qsizetype FEnd = 0;
    Platform::TextEncoding FEncoding = Platform::TextEncoding::Windows1251;
    qsizetype FCount = 0;
    qsizetype FIndex = 0;
};

} // namespace Korimo::Loaders
