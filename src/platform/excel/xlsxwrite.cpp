// TWorkbook::SaveToFile through libxlsxwriter.
#include "platform/excel/workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUuid>

#include <xlsxwriter.h>

#include <algorithm>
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
            throw EExcelError(QStringLiteral("Не удалось записать книгу Excel: %1")
                                  .arg(QString::fromUtf8(lxw_strerror(rc))));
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

void WriteSheet(TWriter &w, lxw_worksheet *ws, const TWorksheet &sheet, bool rowByRow) {
    const QString &name = sheet.Name();
    TSheetFormats formats(w, sheet.Formats());
    QByteArray cut; // a text cut to the longest a cell holds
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

} // namespace

void TWorkbook::SaveToFile(const QString &fileName) const {
    const QFileInfo target(fileName);
    const QString temp = target.absolutePath() + QStringLiteral("/.~") +
                         QUuid::createUuid().toString(QUuid::Id128).left(12) +
                         QStringLiteral(".xlsx");
    try {
        std::vector<const TWorksheet *> sheets;
        for (const auto &sheet : FSheets)
            sheets.push_back(sheet.get());
        TWriter w(temp, TempDir(MostTempBytes(sheets)));
        if (FSheets.empty()) {
            if (!workbook_add_worksheet(w.Book(), "Лист1"))
                throw EExcelError(QStringLiteral("Не удалось добавить лист"));
        }
        for (size_t i = 0; i < FSheets.size(); ++i) {
            const TWorksheet &sheet = *FSheets[i];
            // The mode is taken by each sheet as it is added.
            const bool rowByRow = RowByRow(sheet);
            w.Book()->options.constant_memory = rowByRow ? LXW_TRUE : LXW_FALSE;
            lxw_worksheet *ws = workbook_add_worksheet(w.Book(), sheet.Name().toUtf8().constData());
            if (!ws)
                throw EExcelError(
                    QStringLiteral("Не удалось добавить лист \"%1\"").arg(sheet.Name()));
            WriteSheet(w, ws, sheet, rowByRow);
            if (int(i) + 1 == FActive)
                worksheet_activate(ws);
        }
        w.Close();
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
