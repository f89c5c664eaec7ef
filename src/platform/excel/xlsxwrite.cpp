// TWorkbook::SaveToFile through libxlsxwriter.
#include "platform/excel/workbook.h"
#include "platform/zip/zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QUuid>

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <memory>
#include <optional>
#include <vector>

namespace Platform {

namespace {

constexpr int MaxCellText = 32767;

lxw_color_t ToLxw(const QColor &c) {
    const lxw_color_t rgb =
        (lxw_color_t(c.red()) << 16) | (lxw_color_t(c.green()) << 8) | lxw_color_t(c.blue());
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : rgb;
}

// At most how many bytes of XML the writer's temporary files hold for the sheets: each row
// and cell at its longest, each text as if every byte were escaped.
qint64 MostTempBytes(const std::vector<const TWorksheet *> &sheets) {
    constexpr qint64 RowBytes = 128;
    constexpr qint64 CellBytes = 128;
    constexpr qint64 EscapedByte = 7; // a control character becomes _xHHHH_
    qint64 bytes = qint64(1) << 20;   // the other parts
    for (const TWorksheet *sheet : sheets) {
        for (int r = 1, last = sheet->LastRow(); r <= last; ++r) {
            bytes += RowBytes;
            for (const TWorksheet::TCell &c : sheet->Row(r)) {
                bytes += CellBytes;
                if (c.Kind == TExcelValue::vtText || c.Kind == TExcelValue::vtError) {
                    qsizetype size = 0;
                    sheet->CellUtf8(c, &size);
                    bytes += qint64(size) * EscapedByte;
                }
            }
        }
        bytes += qint64(sheet->Merges().size()) * RowBytes;
    }
    return bytes;
}

// The writer's temporary files (each sheet's XML before it is packed) go to memory where a
// tmpfs is mounted with room for them, else to the system's temporary folder.
QByteArray TempDir(qint64 mostBytes) {
    const QString shm = QStringLiteral("/dev/shm");
    const QFileInfo dir(shm);
    if (!dir.isDir() || !dir.isWritable())
        return QByteArray();
    const QStorageInfo storage(shm);
    if (!storage.isValid() || storage.bytesAvailable() < mostBytes)
        return QByteArray();
    return QFile::encodeName(shm);
}

[[noreturn]] void BookFailed(const QString &why) {
    throw EExcelError(QStringLiteral("Не удалось записать книгу Excel: %1").arg(why));
}

// The C library prints the writer's numbers in the thread's locale, and a desktop's decimal
// comma would make them unreadable to Excel: the calling thread reads numbers the C way while a
// book is written.
class TCNumbers {
public:
    TCNumbers() {
        const locale_t base = duplocale(uselocale(locale_t(nullptr)));
        if (!base)
            return;
        FNumbers = newlocale(LC_NUMERIC_MASK, "C", base);
        if (!FNumbers) {
            freelocale(base);
            return;
        }
        FBefore = uselocale(FNumbers);
    }
    ~TCNumbers() {
        if (!FNumbers)
            return;
        uselocale(FBefore);
        freelocale(FNumbers);
    }
    TCNumbers(const TCNumbers &) = delete;
    TCNumbers &operator=(const TCNumbers &) = delete;

private:
    locale_t FNumbers = locale_t(nullptr);
    locale_t FBefore = locale_t(nullptr);
};

class TWriter {
public:
    TWriter(const QString &path, const QByteArray &tempDir) : FTempDir(tempDir) {
        lxw_workbook_options options = {};
        options.constant_memory = LXW_FALSE;
        options.tmpdir = FTempDir.isEmpty() ? nullptr : FTempDir.data();
        FBook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!FBook)
            throw EExcelError(QStringLiteral("Не удалось создать книгу Excel: %1").arg(path));
    }
    ~TWriter() {
        if (FBook)
            workbook_close(FBook); // after a failure: only frees, the caller drops the file
    }

    lxw_workbook *Book() { return FBook; }

    lxw_format *Format(const TCellFormat &f) {
        if (f.IsDefault())
            return nullptr;
        auto it = FFormats.constFind(f);
        if (it != FFormats.constEnd())
            return it.value();
        lxw_format *x = workbook_add_format(FBook);
        if (!f.FontName.isEmpty())
            format_set_font_name(x, f.FontName.toUtf8().constData());
        if (f.FontSize > 0)
            format_set_font_size(x, f.FontSize);
        if (f.Bold)
            format_set_bold(x);
        if (f.Italic)
            format_set_italic(x);
        if (f.FontColor.isValid())
            format_set_font_color(x, ToLxw(f.FontColor));
        if (f.FillColor.isValid()) {
            format_set_pattern(x, LXW_PATTERN_SOLID);
            format_set_bg_color(x, ToLxw(f.FillColor));
        }
        if (!f.NumFormat.isEmpty())
            format_set_num_format(x, f.NumFormat.toUtf8().constData());
        if (f.Wrap)
            format_set_text_wrap(x);
        if (f.Align & Qt::AlignLeft)
            format_set_align(x, LXW_ALIGN_LEFT);
        else if (f.Align & Qt::AlignHCenter)
            format_set_align(x, LXW_ALIGN_CENTER);
        else if (f.Align & Qt::AlignRight)
            format_set_align(x, LXW_ALIGN_RIGHT);
        if (f.Align & Qt::AlignTop)
            format_set_align(x, LXW_ALIGN_VERTICAL_TOP);
        else if (f.Align & Qt::AlignVCenter)
            format_set_align(x, LXW_ALIGN_VERTICAL_CENTER);
        else if (f.Align & Qt::AlignBottom)
            format_set_align(x, LXW_ALIGN_VERTICAL_BOTTOM);
        if (f.Border)
            format_set_border(x, LXW_BORDER_THIN);
        FFormats.insert(f, x);
        return x;
    }

    void Close() {
        const lxw_error rc = workbook_close(FBook);
        FBook = nullptr;
        if (rc != LXW_NO_ERROR)
            BookFailed(QString::fromUtf8(lxw_strerror(rc)));
    }

private:
    QByteArray FTempDir; // kept while the book lives
    lxw_workbook *FBook = nullptr;
    QHash<TCellFormat, lxw_format *> FFormats;
};

void Check(lxw_error rc, const QString &sheet) {
    if (rc != LXW_NO_ERROR)
        throw EExcelError(QStringLiteral("Не удалось записать лист \"%1\": %2")
                              .arg(sheet, QString::fromUtf8(lxw_strerror(rc))));
}

// A date cell without a number format gets one, as Excel shows dates: a time alone, a date
// with a time, a date.
int DateKind(double serial) {
    if (serial >= 0 && serial < 1)
        return 0;
    return serial != double(qint64(serial)) ? 1 : 2;
}

TCellFormat DateFormat(TCellFormat f, int kind) {
    static const char *const formats[3] = {"hh:mm:ss", "dd.mm.yyyy hh:mm:ss", "dd.mm.yyyy"};
    if (f.NumFormat.isEmpty())
        f.NumFormat = QLatin1String(formats[kind]);
    return f;
}

// The writer's formats of one sheet's format table, each made when first used.
class TSheetFormats {
public:
    TSheetFormats(TWriter &w, const QVector<TCellFormat> &formats)
        : FWriter(w), FFormats(formats), FPlain(size_t(formats.size())),
          FDates(size_t(formats.size()) * 3) {}

    lxw_format *Plain(int i) {
        std::optional<lxw_format *> &x = FPlain[size_t(i)];
        if (!x)
            x = FWriter.Format(FFormats[i]);
        return *x;
    }
    lxw_format *Date(int i, double serial) {
        if (!FFormats[i].NumFormat.isEmpty())
            return Plain(i);
        const int kind = DateKind(serial);
        std::optional<lxw_format *> &x = FDates[size_t(i) * 3 + size_t(kind)];
        if (!x)
            x = FWriter.Format(DateFormat(FFormats[i], kind));
        return *x;
    }

private:
    TWriter &FWriter;
    const QVector<TCellFormat> &FFormats;
    std::vector<std::optional<lxw_format *>> FPlain;
    std::vector<std::optional<lxw_format *>> FDates;
};

// The UTF-8 of a cell text as written: at most MaxCellText UTF-16 units (a text of no more
// bytes has no more units).
const char *CellText(const TWorksheet &sheet, const TWorksheet::TCell &cell, QByteArray &cut) {
    qsizetype size = 0;
    const char *const text = sheet.CellUtf8(cell, &size);
    if (size <= MaxCellText)
        return text;
    cut = QString::fromUtf8(text, size).left(MaxCellText).toUtf8();
    return cut.constData();
}

// Whether the sheet can go out through the writer's row-by-row mode: every row is written once,
// in order, and only merges within one row can be written along with their row.
bool RowByRow(const TWorksheet &sheet) {
    for (const QRect &m : sheet.Merges())
        if (m.height() > 1)
            return false;
    return true;
}

void WriteMerge(TSheetFormats &formats, lxw_worksheet *ws, const TWorksheet &sheet,
                const QRect &m) {
    const std::span<const TWorksheet::TCell> row = sheet.Row(m.y());
    const int fi = size_t(m.x()) <= row.size() ? row[size_t(m.x() - 1)].Format : 0;
    Check(worksheet_merge_range(ws, lxw_row_t(m.y() - 1), lxw_col_t(m.x() - 1),
                                lxw_row_t(m.y() + m.height() - 2), lxw_col_t(m.x() + m.width() - 2),
                                "", formats.Plain(fi)),
          sheet.Name());
}

// The tab colour, frozen panes and columns of a sheet.
void WriteSheetSetup(lxw_worksheet *ws, const TWorksheet &sheet) {
    const QString &name = sheet.Name();
    if (sheet.TabColor().isValid())
        worksheet_set_tab_color(ws, ToLxw(sheet.TabColor()));
    if (sheet.FrozenRows() > 0 || sheet.FrozenCols() > 0)
        worksheet_freeze_panes(ws, lxw_row_t(sheet.FrozenRows()), lxw_col_t(sheet.FrozenCols()));
    // Columns: widths and hidden flags.
    QMap<int, bool> cols;
    for (auto it = sheet.ColumnWidths().begin(); it != sheet.ColumnWidths().end(); ++it)
        cols.insert(it.key(), true);
    for (auto it = sheet.HiddenColumns().begin(); it != sheet.HiddenColumns().end(); ++it)
        cols.insert(it.key(), true);
    for (auto it = cols.begin(); it != cols.end(); ++it) {
        const int c = it.key() - 1;
        const double width = sheet.ColumnWidth(it.key());
        lxw_row_col_options opt = {};
        opt.hidden = sheet.ColumnHidden(it.key()) ? 1 : 0;
        Check(worksheet_set_column_opt(ws, lxw_col_t(c), lxw_col_t(c),
                                       width >= 0 ? width : LXW_DEF_COL_WIDTH, nullptr, &opt),
              name);
    }
}

void WriteSheet(TWriter &w, lxw_worksheet *ws, const TWorksheet &sheet, bool rowByRow) {
    const QString &name = sheet.Name();
    TSheetFormats formats(w, sheet.Formats());
    QByteArray cut; // a text cut to the longest a cell holds
    WriteSheetSetup(ws, sheet);
    // Merges blank their cells, the values follow: all of them first, or row by row each
    // merge at the start of its row.
    QVector<QRect> merges = sheet.Merges();
    if (rowByRow)
        std::stable_sort(merges.begin(), merges.end(),
                         [](const QRect &a, const QRect &b) { return a.y() < b.y(); });
    else
        for (const QRect &m : merges)
            WriteMerge(formats, ws, sheet, m);
    qsizetype nextMerge = 0;
    const int lastRow =
        qMax(sheet.LastRow(), rowByRow && !merges.isEmpty() ? merges.last().y() : 0);
    for (int r = 1; r <= lastRow; ++r) {
        if (rowByRow)
            for (; nextMerge < merges.size() && merges[nextMerge].y() == r; ++nextMerge)
                WriteMerge(formats, ws, sheet, merges[nextMerge]);
        const std::span<const TWorksheet::TCell> row = sheet.Row(r);
        const lxw_row_t xr = lxw_row_t(r - 1);
        for (int c = 1; c <= int(row.size()); ++c) {
            const TWorksheet::TCell &cell = row[size_t(c - 1)];
            if (cell.Kind == TExcelValue::vtEmpty && cell.Format == 0)
                continue;
            const lxw_col_t xc = lxw_col_t(c - 1);
            if (sheet.HasFormulas() &&
                (cell.Kind == TExcelValue::vtNumber || cell.Kind == TExcelValue::vtDateTime)) {
                const QString formula = sheet.Formula(r, c);
                if (!formula.isEmpty()) {
                    lxw_format *const ff = cell.Kind == TExcelValue::vtDateTime
                                               ? formats.Date(cell.Format, cell.Number)
                                               : formats.Plain(cell.Format);
                    Check(worksheet_write_formula_num(ws, xr, xc, formula.toUtf8().constData(), ff,
                                                      cell.Number),
                          name);
                    continue;
                }
            }
            switch (cell.Kind) {
            case TExcelValue::vtEmpty:
                Check(worksheet_write_blank(ws, xr, xc, formats.Plain(cell.Format)), name);
                break;
            case TExcelValue::vtNumber:
                Check(worksheet_write_number(ws, xr, xc, cell.Number, formats.Plain(cell.Format)),
                      name);
                break;
            case TExcelValue::vtDateTime:
                Check(worksheet_write_number(ws, xr, xc, cell.Number,
                                             formats.Date(cell.Format, cell.Number)),
                      name);
                break;
            case TExcelValue::vtBoolean:
                Check(worksheet_write_boolean(ws, xr, xc, cell.Number != 0 ? 1 : 0,
                                              formats.Plain(cell.Format)),
                      name);
                break;
            case TExcelValue::vtText:
            case TExcelValue::vtError: {
                Check(worksheet_write_string(ws, xr, xc, CellText(sheet, cell, cut),
                                             formats.Plain(cell.Format)),
                      name);
                break;
            }
            }
        }
    }
}

// ---- Rows written straight from the model ----
// A sheet written row by row, without merges or formulas, gets its rows laid out here as the
// writer lays them out in its row-by-row mode: the writer builds the package with the sheet's
// part holding no rows (its columns, panes and the styles of every cell included), and the
// rows are put into that part afterwards. The cells skip the writer's per-cell objects and
// printing, and the part is packed once instead of being copied through two temporary files.

bool DirectRows(const TWorksheet &sheet) {
    return sheet.Merges().isEmpty() && !sheet.HasFormulas() && sheet.LastRow() > 0;
}

// The text of a text or error cell as the writer takes it: cut to the cell limit, ended at a
// zero byte.
std::string_view CellTextView(const TWorksheet &sheet, const TWorksheet::TCell &cell,
                              QByteArray &cut) {
    const char *text = CellText(sheet, cell, cut);
    return std::string_view(text, std::strlen(text));
}

// Whether the writer puts the cell into the sheet: a blank or an empty text only with a format.
bool Written(const TWorksheet &sheet, const TWorksheet::TCell &cell, QByteArray &cut) {
    if (cell.Kind == TExcelValue::vtEmpty)
        return cell.Format != 0;
    if (cell.Kind == TExcelValue::vtText || cell.Kind == TExcelValue::vtError)
        return cell.Format != 0 || !CellTextView(sheet, cell, cut).empty();
    return true;
}

// One sheet of rows written here: its part, the style number of each format as the writer
// gave it, and the range of the cells written.
struct TDirectSheet {
    const TWorksheet *Sheet = nullptr;
    int Part = 0;           // xl/worksheets/sheet<Part>.xml
    std::vector<int> Plain; // by format index; -1 not used
    std::vector<int> Dates; // three per format index, by DateKind
    int FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;

    int Style(const TWorksheet::TCell &c) const {
        return c.Kind == TExcelValue::vtDateTime
                   ? Dates[size_t(c.Format) * 3 + size_t(DateKind(c.Number))]
                   : Plain[size_t(c.Format)];
    }
};

// Gives every format the sheet's cells use its style number, in the order of the cells, as the
// writer does when it writes them; and finds the range of the written cells.
TDirectSheet PlanDirectSheet(TWriter &w, const TWorksheet &sheet, int part) {
    TDirectSheet d;
    d.Sheet = &sheet;
    d.Part = part;
    const size_t n = size_t(sheet.Formats().size());
    d.Plain.assign(n, -1);
    d.Dates.assign(n * 3, -1);
    TSheetFormats formats(w, sheet.Formats());
    QByteArray cut;
    for (int r = 1, last = sheet.LastRow(); r <= last; ++r) {
        const std::span<const TWorksheet::TCell> row = sheet.Row(r);
        for (int c = 1; c <= int(row.size()); ++c) {
            const TWorksheet::TCell &cell = row[size_t(c - 1)];
            if (!Written(sheet, cell, cut))
                continue;
            if (d.FirstRow == 0)
                d.FirstRow = r;
            d.LastRow = r;
            d.FirstCol = d.FirstCol == 0 ? c : qMin(d.FirstCol, c);
            d.LastCol = qMax(d.LastCol, c);
            const bool date = cell.Kind == TExcelValue::vtDateTime;
            int &style = date ? d.Dates[size_t(cell.Format) * 3 + size_t(DateKind(cell.Number))]
                              : d.Plain[size_t(cell.Format)];
            if (style >= 0)
                continue;
            lxw_format *f =
                date ? formats.Date(cell.Format, cell.Number) : formats.Plain(cell.Format);
            style = f ? lxw_format_get_xf_index(f) : 0;
        }
    }
    return d;
}

// Column letters of a 1-based column.
QByteArray ColumnName(int col) {
    QByteArray name;
    for (int c = col; c > 0; c = (c - 1) / 26)
        name.prepend(char('A' + (c - 1) % 26));
    return name;
}

// The XML of a sheet's rows, written through a buffer into a file.
class TRowsXml {
public:
    explicit TRowsXml(QFile &file) : FFile(file), FBuf(Chunk + Slack) {}

    void Put(std::string_view s) {
        Room(s.size());
        std::memcpy(FBuf.data() + FUsed, s.data(), s.size());
        FUsed += s.size();
    }
    void Put(const char *s) { Put(std::string_view(s)); }
    void Put(const QByteArray &s) { Put(std::string_view(s.constData(), size_t(s.size()))); }
    void PutInt(qint64 v) {
        Room(24);
        FUsed = size_t(std::to_chars(FBuf.data() + FUsed, FBuf.data() + FUsed + 24, v).ptr -
                       FBuf.data());
    }
    // As printf's "%.16G" in the C locale.
    void PutNumber(double v) {
        Room(40);
        char *const from = FBuf.data() + FUsed;
        char *const to = std::to_chars(from, from + 40, v, std::chars_format::general, 16).ptr;
        for (char *p = from; p < to; ++p)
            if (*p >= 'a' && *p <= 'z')
                *p = char(*p - 'a' + 'A');
        FUsed = size_t(to - FBuf.data());
    }
    // A cell text: control characters as _xHHHH_, then &, < and > as entities.
    void PutText(std::string_view t) {
        static const char hex[] = "0123456789ABCDEF";
        for (size_t at = 0; at < t.size();) {
            // In pieces, each with room for its longest escaping.
            const size_t n = qMin(t.size() - at, Chunk / 8);
            Room(n * 7);
            char *p = FBuf.data() + FUsed;
            for (const char ch : t.substr(at, n)) {
                const auto b = static_cast<unsigned char>(ch);
                if (b >= 0x20 && ch != '&' && ch != '<' && ch != '>') {
                    *p++ = ch;
                } else if (ch == '&') {
                    p = std::copy_n("&amp;", 5, p);
                } else if (ch == '<') {
                    p = std::copy_n("&lt;", 4, p);
                } else if (ch == '>') {
                    p = std::copy_n("&gt;", 4, p);
                } else if (ch == '\t' || ch == '\n') {
                    *p++ = ch;
                } else {
                    const char esc[] = {'_', 'x', '0', '0', hex[b >> 4], hex[b & 15], '_'};
                    p = std::copy_n(esc, sizeof esc, p);
                }
            }
            FUsed = size_t(p - FBuf.data());
            at += n;
        }
    }
    void Flush() {
        if (FUsed > 0 && FFile.write(FBuf.data(), qint64(FUsed)) != qint64(FUsed))
            BookFailed(FFile.errorString());
        FUsed = 0;
    }

private:
    static constexpr size_t Chunk = size_t(1) << 20;
    static constexpr size_t Slack = 64;

    void Room(size_t n) {
        if (FUsed + n <= FBuf.size())
            return;
        Flush();
        if (n > FBuf.size())
            FBuf.resize(n);
    }

    QFile &FFile;
    std::vector<char> FBuf;
    size_t FUsed = 0;
};

// Whether a text keeps its blanks in Excel: one at its start or end, after escaping.
bool KeepsBlanks(std::string_view t) {
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n'; };
    return !t.empty() && (blank(t.front()) || blank(t.back()));
}

void WriteDirectRows(TRowsXml &x, const TDirectSheet &d) {
    const TWorksheet &sheet = *d.Sheet;
    std::vector<QByteArray> columns(size_t(d.LastCol) + 1);
    for (int c = 1; c <= d.LastCol; ++c)
        columns[size_t(c)] = ColumnName(c);
    QByteArray cut;
    for (int r = d.FirstRow; r <= d.LastRow; ++r) {
        const std::span<const TWorksheet::TCell> row = sheet.Row(r);
        bool open = false;
        for (int c = 1; c <= int(row.size()); ++c) {
            const TWorksheet::TCell &cell = row[size_t(c - 1)];
            if (!Written(sheet, cell, cut))
                continue;
            if (!open) {
                x.Put("<row r=\"");
                x.PutInt(r);
                x.Put("\">");
                open = true;
            }
            x.Put("<c r=\"");
            x.Put(columns[size_t(c)]);
            x.PutInt(r);
            x.Put("\"");
            if (const int style = d.Style(cell)) {
                x.Put(" s=\"");
                x.PutInt(style);
                x.Put("\"");
            }
            switch (cell.Kind) {
            case TExcelValue::vtNumber:
            case TExcelValue::vtDateTime:
                x.Put("><v>");
                x.PutNumber(cell.Number);
                x.Put("</v></c>");
                break;
            case TExcelValue::vtBoolean:
                x.Put(cell.Number != 0 ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>");
                break;
            case TExcelValue::vtText:
            case TExcelValue::vtError: {
                const std::string_view t = CellTextView(sheet, cell, cut);
                if (t.empty()) {
                    x.Put("/>");
                    break;
                }
                x.Put(KeepsBlanks(t) ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                                     : " t=\"inlineStr\"><is><t>");
                x.PutText(t);
                x.Put("</t></is></c>");
                break;
            }
            default:
                x.Put("/>");
                break;
            }
        }
        if (open)
            x.Put("</row>");
    }
}

QString CellName(int row, int col) {
    return QString::fromLatin1(ColumnName(col)) + QString::number(row);
}

// Puts the rows of each sheet into its part of the written book.
void PutDirectRows(const QString &book, const std::vector<TDirectSheet> &sheets,
                   const QByteArray &tempDir) {
    const QString folder = tempDir.isEmpty() ? QDir::tempPath() : QFile::decodeName(tempDir);
    std::vector<std::unique_ptr<QTemporaryFile>> files; // kept until the book is rewritten
    QList<Zip::TEntryFile> parts;
    try {
        for (const TDirectSheet &d : sheets) {
            const QString name = QStringLiteral("xl/worksheets/sheet%1.xml").arg(d.Part);
            // The part as the writer made it: small, without rows.
            const QByteArray part = Zip::ExtractEntry(book, name);
            const QByteArray empty = "<sheetData/>";
            const qsizetype at = part.indexOf(empty);
            if (at < 0)
                throw EExcelError(
                    QStringLiteral("Не удалось записать лист \"%1\": нет места для строк")
                        .arg(d.Sheet->Name()));
            QByteArray head = part.left(at);
            const QByteArray tail = part.mid(at + empty.size());
            const QString range = d.FirstRow == d.LastRow && d.FirstCol == d.LastCol
                                      ? CellName(d.FirstRow, d.FirstCol)
                                      : CellName(d.FirstRow, d.FirstCol) + QLatin1Char(':') +
                                            CellName(d.LastRow, d.LastCol);
            head.replace("<dimension ref=\"A1\"/>",
                         "<dimension ref=\"" + range.toLatin1() + "\"/>");

            auto file =
                std::make_unique<QTemporaryFile>(folder + QStringLiteral("/sheetXXXXXX.xml"));
            if (!file->open())
                BookFailed(file->errorString());
            {
                TRowsXml x(*file);
                x.Put(head);
                x.Put("<sheetData>");
                WriteDirectRows(x, d);
                x.Put("</sheetData>");
                x.Put(tail);
                x.Flush();
            }
            if (!file->flush())
                BookFailed(file->errorString());
            parts.append({name, file->fileName()});
            files.push_back(std::move(file));
        }
        Zip::ReplaceEntries(book, parts);
    } catch (const EZipError &e) {
        BookFailed(e.Message());
    }
}

} // namespace

void TWorkbook::SaveToFile(const QString &fileName, TRowsPath rows) const {
    const QFileInfo target(fileName);
    const QString temp = target.absolutePath() + QStringLiteral("/.~") +
                         QUuid::createUuid().toString(QUuid::Id128).left(12) +
                         QStringLiteral(".xlsx");
    const TCNumbers numbers;
    try {
        // Which sheets get their rows from here, and the sheets of each way.
        std::vector<bool> own;
        std::vector<const TWorksheet *> sheets, direct;
        for (const auto &sheet : FSheets) {
            own.push_back(rows == TRowsPath::Direct && DirectRows(*sheet));
            (own.back() ? direct : sheets).push_back(sheet.get());
        }
        std::vector<TDirectSheet> planned;
        {
            TWriter w(temp, TempDir(MostTempBytes(sheets)));
            if (FSheets.empty()) {
                if (!workbook_add_worksheet(w.Book(), "Лист1"))
                    throw EExcelError(QStringLiteral("Не удалось добавить лист"));
            }
            for (size_t i = 0; i < FSheets.size(); ++i) {
                const TWorksheet &sheet = *FSheets[i];
                // The mode is taken by each sheet as it is added.
                const bool rowByRow = RowByRow(sheet);
                w.Book()->options.constant_memory = rowByRow && !own[i] ? LXW_TRUE : LXW_FALSE;
                lxw_worksheet *ws =
                    workbook_add_worksheet(w.Book(), sheet.Name().toUtf8().constData());
                if (!ws)
                    throw EExcelError(
                        QStringLiteral("Не удалось добавить лист \"%1\"").arg(sheet.Name()));
                if (own[i]) {
                    WriteSheetSetup(ws, sheet);
                    // A sheet none of whose cells is written stays the writer's empty sheet.
                    TDirectSheet d = PlanDirectSheet(w, sheet, int(i) + 1);
                    if (d.FirstRow > 0)
                        planned.push_back(std::move(d));
                } else {
                    WriteSheet(w, ws, sheet, rowByRow);
                }
                if (int(i) + 1 == FActive)
                    worksheet_activate(ws);
            }
            w.Close();
        }
        if (!planned.empty())
            PutDirectRows(temp, planned, TempDir(MostTempBytes(direct)));
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    if (QFileInfo::exists(fileName) && !QFile::remove(fileName)) {
        QFile::remove(temp);
        throw EExcelError(QStringLiteral("Нет доступа к файлу: %1").arg(fileName));
    }
    if (!QFile::rename(temp, fileName)) {
        QFile::remove(temp);
        throw EExcelError(QStringLiteral("Не удалось записать файл: %1").arg(fileName));
    }
}

} // namespace Platform
