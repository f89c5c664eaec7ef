// Fuzz target: the line source over a file, an archive's first entry and UTF-16 text. The
// lines read through the window must be those of the same bytes held whole, and the count
// taken first the number read.
#include "fuzzkit.h"
#include "import/textlines.h"
#include "platform/zip/zip.h"

#include <cstdlib>

namespace {

using Korimo::Loaders::TTextLines;

// Every line of the text, or nothing when its reading is refused.
bool Lines(TTextLines &text, QList<QByteArray> &out) {
    out.clear();
    try {
        QByteArrayView line;
        while (text.Next(line))
            out.append(line.toByteArray());
    } catch (const std::exception &) {
        return false;
    }
    if (out.size() != text.Count())
        std::abort();
    return true;
}

// The file read through the window against its bytes held whole, when they are known.
void Compare(const QString &path, const QByteArray *whole, bool zip) {
    TTextLines streamed, held;
    QList<QByteArray> a, b;
    try {
        streamed.LoadFromFile(path, zip);
    } catch (const std::exception &) {
        return;
    }
    const bool readA = Lines(streamed, a);
    if (whole)
        held.LoadFromBytes(*whole);
    const bool readB = whole && Lines(held, b);
    if (readA && readB && (a != b || streamed.Encoding() != held.Encoding()))
        std::abort();
    // Read again after a rewind: the same lines.
    if (readA) {
        QList<QByteArray> again;
        streamed.Rewind();
        if (!Lines(streamed, again) || again != a)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool bounds = [] {
        TTextLines::SetMaxLineBytes(1 << 16);
        TTextLines::SetMaxEntryBytes(1 << 22);
        return true;
    }();
    (void)bounds;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const bool zipped = size >= 2 && data[0] == 'P' && data[1] == 'K';
    if (zipped) {
        QByteArray entry;
        bool extracted = true;
        try {
            entry = Platform::Zip::ExtractFirstEntryFromBytes(bytes, 1 << 22);
        } catch (const std::exception &) {
            extracted = false; // the stream is still read, against nothing
        }
        Compare(FuzzKit::AsFile(data, size, "t.zip"), extracted ? &entry : nullptr, true);
        return 0;
    }
    Compare(FuzzKit::AsFile(data, size, "t.txt"), &bytes, false);
    // The same bytes after each UTF-16 mark.
    for (const char *mark : {"\xFF\xFE", "\xFE\xFF"}) {
        const QByteArray utf16 = QByteArray(mark, 2) + bytes;
        Compare(FuzzKit::AsFile(reinterpret_cast<const uint8_t *>(utf16.constData()),
                                size_t(utf16.size()), "u.txt"),
                &utf16, false);
    }
    return 0;
}
