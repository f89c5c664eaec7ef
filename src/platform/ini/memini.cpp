/*
 * Keeps a settings file in memory as preamble lines and sections, and writes it back with
 * untouched lines as they were. Load determines encoding, byte order mark and line ending and
 * hands the text to SetText, which splits it into lines; Encoded reverses this from ToText. Reads
 * go through FindSection and FindEntry, which ignore case and outer blanks and take the first
 * match, while the typed writers format their value and call WriteString. Edits set FModified, and
 * UpdateFile replaces the file on disk only when that flag is set.
 */
#include "platform/ini/memini.h"

#include "platform/codepage/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

bool SameName(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One line per value: line breaks would split the entry and let a value make keys.
QString OneLine(QString text) {
    // The pair goes first, so that it becomes one blank and not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Accepts an optional sign followed by decimal digits, or by hexadecimal ones after "$" or "0x":
// "-$10" gives -16. *value is written only on success, so callers must check the result before
// using it.
bool ParseInteger(const QString &text, int *value) {
    QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.startsWith(QLatin1Char('-'));
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s.remove(0, 1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    }
    // The sign was already taken off above, so a second one, as in "--5" or "$-5", is refused
    // here.
    if (s.isEmpty() || s.startsWith(QLatin1Char('+')) || s.startsWith(QLatin1Char('-')))
        return false;
    bool ok = false;
    const qulonglong magnitude = s.toULongLong(&ok, base);
    if (!ok)
        return false;
    qlonglong result;
    if (base == 16) {
        // Hexadecimal covers the 32 bits, as colours are often written ($FF000005).
        if (magnitude > 0xFFFFFFFFULL)
            return false;
        // The 32 bits are reinterpreted as signed: $FF000005 gives -16777211. The result is 64
        // bits wide, so negating the lowest value does not overflow and is caught by the range
        // check below.
        result = static_cast<qint32>(static_cast<quint32>(magnitude));
        if (negative)
            result = -result;
    } else {
        // Allows one more than INT32_MAX so that -2147483648 can be read; a positive 2147483648
        // fails the range check below.
        if (magnitude > 0x80000000ULL)
            return false;
        result = negative ? -static_cast<qlonglong>(magnitude) : static_cast<qlonglong>(magnitude);
    }
    if (result < INT32_MIN || result > INT32_MAX)
        return false;
    *value = static_cast<int>(result);
    return true;
}

// Position of the "]" that closes a section header ("[Name]" or "[Name] ; comment"), else -1.
qsizetype SectionHeaderEnd(const QString &t) {
    if (!t.startsWith(QLatin1Char('[')))
        return -1;
    // A closing bracket at the very end wins over an earlier one, so "[a[1]]" names the section
    // a[1].
    if (t.size() >= 2 && t.endsWith(QLatin1Char(']')))
        return t.size() - 1;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return -1;
    // Other text after the bracket makes this no header, and the line is then treated like an
    // ordinary one.
    const QString rest = t.mid(close + 1).trimmed();
    return rest.startsWith(QLatin1Char(';')) || rest.startsWith(QLatin1Char('#')) ? close : -1;
}

} // namespace

// A file that cannot be read does not throw: the object stays empty and FLoadError holds the
// reason.
TMemIniFile::TMemIniFile(const QString &fileName) : FFileName(fileName) {
    Load();
}

// With reload, unsaved changes are dropped and the new file is read. Without it the values stay,
// together with the encoding and line ending of the old file, for UpdateFile to write under the
// new name.
void TMemIniFile::Rename(const QString &fileName, bool reload) {
    FFileName = fileName;
    if (reload) {
        // Load returns early for an empty name or a missing file without touching the sections, so
        // the old ones have to be removed here.
        Clear();
        Load();
    } else {
        FModified = true; // the other file does not hold these values
    }
}

void TMemIniFile::Clear() {
    if (!FPreamble.isEmpty() || !FSections.isEmpty())
        FModified = true;
    FPreamble.clear();
    FSections.clear();
}

// The state is reset first, so a missing file, which is no error, leaves the form of a new one:
// UTF-8, no byte order mark, plain line feeds.
void TMemIniFile::Load() {
    FLoadError.clear();
    FModified = false;
    FEncoding = TextEncoding::Utf8;
    FBom = false;
    FCrLf = false;
    if (FFileName.isEmpty())
        return;
    QFileInfo info(FFileName);
    if (!info.exists())
        return;
    QFile file(FFileName);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        FLoadError = QStringLiteral("Не удалось прочитать файл настроек \"%1\": %2")
                         .arg(QDir::toNativeSeparators(FFileName),
                              info.isDir() ? QStringLiteral("это папка") : file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        FLoadError = QStringLiteral("Не удалось прочитать файл настроек \"%1\": %2")
                         .arg(QDir::toNativeSeparators(FFileName), file.errorString());
        return;
    }
    TextEncoding encoding;
    QString text;
    // The order matters: a byte order mark decides at once, then valid UTF-8, which includes plain
    // ASCII, and only the remaining files are taken as Windows-1251.
    if (CodePage::DetectBom(bytes, &encoding)) {
        text = CodePage::DecodeText(bytes);
        FEncoding = encoding;
        FBom = true;
    } else if (CodePage::IsValidUtf8(bytes)) {
        text = QString::fromUtf8(bytes);
    } else {
        text = CodePage::DecodeAnsi(bytes);
        FEncoding = TextEncoding::Windows1251;
    }
    // The first line break decides for the whole file, so mixed endings become uniform when it is
    // written. Testing lf > 0 keeps the index before it in range.
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    FCrLf = lf > 0 && text[lf - 1] == QLatin1Char('\r');
    SetText(text);
    // SetText marks the contents as modified, but freshly loaded text equals the file, so the flag
    // is cleared after the call.
    FModified = false;
}

QByteArray TMemIniFile::Encoded() const {
    QString text = ToText();
    // ToText ends lines with a bare line feed, and SetText took off the carriage return before it,
    // so this does not double them.
    if (FCrLf)
        text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (FEncoding == TextEncoding::Windows1251) {
        const QByteArray ansi = CodePage::EncodeAnsi(text);
        // Decoding the bytes again shows whether a character was lost. If so, the whole text is
        // written as UTF-8, which the next Load recognises by its validity.
        if (CodePage::DecodeAnsi(ansi) == text)
            return ansi;
        return text.toUtf8(); // a character Windows-1251 lacks
    }
    return (FBom ? CodePage::Bom(FEncoding) : QByteArray()) + CodePage::Encode(text, FEncoding);
}

// Replaces the whole contents, and counts as an edit even when the text is the same.
void TMemIniFile::SetText(const QString &text) {
    Clear();
    FModified = true;
    QStringList lines = text.split(QLatin1Char('\n'));
    // Text ending in a line feed splits into one empty piece too many: "a=1\n" gives "a=1" and "".
    // Keeping it would add a blank line at each load and save.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Points to the list that receives the following lines: the preamble until the first header,
    // then the newest section.
    QList<Line> *target = &FPreamble;
    for (QString raw : lines) {
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        const QString t = raw.trimmed();
        Line line;
        line.raw = raw;
        if (qsizetype close = SectionHeaderEnd(t); close > 0) {
            Section section;
            section.name = t.mid(1, close - 1).trimmed();
            section.rawHeader = raw;
            FSections.append(section);
            // Taken anew after the append, since appending may move the sections and leave the old
            // pointer dangling.
            target = &FSections.last().lines;
            continue;
        }
        const bool comment = t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        // Lines before the first header are not read as entries, nor is one that begins with "=".
        // The first "=" splits the line, so "a=b=c" has the key a and the value b=c.
        if (!comment && eq > 0 && target != &FPreamble) {
            const QString key = t.left(eq).trimmed();
            if (!key.isEmpty()) {
                line.isEntry = true;
                line.key = key;
                line.value = t.mid(eq + 1).trimmed();
            }
        }
        // Anything else (blank, comment, malformed) is kept verbatim and never read.
        target->append(line);
    }
}

QString TMemIniFile::ToText() const {
    QString out;
    auto put = [&out](const QList<Line> &lines) {
        for (const Line &line : lines) {
            // An empty raw text marks an entry that was added or changed, which is rebuilt as
            // key=value. Other lines are put out as they were read, with their spacing. An empty
            // Line that is no entry gives a blank line.
            if (line.isEntry && line.raw.isEmpty())
                out += line.key + QLatin1Char('=') + line.value;
            else
                out += line.raw;
            out += QLatin1Char('\n');
        }
    };
    put(FPreamble);
    for (const Section &section : FSections) {
        // A section made by WriteString has no raw header, so one is built from its name; a loaded
        // header keeps its trailing comment.
        out += section.rawHeader.isEmpty() ? QLatin1Char('[') + section.name + QLatin1Char(']')
                                           : section.rawHeader;
        out += QLatin1Char('\n');
        put(section.lines);
    }
    return out;
}

// When a name occurs twice, the first section is the one found.
int TMemIniFile::FindSection(const QString &name) const {
    const QString n = name.trimmed();
    for (int i = 0; i < FSections.size(); ++i)
        if (SameName(FSections[i].name, n))
            return i;
    return -1;
}

// The result points into the section's list and is valid only until the contents change. Entries
// in a later section of the same name are not searched.
const TMemIniFile::Line *TMemIniFile::FindEntry(const QString &section,
                                                const QString &ident) const {
    const int s = FindSection(section);
    if (s < 0)
        return nullptr;
    const QString key = ident.trimmed();
    for (const Line &line : FSections[s].lines)
        if (line.isEntry && SameName(line.key, key))
            return &line;
    return nullptr;
}

// An entry with nothing after "=" returns the empty text, not the default.
QString TMemIniFile::ReadString(const QString &section, const QString &ident,
                                const QString &defaultValue) const {
    const Line *line = FindEntry(section, ident);
    return line ? line->value : defaultValue;
}

// Changes the first matching entry, or adds the entry, and the section too when it is missing.
void TMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value) {
    const QString sectionName = OneLine(section).trimmed();
    const QString key = OneLine(ident).trimmed();
    int s = FindSection(sectionName);
    if (s < 0) {
        // A blank line between sections, as the file is usually laid out.
        QList<Line> &before = FSections.isEmpty() ? FPreamble : FSections.last().lines;
        // Writing to a new section B after "[A]" and "x=1" puts a blank line before "[B]".
        // Contents that are still empty get none, and neither do those that already end in a blank
        // line.
        bool needBlank = !FSections.isEmpty() || !FPreamble.isEmpty();
        if (!before.isEmpty() && !before.last().isEntry && before.last().raw.trimmed().isEmpty())
            needBlank = false;
        if (needBlank)
            before.append(Line());
        // The blank line has to be added before this append, because before may refer into
        // FSections, whose elements can move.
        Section created;
        created.name = sectionName;
        FSections.append(created);
        s = FSections.size() - 1;
    }
    QList<Line> &lines = FSections[s].lines;
    // Stays -1 in a section without entries, and the new line then goes directly under the header,
    // above any comments.
    int lastEntry = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].isEntry)
            continue;
        if (SameName(lines[i].key, key)) {
            const QString v = OneLine(value);
            // Writing the value already held keeps the line's original spacing and does not set
            // FModified, so UpdateFile has nothing to do on its account.
            if (lines[i].value != v) {
                lines[i].value = v;
                // Makes ToText build the line from key and value; otherwise the old text would be
                // written again.
                lines[i].raw.clear();
                FModified = true;
            }
            return;
        }
        lastEntry = i;
    }
    Line line;
    line.isEntry = true;
    line.key = key;
    line.value = OneLine(value);
    // After the last entry, so trailing blank lines and comments stay before the next section.
    lines.insert(lastEntry < 0 ? 0 : lastEntry + 1, line);
    FModified = true;
}

// Text that is no integer, such as "12px", gives the default just like a missing entry.
int TMemIniFile::ReadInteger(const QString &section, const QString &ident, int defaultValue) const {
    const Line *line = FindEntry(section, ident);
    int value;
    if (line && ParseInteger(line->value, &value))
        return value;
    return defaultValue;
}

void TMemIniFile::WriteInteger(const QString &section, const QString &ident, int value) {
    WriteString(section, ident, QString::number(value));
}

// Any number other than 0 counts as true. A word such as "yes" is no number and gives the default.
bool TMemIniFile::ReadBool(const QString &section, const QString &ident, bool defaultValue) const {
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TMemIniFile::WriteBool(const QString &section, const QString &ident, bool value) {
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TMemIniFile::ReadFloat(const QString &section, const QString &ident,
                              double defaultValue) const {
    const Line *line = FindEntry(section, ident);
    if (!line)
        return defaultValue;
    const QString text = line->value.trimmed();
    // Digits, sign, "." and an exponent only (no "inf", "nan", hexadecimal or ",").
    for (const QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-') &&
            c != QLatin1Char('+') && c != QLatin1Char('e') && c != QLatin1Char('E'))
            return defaultValue;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Empty text fails the conversion, and a number too large for a double, such as 1e999, is
    // refused as well; both give the default.
    return ok && std::isfinite(value) ? value : defaultValue;
}

// Writes up to 15 significant digits and shortens the exponent: 1e-07 becomes 1E-7 and 1.5e+20
// becomes 1.5E20.
void TMemIniFile::WriteFloat(const QString &section, const QString &ident, double value) {
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(QLatin1Char('-'));
        exponent.remove(QLatin1Char('+'));
        exponent.remove(QLatin1Char('-'));
        // Leading zeros go, but the last digit stays even when it is 0.
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        text = text.left(e) + QLatin1Char('E') + (negative ? QLatin1String("-") : QLatin1String()) +
               exponent;
    }
    WriteString(section, ident, text);
}

bool TMemIniFile::SectionExists(const QString &section) const {
    return FindSection(section) >= 0;
}

bool TMemIniFile::ValueExists(const QString &section, const QString &ident) const {
    return FindEntry(section, ident) != nullptr;
}

// Keys come in file order, a repeated one once in its first spelling. A missing section gives an
// empty list.
QStringList TMemIniFile::ReadSection(const QString &section) const {
    QStringList keys;
    const int s = FindSection(section);
    if (s < 0)
        return keys;
    for (const Line &line : FSections[s].lines)
        if (line.isEntry && !keys.contains(line.key, Qt::CaseInsensitive))
            keys.append(line.key);
    return keys;
}

QStringList TMemIniFile::ReadSections() const {
    QStringList names;
    for (const Section &section : FSections)
        if (!names.contains(section.name, Qt::CaseInsensitive))
            names.append(section.name);
    return names;
}

// Values are looked up by key, so a repeated key appears once, with the same value that ReadString
// returns.
QStringList TMemIniFile::ReadSectionValues(const QString &section) const {
    QStringList values;
    const QStringList keys = ReadSection(section);
    for (const QString &key : keys)
        values.append(key + QLatin1Char('=') + ReadString(section, key, QString()));
    return values;
}

// Removes all sections of that name, since a later duplicate would otherwise become the one that
// reads find. Going backwards keeps the indexes still to be visited correct.
void TMemIniFile::EraseSection(const QString &section) {
    const QString n = section.trimmed();
    for (int i = FSections.size() - 1; i >= 0; --i)
        if (SameName(FSections[i].name, n)) {
            FSections.removeAt(i);
            FModified = true;
        }
}

// Deletes repeats of the key in all sections of that name, so that no later duplicate comes to
// light. Comments and blank lines remain.
void TMemIniFile::DeleteKey(const QString &section, const QString &ident) {
    const QString n = section.trimmed();
    const QString key = ident.trimmed();
    for (Section &s : FSections) {
        if (!SameName(s.name, n))
            continue;
        if (s.lines.removeIf(
                [&key](const Line &line) { return line.isEntry && SameName(line.key, key); }) > 0)
            FModified = true;
    }
}

// Writes a temporary file beside the target and renames it over the target, so a failed write
// leaves the old contents in place. After a failure FModified stays set, and the call can be
// repeated.
bool TMemIniFile::UpdateFile() {
    FLastError.clear();
    auto fail = [this](const QString &reason) {
        FLastError = QStringLiteral("Не удалось записать файл настроек \"%1\": %2")
                         .arg(QDir::toNativeSeparators(FFileName), reason);
        return false;
    };
    if (FFileName.isEmpty())
        return fail(QStringLiteral("имя файла не задано"));

    // Through a link the file it points at is replaced, not the link.
    QFileInfo info(FFileName);
    QString target = info.absoluteFilePath();
    // A link that points to nothing has no canonical path; its own path remains the target, and
    // the link is replaced by a file.
    if (info.isSymLink() && info.exists())
        target = info.canonicalFilePath();
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir())
        return fail(QStringLiteral("это папка"));

    // Tested after the name and folder checks, so those errors are reported even when there is
    // nothing to write.
    if (!FModified)
        return true;
    const QByteArray bytes = Encoded();
    // The file's own mode is kept; a new file is private.
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat st;
    // The mask drops the file type bits and keeps the permission bits, including set-id and
    // sticky.
    if (::stat(QFile::encodeName(target).constData(), &st) == 0)
        mode = st.st_mode & 07777;
    // The temporary file sits in the target's folder because rename cannot cross file systems.
    // mkstemp replaces the X's in place, so tmpl afterwards holds the real name for unlink and
    // rename.
    QByteArray tmpl = QFile::encodeName(targetInfo.absolutePath() + QLatin1String("/.") +
                                        targetInfo.fileName() + QLatin1String(".XXXXXX"));
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // The error number comes in as an argument, read before close and unlink can overwrite errno.
    auto abandon = [&](int err) {
        ::close(fd);
        ::unlink(tmpl.constData());
        return fail(QString::fromLocal8Bit(std::strerror(err)));
    };
    // mkstemp creates the file for its owner alone, so the wanted mode has to be set explicitly.
    if (::fchmod(fd, mode) != 0)
        return abandon(errno);
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than offered, so the loop advances by what was taken; a call
        // interrupted by a signal is repeated.
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        p += n;
        left -= n;
    }
    // The data must be on disk before the rename, or a crash could leave the settings name on an
    // incomplete file.
    if (::fsync(fd) != 0)
        return abandon(errno);
    // abandon is not used here, because it would close the same descriptor a second time.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        return fail(QString::fromLocal8Bit(std::strerror(err)));
    }
    if (::rename(tmpl.constData(), QFile::encodeName(target).constData()) != 0) {
        const int err = errno;
        ::unlink(tmpl.constData());
        return fail(QString::fromLocal8Bit(std::strerror(err)));
    }
    // The rename itself survives a crash once the folder is synced.
    const int dirFd =
        ::open(QFile::encodeName(targetInfo.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    // Failing to open or sync the folder is not reported, as the new file is already in place.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    // Cleared only once the rename has succeeded.
    FModified = false;
    return true;
}

} // namespace Platform
