#pragma once

#include "platform/codepage/codepage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

class QFile;

namespace Korimo::Loaders {
class TTextLines;
}

namespace Korimo::Loaders::Rostelecom {

// The lines of a detail text from the last to the first, split, counted and decoded exactly as
// TTextLines does it (byte-order marks, CR LF, LF and lone CR, no empty line after a final
// break), read through a window of blocks taken from the end of the file, so that memory does
// not grow with the file. UTF-16 text is turned into UTF-8 whole, as TTextLines does.
class TBackwardLines {
public:
    TBackwardLines();
    ~TBackwardLines();
    TBackwardLines(const TBackwardLines &) = delete;
    TBackwardLines &operator=(const TBackwardLines &) = delete;

    // Raises what TTextLines raises for a file it cannot read. Counted, when given, is the
    // same file already opened by a line source, whose count and encoding are taken.
    void LoadFromFile(const QString &FileName, const TTextLines *Counted = nullptr);

    qsizetype Count() const { return FCount; }
    Platform::TextEncoding Encoding() const { return FEncoding; }
    QString Decode(QByteArrayView Bytes) const;
    // The same into Out, in the room it holds when no copy shares it.
    void Decode(QByteArrayView Bytes, QString &Out) const;

    // The line above the one given last (the last line first), valid until the next call;
    // Index is then its index. False above line 0.
    bool Previous(QByteArrayView &Line);
    qsizetype Index() const { return FIndex; }

    // Bytes read at a time (for tests; below 1 restores the default).
    static void SetBlockBytes(qsizetype Bytes);

private:
    char At(qint64 Offset) const { return FBuffer[qsizetype(Offset - FLow)]; }
    // Brings the block before the window in, keeping the window up to FEnd; false at the top.
    bool ReadBlock();

    std::unique_ptr<QFile> FFile; // none when the text is held whole
    QString FFileName;
    Platform::TextEncoding FEncoding = Platform::TextEncoding::Windows1251;
    qint64 FTop = 0;  // where the text begins (after a byte-order mark)
    qint64 FLow = 0;  // offset of FBuffer's first byte
    qint64 FEnd = 0;  // end of the lines not yet given
    qint64 FSize = 0; // the file's size when it was opened
    QByteArray FBuffer;
    QByteArray FSpare; // the block before last, its room used again
    qsizetype FCount = 0;
    qsizetype FIndex = 0;
    bool FStarted = false;
    bool FDone = false;
};

} // namespace Korimo::Loaders::Rostelecom
