#pragma once

#include <QLatin1String>

namespace Platform::XmlInternal {

// Whether an element's local name (UTF-8, NUL-ended) is name: 1 it is, 0 it is not, -1 the
// bytes cannot tell (name holds a character outside ASCII, so its UTF-8 bytes differ).
// Up to the first difference both are the same ASCII characters: an ASCII character (or NUL,
// which no name holds) that differs there makes the names differ.
inline int SameAsciiName(const char *local, QLatin1String name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char c = name.data()[i];
        if (static_cast<unsigned char>(c) >= 0x80)
            return -1;
        if (c == 0 || local[i] != c)
            return 0;
    }
    return local[name.size()] == 0 ? 1 : 0;
}

} // namespace Platform::XmlInternal
