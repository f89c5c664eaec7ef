// .xlsx (Office Open XML) read with libzip and libxml2.
#include "platform/excel/excelsources_p.h"
#include "platform/excel/xmlstream_p.h"

#include <QHash>

#include <QRegularExpression>
#include <QSet>

#include <zip.h>

#include <algorithm>

namespace Platform {

namespace {

// A part may inflate to no more than this, and, beyond BombFloorBytes, to no more than
// BombRatio times its compressed size: more is taken for a zip bomb.
constexpr zip_uint64_t MaxPartBytes = zip_uint64_t(1) << 30;
constexpr zip_uint64_t BombFloorBytes = zip_uint64_t(64) << 20;
constexpr zip_uint64_t BombRatio = 100;

// "AB12" to column 28, row 12; false when malformed.
bool ParseCellRef(const QString &ref, int &row, int &col) {
    // The letters are base-26 digits without a zero: for "AB12", A gives 1 and B gives 1 * 26 + 2
    // = 28. Only ASCII letters count, because the arithmetic measures the distance from 'A'.
    int i = 0;
    col = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        // Checked after each letter, not once at the end, so a long run of letters is refused
        // before col can overflow.
        if (col > ExcelMaxCols)
            return false;
        ++i;
    }
    if (i == 0)
        return false;
    bool ok = false;
    row = ref.mid(i).toInt(&ok);
    // A reference of letters alone, such as "C", succeeds with row 0, so a caller that needs a
    // real cell has to test the row itself, as ReadCell and the merge branch of ReadSheet do.
    if (i == ref.size()) {
        row = 0; // column only
        return true;
    }
    return ok && row >= 1 && row <= ExcelMaxRows;
}

// Asked only for ids the workbook gives no code of its own. Ids listed here but absent from
// BuiltinFormatCode, such as 15, still make the style a date; its NumFormat then stays empty.
bool IsBuiltinDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// A format code shows a date or time when, outside quotes, escapes and [..] sections other than
// elapsed time, it has one of the letters d m y h s.
bool IsDateFormatCode(const QString &code) {
    // The scan stops at the first character that decides: "yyyy-mm-dd" is a date at its first y,
    // while "0.00" is a number at its first 0, whatever follows.
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (quoted) {
            if (ch == QLatin1Char('"'))
                quoted = false;
            continue;
        }
        if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            // The character after a backslash, underscore or asterisk is a literal, a width or a
            // fill character, so it is stepped over: the d in "\d0" must not make a date.
            ++i;
        } else if (ch == QLatin1Char('[')) {
            // A bracket section is judged whole. "[h]" or "[mm]" is elapsed time and settles the
            // matter; a colour or condition such as "[Red]" is jumped over, or its d would be read
            // as a day. An unclosed bracket makes the code count as no date.
            const int end = code.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                return false;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            static const QRegularExpression elapsed(QStringLiteral("^(h+|m+|s+)$"));
            if (elapsed.match(inner).hasMatch())
                return true;
            i = end;
        } else if (ch == QLatin1Char(';')) {
            break; // the positive section decides
        } else {
            const char c = char(ch.toLower().unicode());
            if (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 's')
                return true;
            if (c == '0' || c == '#' || c == '?' || c == '@')
                return false;
        }
    }
    // Reached when nothing decided, as with "General" or an empty code; the value then stays a
    // number.
    return false;
}

// Turns a relationship's Target into an entry name of the archive. Base "xl" and target
// "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml". A target with a leading slash counts
// from the archive root and loses the slash, since zip entry names carry none.
QString ResolvePath(const QString &base, const QString &target) {
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &p : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
            parts.removeLast();
        else if (p != QLatin1String("."))
            parts.append(p);
        if (parts.isEmpty() && p == QLatin1String(".."))
            break;
    }
    return parts.join(QLatin1Char('/'));
}

// The constructor opens the archive and has Load read what all sheets share: names, paths, strings
// and styles. ReadSheet then inflates and parses one sheet part on each call and keeps nothing, so
// a second call for the same sheet repeats the work. Archive entries are read through Part, which
// applies the size limits.
class TXlsxSource : public TWorkbookSource {
public:
    TXlsxSource(const QString &fileName, QByteArray data)
        : FFileName(fileName), FData(std::move(data)) {
        zip_error_t err;
        zip_error_init(&err);
        // The 0 tells libzip not to free the buffer, which stays the property of FData. libzip
        // reads from it for as long as FZip is open, so FData must be neither changed nor released
        // before then.
        zip_source_t *src =
            zip_source_buffer_create(FData.constData(), zip_uint64_t(FData.size()), 0, &err);
        if (!src) {
            zip_error_fini(&err);
            ThrowCorrupt(fileName);
        }
        FZip = zip_open_from_source(src, ZIP_RDONLY, &err);
        zip_error_fini(&err);
        if (!FZip) {
            // A successful open takes over the source, a failed one does not, so only this path
            // frees it.
            zip_source_free(src);
            ThrowCorrupt(fileName);
        }
        try {
            Load();
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the archive
            // has to be released here before the error goes on.
            zip_discard(FZip);
            FZip = nullptr;
            throw;
        }
    }
    ~TXlsxSource() override {
        if (FZip)
            zip_discard(FZip);
    }

    QStringList SheetNames() const override { return FNames; }
    int ActiveSheet() const override { return FActive; }

    TSheetData ReadSheet(int index) const override {
        TSheetData sheet;
        sheet.Name = FNames.value(index);
        const QByteArray xml = Part(FSheetPaths.value(index), true);
        TXmlStream x(xml, FFileName);
        // The position of the last cell seen, both counted from 1. ReadCell updates them by
        // reference, because rows and cells may leave out their r attribute and then follow on
        // from the one before.
        int row = 0;
        int col = 0;
        while (x.Next()) {
            if (!x.IsStart())
                continue;
            const QByteArray name = x.Name();
            if (name == "row") {
                const QString r = x.Attr("r");
                bool ok = false;
                const int n = r.toInt(&ok);
                // A row without a usable number comes right after the previous one: after row 7 it
                // is row 8.
                row = ok ? n : row + 1;
                if (row < 1 || row > ExcelMaxRows)
                    ThrowCorrupt(FFileName);
                // Back before the first column, so that a first cell without a reference lands in
                // column 1.
                col = 0;
            } else if (name == "c") {
                ReadCell(x, sheet, row, col);
            } else if (name == "tabColor") {
                const QString rgb = x.Attr("rgb");
                // Eight digits carry alpha first, which is dropped: "FF00B050" becomes "#00B050".
                // A colour given in another way, such as by theme, has no rgb and leaves TabColor
                // as it was.
                if (rgb.size() == 8)
                    sheet.TabColor = QColor(QLatin1Char('#') + rgb.mid(2));
                else if (rgb.size() == 6)
                    sheet.TabColor = QColor(QLatin1Char('#') + rgb);
            } else if (name == "pane") {
                // Only in a frozen pane do the splits count columns and rows; in a plain split
                // they are distances on the screen. A missing split converts to 0.
                if (x.Attr("state") == QLatin1String("frozen")) {
                    sheet.FrozenCols = qMax(0, int(x.Attr("xSplit").toDouble()));
                    sheet.FrozenRows = qMax(0, int(x.Attr("ySplit").toDouble()));
                }
            } else if (name == "mergeCell") {
                const QStringList ends = x.Attr("ref").split(QLatin1Char(':'));
                int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
                // A reference that is malformed, reversed or lacks a row is passed over without
                // failing the sheet. The rectangle holds column, row, width and height, counted
                // from 1: "B2:D5" becomes (2, 2, 3, 4).
                if (ends.size() == 2 && ParseCellRef(ends[0], r1, c1) &&
                    ParseCellRef(ends[1], r2, c2) && r1 >= 1 && r2 >= r1 && c2 >= c1)
                    sheet.Merges.append(QRect(c1, r1, c2 - c1 + 1, r2 - r1 + 1));
            }
        }
        return sheet;
    }

private:
    // Reads one <c> element up to its end tag and adds at most one cell to the sheet. Its own
    // reference overrides the running row and column; after "B2", a cell without one is C2.
    void ReadCell(TXmlStream &x, TSheetData &sheet, int &row, int &col) const {
        const QString ref = x.Attr("r");
        if (!ref.isNull()) {
            int r = 0, c = 0;
            if (!ParseCellRef(ref, r, c) || r == 0)
                ThrowCorrupt(FFileName);
            row = r;
            col = c;
        } else {
            ++col;
        }
        // Covers a cell without a reference that comes before any row element.
        if (row < 1)
            row = 1;
        if (col < 1 || col > ExcelMaxCols)
            ThrowCorrupt(FFileName);
        const QString type = x.Attr("t");
        const int style = x.Attr("s").toInt();
        // Comes after the position is updated, so that an empty cell still takes its column and
        // the next cell without a reference is placed correctly.
        if (x.IsEmptyElement())
            return;
        const int depth = x.Depth();
        QString v;
        QString inlineText;
        bool hasV = false;
        while (x.Next()) {
            // The end tag of the cell is told from those of its children by its depth, so this
            // loop stops exactly at </c> and leaves the next cell to ReadSheet.
            if (x.IsEnd() && x.Depth() == depth)
                break;
            if (!x.IsStart())
                continue;
            const QByteArray n = x.Name();
            if (n == "v") {
                v = x.ReadElementText();
                hasV = true;
            } else if (n == "is") {
                inlineText = ReadRichText(x);
            } else {
                x.SkipSubtree(); // formulas and extensions
            }
        }
        TExcelValue value;
        // Tested before hasV because an inline string keeps its text in <is> and has no <v>. Any
        // other cell without <v> carries formatting alone and is not added.
        if (type == QLatin1String("inlineStr")) {
            value = TExcelValue::FromText(inlineText);
        } else if (!hasV) {
            return;
        } else if (type == QLatin1String("s")) {
            bool ok = false;
            const int i = v.trimmed().toInt(&ok);
            // The value of a shared string cell is an index into FStrings, counted from 0. An
            // index outside the list means a damaged workbook, not an empty text.
            if (!ok || i < 0 || i >= FStrings.size())
                ThrowCorrupt(FFileName);
            value = TExcelValue::FromText(FStrings[i]);
        } else if (type == QLatin1String("str")) {
            value = TExcelValue::FromText(v);
        } else if (type == QLatin1String("b")) {
            value = TExcelValue::FromBool(v.trimmed() == QLatin1String("1"));
        } else if (type == QLatin1String("e")) {
            value = TExcelValue::FromError(v);
        } else if (type == QLatin1String("d")) {
            double serial = 0;
            // ISO text names its date in full, so the 1904 correction below does not apply. Text
            // that does not parse is kept as text, as for .xls.
            value = IsoToSerial(v, serial) ? TExcelValue::FromDateTime(serial)
                                           : TExcelValue::FromText(v);
        } else {
            bool ok = false;
            double d = v.trimmed().toDouble(&ok);
            if (!ok)
                ThrowCorrupt(FFileName);
            // A date is stored as a plain number and only its style tells it apart. Serials of the
            // 1904 system start 1462 days later than those of the 1900 system, so serial 0 there
            // becomes 1462, which is 1 January 1904.
            if (FDateStyles.contains(style)) {
                if (FDate1904)
                    d += 1462;
                value = TExcelValue::FromDateTime(d);
            } else {
                value = TExcelValue::FromNumber(d);
            }
        }
        AddCell(sheet, row, col, value);
        // The format goes onto Cells.last(), which must be the cell AddCell has just appended;
        // hence the test for an empty value. Style 0 and indexes beyond the table leave the cell's
        // format at its defaults.
        if (!value.IsEmpty() && style > 0 && style < FXfs.size()) {
            TSheetCell &added = sheet.Cells.last();
            added.NumFormat = FXfs[style].NumFormat;
            added.Bold = FXfs[style].Bold;
        }
    }

    // The text of <si> or <is>: its <t> runs, without the phonetic runs.
    static QString ReadRichText(TXmlStream &x) {
        // Elements such as <r> are entered, not skipped, so the <t> texts of all runs join in
        // order: runs "Ab" and "cd" give "Abcd". A phonetic run has a <t> of its own, which would
        // be mixed into the text if its subtree were not skipped.
        QString text;
        if (x.IsEmptyElement())
            return text;
        const int depth = x.Depth();
        while (x.Next()) {
            if (x.IsEnd() && x.Depth() == depth)
                break;
            if (!x.IsStart())
                continue;
            const QByteArray n = x.Name();
            if (n == "t")
                text += x.ReadElementText();
            else if (n == "rPh" || n == "phoneticPr")
                x.SkipSubtree();
        }
        return text;
    }

    // Returns the inflated bytes of one entry. A missing optional part gives an empty array, so
    // callers treat it like an empty part; a missing required one raises the damaged-workbook
    // error.
    QByteArray Part(const QString &path, bool required) const {
        const zip_int64_t index = zip_name_locate(FZip, path.toUtf8().constData(), 0);
        if (index < 0) {
            if (required)
                ThrowCorrupt(FFileName);
            return QByteArray();
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(FZip, zip_uint64_t(index), 0, &st) != 0)
            ThrowCorrupt(FFileName);
        if (st.valid & ZIP_STAT_ENCRYPTION_METHOD && st.encryption_method != ZIP_EM_NONE)
            ThrowProtected(FFileName);
        zip_uint64_t limit = MaxPartBytes;
        // Below about 10.7 million compressed bytes the ratio decides, and the product cannot
        // exceed MaxPartBytes. 1 MiB compressed may grow to 100 MiB; 100 KiB would get under 10
        // MiB, so the floor raises it to 64 MiB. Larger entries, or those without a stated
        // compressed size, keep the limit of 1 GiB.
        if (st.valid & ZIP_STAT_COMP_SIZE && st.comp_size < MaxPartBytes / BombRatio)
            limit = std::max(BombFloorBytes, st.comp_size * BombRatio);
        // The size the archive states is not trusted: the part is inflated once through a
        // small buffer to learn its size, refused as soon as it passes the limit, and only
        // then inflated into memory.
        const zip_uint64_t size = Inflate(index, nullptr, limit);
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        // The second pass has to fill the array exactly: a shorter result would leave
        // uninitialized bytes at its end.
        if (Inflate(index, bytes.data(), size) != size)
            ThrowCorrupt(FFileName);
        return bytes;
    }

    // Inflates entry index: into to (room for most bytes) or, without to, through a small
    // buffer. Returns its size; more than most bytes raises the damaged-workbook error.
    zip_uint64_t Inflate(zip_int64_t index, char *to, zip_uint64_t most) const {
        zip_file_t *f = zip_fopen_index(FZip, zip_uint64_t(index), 0);
        if (!f)
            ThrowCorrupt(FFileName);
        char scratch[1 << 16];
        zip_uint64_t done = 0;
        bool failed = false;
        for (;;) {
            char *at = to ? to + done : scratch;
            // One byte past most shows a part that is too large.
            const zip_uint64_t room = to ? most - done : sizeof scratch;
            const zip_int64_t n = room > 0 ? zip_fread(f, at, room) : 0;
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0) {
                // A full target also ends the loop with n at 0, which does not yet prove the end
                // of the entry. One more byte is asked for: getting it, or an error, means the
                // entry does not fit.
                if (to && done == most) {
                    char extra;
                    failed = zip_fread(f, &extra, 1) != 0;
                }
                break;
            }
            done += zip_uint64_t(n);
            if (done > most) {
                failed = true;
                break;
            }
        }
        // The failure is only noted in the loop and raised after this close, so the entry handle
        // is released on each way out.
        zip_fclose(f);
        if (failed)
            ThrowCorrupt(FFileName);
        return done;
    }

    // Relationship id to resolved path, and type suffix to path, of one .rels part.
    void ReadRels(const QString &relsPath, const QString &base, QHash<QString, QString> &byId,
                  QHash<QString, QString> &byType) const {
        // Relationships are optional: without the part both tables stay empty and Load falls back
        // to the usual names.
        const QByteArray xml = Part(relsPath, false);
        if (xml.isEmpty())
            return;
        TXmlStream x(xml, FFileName);
        while (x.Next()) {
            if (!x.IsStart() || x.Name() != "Relationship")
                continue;
            // An external target lies outside the package, so it has no entry to resolve to.
            if (x.Attr("TargetMode") == QLatin1String("External"))
                continue;
            const QString path = ResolvePath(base, x.Attr("Target"));
            byId.insert(x.Attr("Id"), path);
            const QString type = x.Attr("Type");
            // The key is what follows the last slash of the type, such as "styles". Of several
            // relationships of one type the last one wins, so byType suits parts that occur once;
            // worksheets are looked up by id.
            byType.insert(type.mid(type.lastIndexOf(QLatin1Char('/')) + 1), path);
        }
    }

    // The order matters: the root relationships give the workbook part, its own relationships give
    // the sheet paths, and strings and styles must be in place before ReadSheet, whose cells refer
    // to them by index.
    void Load() {
        QHash<QString, QString> rootIds, rootTypes;
        ReadRels(QStringLiteral("_rels/.rels"), QString(), rootIds, rootTypes);
        QString workbook = rootTypes.value(QStringLiteral("officeDocument"));
        if (workbook.isEmpty())
            workbook = QStringLiteral("xl/workbook.xml");
        // For "xl/workbook.xml" the base is "xl" and the relationships are in
        // "xl/_rels/workbook.xml.rels". Targets are resolved against the base, not against the
        // _rels folder.
        const int slash = workbook.lastIndexOf(QLatin1Char('/'));
        const QString base = slash >= 0 ? workbook.left(slash) : QString();
        const QString rels = (base.isEmpty() ? QString() : base + QLatin1Char('/')) +
                             QStringLiteral("_rels/") + workbook.mid(slash + 1) +
                             QStringLiteral(".rels");
        QHash<QString, QString> ids, types;
        ReadRels(rels, base, ids, types);

        // Asked for as optional so that its absence is reported as a file that is no workbook, not
        // as a damaged one.
        const QByteArray wb = Part(workbook, false);
        if (wb.isEmpty()) {
            // An encrypted workbook is an OLE2 file; a zip without a workbook is something else.
            ThrowNotWorkbook(FFileName);
        }
        {
            TXmlStream x(wb, FFileName);
            while (x.Next()) {
                if (!x.IsStart())
                    continue;
                const QByteArray n = x.Name();
                if (n == "workbookView") {
                    FActive = x.Attr("activeTab").toInt();
                } else if (n == "workbookPr") {
                    const QString v = x.Attr("date1904");
                    FDate1904 = v == QLatin1String("1") || v == QLatin1String("true");
                } else if (n == "sheet") {
                    const QString id = x.Attr("id");
                    QString path = ids.value(id);
                    // A sheet whose relationship is unknown gets a path by its position: with base
                    // "xl", the first is "xl/worksheets/sheet1.xml". The name is appended only
                    // afterwards, hence the + 1.
                    if (path.isEmpty())
                        path =
                            base + QStringLiteral("/worksheets/sheet%1.xml").arg(FNames.size() + 1);
                    // Both lists grow together, so one index serves for the name and the path of a
                    // sheet.
                    FNames.append(x.Attr("name"));
                    FSheetPaths.append(path);
                }
            }
        }
        QString shared = types.value(QStringLiteral("sharedStrings"));
        if (shared.isEmpty())
            shared = base + QStringLiteral("/sharedStrings.xml");
        const QByteArray sst = Part(shared, false);
        if (!sst.isEmpty()) {
            TXmlStream x(sst, FFileName);
            // Each <si> adds one entry, even when its text is empty; skipping one would shift the
            // indexes that the cells hold.
            while (x.Next())
                if (x.IsStart() && x.Name() == "si")
                    FStrings.append(ReadRichText(x));
        }
        QString styles = types.value(QStringLiteral("styles"));
        if (styles.isEmpty())
            styles = base + QStringLiteral("/styles.xml");
        const QByteArray st = Part(styles, false);
        if (!st.isEmpty())
            ReadStyles(st);
    }

    // The codes of the built-in number formats that our exports use or read.
    static QString BuiltinFormatCode(int id) {
        static const QHash<int, QString> codes = {{1, QStringLiteral("0")},
                                                  {2, QStringLiteral("0.00")},
                                                  {3, QStringLiteral("#,##0")},
                                                  {4, QStringLiteral("#,##0.00")},
                                                  {9, QStringLiteral("0%")},
                                                  {10, QStringLiteral("0.00%")},
                                                  {14, QStringLiteral("mm-dd-yy")},
                                                  {18, QStringLiteral("h:mm AM/PM")},
                                                  {19, QStringLiteral("h:mm:ss AM/PM")},
                                                  {20, QStringLiteral("h:mm")},
                                                  {21, QStringLiteral("h:mm:ss")},
                                                  {22, QStringLiteral("m/d/yy h:mm")},
                                                  {45, QStringLiteral("mm:ss")},
                                                  {46, QStringLiteral("[h]:mm:ss")},
                                                  {47, QStringLiteral("mmss.0")},
                                                  {49, QStringLiteral("@")}};
        // An id not in the table, 0 (General) among them, gives an empty code.
        return codes.value(id);
    }

    // Collects codes, fonts and cell formats in one pass and joins them only after it, so the
    // order of the sections in the part does not matter. The results are FXfs and FDateStyles,
    // both indexed by the s attribute of a cell.
    void ReadStyles(const QByteArray &xml) {
        QHash<int, QString> custom;
        QVector<bool> boldFonts;
        struct TXfRef {
            int NumFmt = 0;
            int Font = 0;
        };
        QVector<TXfRef> xfs;
        TXmlStream x(xml, FFileName);
        // xf and font elements also occur elsewhere in the part, in cellStyleXfs and in the
        // conditional formats. Counting those too would shift the indexes, so the flags limit the
        // reading to cellXfs and fonts.
        bool inXfs = false;
        bool inFonts = false;
        // Depth of the font being read, or -1 between fonts. It lets <b> apply to an open font
        // only, and the end tag at this depth closes it.
        int fontDepth = -1;
        while (x.Next()) {
            const QByteArray n = x.Name();
            if (x.IsEnd() && n == "cellXfs") {
                inXfs = false;
                continue;
            }
            if (x.IsEnd() && n == "fonts") {
                inFonts = false;
                continue;
            }
            if (x.IsEnd() && n == "font" && inFonts && x.Depth() == fontDepth) {
                fontDepth = -1;
                continue;
            }
            if (!x.IsStart())
                continue;
            if (n == "numFmt") {
                custom.insert(x.Attr("numFmtId").toInt(), x.Attr("formatCode"));
            } else if (n == "fonts") {
                inFonts = !x.IsEmptyElement();
            } else if (n == "font" && inFonts && fontDepth < 0) {
                // One entry per font, bold or not, because fontId is a position in this list.
                boldFonts.append(false);
                if (!x.IsEmptyElement())
                    fontDepth = x.Depth();
            } else if (n == "b" && inFonts && fontDepth >= 0 && !boldFonts.isEmpty()) {
                const QString v = x.Attr("val");
                // <b/> without a value means bold; val="0" turns it off.
                boldFonts.last() =
                    v.isEmpty() || v == QLatin1String("1") || v == QLatin1String("true");
            } else if (n == "cellXfs") {
                inXfs = !x.IsEmptyElement();
            } else if (n == "xf" && inXfs) {
                xfs.append({x.Attr("numFmtId").toInt(), x.Attr("fontId").toInt()});
            }
        }
        for (int i = 0; i < xfs.size(); ++i) {
            const int id = xfs[i].NumFmt;
            // A code from the workbook takes precedence over the built-in meaning of its id: id
            // 164 with "yyyy-mm-dd" makes a date style, and id 14 redefined as "0.00" does not.
            const bool isDate =
                custom.contains(id) ? IsDateFormatCode(custom.value(id)) : IsBuiltinDateFormat(id);
            if (isDate)
                FDateStyles.insert(i);
            TXfStyle st;
            st.NumFormat = custom.contains(id) ? custom.value(id) : BuiltinFormatCode(id);
            const int font = xfs[i].Font;
            // A fontId outside the list gives a style that is not bold, without an error.
            st.Bold = font >= 0 && font < boldFonts.size() && boldFonts[font];
            FXfs.append(st);
        }
    }

    // What ReadCell copies onto a cell from its style; whether the style is a date is kept apart,
    // in FDateStyles.
    struct TXfStyle {
        QString NumFormat;
        bool Bold = false;
    };

    QString FFileName;
    // The archive itself, which libzip reads in place; it must outlive FZip.
    QByteArray FData;
    // Open from the constructor to the destructor. The const methods read through it too, so one
    // source must not be used from two threads at once.
    zip_t *FZip = nullptr;
    QStringList FNames;
    QStringList FSheetPaths;
    QStringList FStrings;
    QSet<int> FDateStyles;
    QVector<TXfStyle> FXfs;
    bool FDate1904 = false;
    int FActive = 0;
};

} // namespace

// The archive comes in as bytes already in memory; fileName is not opened here. Failures to open
// or load it leave the constructor as exceptions, so a returned source has its sheet list ready,
// while a damaged sheet shows only in ReadSheet.
std::unique_ptr<TWorkbookSource> OpenXlsxSource(const QString &fileName, QByteArray data) {
    return std::make_unique<TXlsxSource>(fileName, std::move(data));
}

} // namespace Platform
