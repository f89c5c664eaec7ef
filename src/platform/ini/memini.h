#pragma once

#include "platform/codepage/codepage.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Platform {

// The settings file held in memory. Sections and keys keep their file order; comments, blank
// lines and lines that are not understood are kept as they stand and written back. Section
// and key names compare without regard to case. Keys and values are trimmed; a value is all
// after the first "=" (no inline comments); line breaks written into a name or value become
// blanks, so a value can never start another key.
//
// Reading: a missing file gives an empty object; a file with a byte-order mark is read in its
// encoding, valid UTF-8 as UTF-8, any other as Windows-1251. Nothing throws: when the file exists but cannot
// be read, LoadError() holds the reason and the object stays empty (readers get defaults).
// UpdateFile writes only when a value changed since the file was read or last written, and
// then keeps the file's encoding (Windows-1251 falls back to UTF-8 for a character it lacks),
// its byte-order mark, its line ends and its mode; a new file is UTF-8 with LF, mode 0600.
// It writes through a temporary file in the same folder that is renamed over the old one; on
// failure it returns false and LastError() holds the reason.
class TMemIniFile {
public:
    explicit TMemIniFile(const QString &fileName = QString());

    QString FileName() const { return FFileName; }
    // Points the object at another file; with reload the contents are read from it.
    void Rename(const QString &fileName, bool reload);

    QString ReadString(const QString &section, const QString &ident,
                       const QString &defaultValue) const;
    void WriteString(const QString &section, const QString &ident, const QString &value);
    // Decimal, or hexadecimal with "$" or "0x"; anything else gives the default.
    int ReadInteger(const QString &section, const QString &ident, int defaultValue) const;
    void WriteInteger(const QString &section, const QString &ident, int value);
    // Any non-zero integer is true; missing or not an integer gives the default.
    bool ReadBool(const QString &section, const QString &ident, bool defaultValue) const;
    // Stored as "1" / "0".
    void WriteBool(const QString &section, const QString &ident, bool value);

    // "." as decimal separator; not a number (or not finite) gives the default.
    double ReadFloat(const QString &section, const QString &ident, double defaultValue) const;
    // Fifteen significant digits, "." and "E" as in "1.18", "1E20", "2.5E-5".
    void WriteFloat(const QString &section, const QString &ident, double value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;
    // Key names of a section, in file order.
    QStringList ReadSection(const QString &section) const;
    QStringList ReadSections() const;
    // "key=value" lines of a section, in file order.
    QStringList ReadSectionValues(const QString &section) const;
    void EraseSection(const QString &section);
    void DeleteKey(const QString &section, const QString &ident);
    void Clear();

    bool UpdateFile();

    QString LoadError() const { return FLoadError; }
    QString LastError() const { return FLastError; }

    // The file text as UpdateFile writes it (LF line ends).
    QString ToText() const;
    // Replaces the contents by the parsed text.
    void SetText(const QString &text);

private:
    struct Line {
        bool isEntry = false; // key=value; otherwise kept verbatim in raw
        QString key;
        QString value;
        QString raw;
    };
    struct Section {
        QString name;
        QString rawHeader; // as read, empty for a new section
        QList<Line> lines;
    };

    void Load();
    QByteArray Encoded() const;
    int FindSection(const QString &name) const;
    const Line *FindEntry(const QString &section, const QString &ident) const;

    QString FFileName;
    QList<Line> FPreamble; // lines before the first section
    QList<Section> FSections;
    QString FLoadError;
    QString FLastError;
    // A value changed since the file was read or written.
    bool FModified = false;
    // How the file was written when it was read.
    TextEncoding FEncoding = TextEncoding::Utf8;
    bool FBom = false;
    bool FCrLf = false;
};

} // namespace Platform
