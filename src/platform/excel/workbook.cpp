/*
 * Keeps a workbook in memory as compact sheets, fills it from cell writes or from a workbook that
 * is read, and holds the books under construction by file path. A write goes through CellRef,
 * which finds or makes the cell, then Store, which puts the number in the cell or the text in the
 * sheet's text buffer, and FormatIndex, which turns a format into a table index. Cells therefore
 * refer to the texts and formats by position, and these stores are only emptied together. Open
 * keeps a book until Commit or Discard ends it.
 */
#include "platform/excel/workbook.h"
#include "platform/excel/excelreader.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <limits>

namespace Platform {

// The format table and the column memos rely on this comparison: a field left out here would let
// two different looks share one index.
bool TCellFormat::operator==(const TCellFormat &o) const {
    return FontName == o.FontName && FontSize == o.FontSize && Bold == o.Bold &&
           Italic == o.Italic && FontColor == o.FontColor && FillColor == o.FillColor &&
           NumFormat == o.NumFormat && Wrap == o.Wrap && Align == o.Align && Border == o.Border;
}

// Equal formats must hash alike. The flags add at most 15, less than the 131 between two sizes:
// size 10 with bold and wrap gives 1315. The factor 7 keeps equal font and fill colours from
// cancelling out in the XOR.
size_t qHash(const TCellFormat &f, size_t seed) {
    return ::qHash(f.FontName, seed) ^ ::qHash(f.NumFormat, seed) ^
           ::qHash(f.FontSize * 131 + (f.Bold ? 1 : 0) + (f.Italic ? 2 : 0) + (f.Wrap ? 4 : 0) +
                       (f.Border ? 8 : 0),
                   seed) ^
           ::qHash(f.FontColor.isValid() ? f.FontColor.rgb() : 0x1000000u, seed) ^
           ::qHash((f.FillColor.isValid() ? f.FillColor.rgb() : 0x1000000u) * 7u +
                       uint(f.Align.toInt()),
                   seed);
}

QColor ExcelColorIndex(int index) {
    static const QRgb palette[56] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
        0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
        0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
        0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
        0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
        0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
        0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
    // Some colours occur twice, 5 and 32 both being blue, so a colour does not lead back to one
    // number.
    if (index < 1 || index > 56)
        return QColor();
    return QColor(QRgb(0xFF000000u | palette[index - 1]));
}

// ---- TWorksheet ----

void TWorksheet::CheckCell(int row, int col, const QString &sheet) {
    if (row < 1 || row > ExcelMaxRows || col < 1 || col > ExcelMaxCols)
        throw EExcelError(QStringLiteral("Ячейка (строка %1, столбец %2) за пределами листа \"%3\"")
                              .arg(row)
                              .arg(col)
                              .arg(sheet));
}

// Gives the cell for writing, making the row and the cells before it when they do not exist yet;
// new cells are empty with format 0. The reference holds only until the store grows again, so a
// caller finishes with it before asking for another cell.
TWorksheet::TCell &TWorksheet::CellRef(int row, int col) {
    CheckCell(row, col, FName);
    // The stores grow by resizing alone: a larger block is taken in place where it can be,
    // rather than copied into new memory.
    if (row > FRows.size())
        FRows.resize(row);
    TRowPlace &r = FRows[row - 1];
    if (col > r.Room) {
        if (r.Room > 0 && r.At + r.Room == FCells.size()) {
            // The last run of the store grows where it is.
            FCells.resize(r.At + col);
            r.Room = col;
        } else {
            // Rows are mostly as wide as the one above: room for that many cells at once.
            const int above = row >= 2 ? FRows[row - 2].Size : 0;
            // Doubling keeps a row that grows cell by cell from moving each time. With 4 cells
            // stored, 3 in the row above and column 5 wanted, the room is 8. The old run stays in
            // the store unused.
            const int room = qMax(col, qMax(above, r.Size * 2));
            const qsizetype at = FCells.size();
            FCells.resize(at + room);
            std::copy(FCells.cbegin() + r.At, FCells.cbegin() + r.At + r.Size, FCells.begin() + at);
            r.At = at;
            r.Room = room;
        }
    }
    r.Size = qMax(r.Size, col);
    return FCells[r.At + col - 1];
}

int TWorksheet::FormatIndex(const TCellFormat &f) {
    auto it = FFormatIndex.constFind(f);
    if (it != FFormatIndex.constEnd())
        return it.value();
    // The index must fit the 24 bits a cell has for it. Indexes are never reused or moved, since
    // cells already hold them.
    if (FFormats.size() >= MaxFormats)
        throw EExcelError(
            QStringLiteral("Слишком много форматов ячеек на листе \"%1\"").arg(FName));
    FFormats.append(f);
    FFormatIndex.insert(f, int(FFormats.size() - 1));
    return int(FFormats.size() - 1);
}

// The latest format is kept in the first place and the one before it in the second. A column that
// alternates between two formats swaps them and never reaches the hash table.
int TWorksheet::FormatIndex(int col, const TCellFormat &f) {
    if (size_t(col) > FFormatMemos.size())
        FFormatMemos.resize(size_t(col));
    std::array<TFormatMemo, 2> &m = FFormatMemos[size_t(col - 1)];
    if (m[0].Index >= 0 && m[0].Format == f)
        return m[0].Index;
    if (m[1].Index >= 0 && m[1].Format == f) {
        std::swap(m[0], m[1]);
        return m[0].Index;
    }
    m[1] = std::move(m[0]);
    m[0] = {f, FormatIndex(f)};
    return m[0].Index;
}

// Appends one text record and returns its offset, which the cell keeps in 32 bits; hence the
// limit. The buffer first grows for the worst case and is cut afterwards: "Да" takes 4 + 6 + 1
// bytes at first and 4 + 4 + 1 in the end.
quint32 TWorksheet::AddText(const QString &text) {
    const qsizetype at = FTexts.size();
    const qsizetype n = text.size();
    const qsizetype room = 3 * n; // UTF-8 bytes of one UTF-16 unit at most
    if (at + qsizetype(sizeof(quint32)) + room + 1 > qsizetype(std::numeric_limits<quint32>::max()))
        throw EExcelError(QStringLiteral("Слишком много текста на листе \"%1\"").arg(FName));
    FTexts.resize(at + qsizetype(sizeof(quint32)) + room + 1);
    char *const start = FTexts.data() + at + sizeof(quint32);
    // The ASCII start as it is, the rest through the encoder.
    const QChar *const units = text.constData();
    qsizetype i = 0;
    while (i < n && units[i].unicode() < 0x80) {
        start[i] = char(units[i].unicode());
        ++i;
    }
    char *end = start + i;
    if (i < n) {
        QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        end = utf8.appendToBuffer(end, QStringView(text).sliced(i));
    }
    *end = '\0';
    const quint32 size = quint32(end - start);
    // The size is copied bytewise because a record can start at an offset that is not aligned for
    // a quint32.
    std::memcpy(FTexts.data() + at, &size, sizeof size);
    FTexts.resize(end + 1 - FTexts.constData());
    return quint32(at);
}

// Writes the value and leaves the cell's format alone. AddText may throw, so it runs before the
// memo and the cell are changed, and a failed write leaves both as they were.
void TWorksheet::Store(TCell &c, int col, const TExcelValue &v) {
    if (v.Kind == TExcelValue::vtText || v.Kind == TExcelValue::vtError) {
        // Columns mostly repeat a few texts: one of the last two shares its place.
        if (size_t(col) > FTextMemos.size())
            FTextMemos.resize(size_t(col));
        std::array<TTextMemo, 2> &m = FTextMemos[size_t(col - 1)];
        if (m[0].Used && m[0].Text == v.Str) {
            c.Text = m[0].At;
        } else if (m[1].Used && m[1].Text == v.Str) {
            std::swap(m[0], m[1]);
            c.Text = m[0].At;
        } else {
            const quint32 at = AddText(v.Str);
            m[1] = std::move(m[0]);
            m[0] = {v.Str, at, true};
            c.Text = at;
        }
    } else {
        c.Number = v.Number;
    }
    c.Kind = quint8(v.Kind);
}

// Only for text and error cells, as the other kinds keep a number in the same bytes. The pointer
// goes into the shared text buffer and is good only until a text is added or the sheet is cleared.
const char *TWorksheet::CellUtf8(const TCell &c, qsizetype *size) const {
    const char *const at = FTexts.constData() + c.Text;
    if (size) {
        quint32 n = 0;
        std::memcpy(&n, at, sizeof n);
        *size = qsizetype(n);
    }
    return at + sizeof(quint32);
}

TExcelValue TWorksheet::CellValue(const TCell &c) const {
    TExcelValue v;
    v.Kind = TExcelValue::TKind(c.Kind);
    if (v.Kind == TExcelValue::vtText || v.Kind == TExcelValue::vtError) {
        qsizetype size = 0;
        const char *const text = CellUtf8(c, &size);
        v.Str = QString::fromUtf8(text, size);
    } else if (v.Kind != TExcelValue::vtEmpty) {
        v.Number = c.Number;
    }
    return v;
}

namespace {
// Row 2, column 3 gives 8589934595, which is 2 * 2^32 + 3, so no two cells share a key.
quint64 FormulaKey(int row, int col) {
    return (quint64(quint32(row)) << 32) | quint32(col);
}
} // namespace

// The value goes first: SetValue checks the bounds and removes a formula stored for the cell, so
// the new one has to be inserted after it.
void TWorksheet::SetFormula(int row, int col, const QString &formula, double result, bool date) {
    SetValue(row, col, date ? TExcelValue::FromDateTime(result) : TExcelValue::FromNumber(result));
    FFormulas.insert(FormulaKey(row, col), formula);
}

QString TWorksheet::Formula(int row, int col) const {
    return FFormulas.value(FormulaKey(row, col));
}

void TWorksheet::SetValue(int row, int col, const TExcelValue &v) {
    if (!FFormulas.isEmpty())
        FFormulas.remove(FormulaKey(row, col));
    // Emptying a cell keeps its format and creates nothing: a cell that was not stored stays so,
    // and the row does not grow.
    if (v.IsEmpty()) {
        CheckCell(row, col, FName);
        if (row <= FRows.size() && col <= FRows[row - 1].Size)
            Store(FCells[FRows[row - 1].At + col - 1], col, v);
        return;
    }
    Store(CellRef(row, col), col, v);
}

// Makes the cell even when it has no value, so a format other than the default widens the range
// that LastRow and LastCol report.
void TWorksheet::SetFormat(int row, int col, const TCellFormat &f) {
    TCell &c = CellRef(row, col);
    c.Format = FormatIndex(col, f);
}

void TWorksheet::SetCell(int row, int col, const TExcelValue &v, const TCellFormat &f) {
    if (!FFormulas.isEmpty())
        FFormulas.remove(FormulaKey(row, col));
    // The reference stays good through the next two steps, since Store and FormatIndex grow the
    // text and format stores but not the cell store.
    TCell &c = CellRef(row, col);
    Store(c, col, v);
    c.Format = FormatIndex(col, f);
}

TExcelValue TWorksheet::Value(int row, int col) const {
    const std::span<const TCell> r = Row(row);
    return col >= 1 && size_t(col) <= r.size() ? CellValue(r[size_t(col - 1)]) : TExcelValue();
}

TCellFormat TWorksheet::Format(int row, int col) const {
    const std::span<const TCell> r = Row(row);
    return col >= 1 && size_t(col) <= r.size() ? FFormats[r[size_t(col - 1)].Format]
                                               : TCellFormat();
}

// The span covers the cells in use, not the spare room behind them, and points into the cell
// store, so a later write that grows the store invalidates it. A skipped row gives an empty span.
std::span<const TWorksheet::TCell> TWorksheet::Row(int row) const {
    if (row < 1 || row > FRows.size())
        return {};
    const TRowPlace &r = FRows[row - 1];
    return {FCells.constData() + r.At, size_t(r.Size)};
}

void TWorksheet::Merge(int row, int col, int rows, int cols) {
    if (rows < 1 || cols < 1 || (rows == 1 && cols == 1))
        return;
    CheckCell(row, col, FName);
    // The far corner is checked too, so the whole range lies on the sheet.
    CheckCell(row + rows - 1, col + cols - 1, FName);
    const QRect r(col, row, cols, rows);
    // Exports merge in row order: a merge below all others overlaps none.
    bool below = true;
    if (!FMerges.isEmpty())
        below = row > FMergeBottom;
    // Raised only after the comparison above, which needs the bottom of the earlier merges.
    // Dropping a merge does not lower it; that can cost a needless search but cannot miss an
    // overlap.
    FMergeBottom = qMax(FMergeBottom, r.bottom());
    if (below) {
        FMerges.append(r);
        return;
    }
    FMerges.erase(std::remove_if(FMerges.begin(), FMerges.end(),
                                 [&](const QRect &m) { return m.intersects(r); }),
                  FMerges.end());
    FMerges.append(r);
}

void TWorksheet::SetColumnWidth(int col, double width) {
    CheckCell(1, col, FName);
    // A negative width is removed rather than stored, and ColumnWidth then answers -1.
    if (width < 0)
        FWidths.remove(col);
    else
        FWidths.insert(col, qMin(width, 255.0));
}

void TWorksheet::SetColumnHidden(int col, bool hidden) {
    CheckCell(1, col, FName);
    if (hidden)
        FHidden.insert(col, true);
    else
        FHidden.remove(col);
}

// The memos hold places in the text buffer and indexes into the format table, so they must go with
// them: a kept memo would give a new cell a place that no longer exists. The default format
// returns at index 0, which new cells name.
void TWorksheet::Clear() {
    FRows.clear();
    FCells.clear();
    FTexts.clear();
    FTextMemos.clear();
    FFormats = {TCellFormat()};
    FFormatIndex = {{TCellFormat(), 0}};
    FFormatMemos.clear();
    FMerges.clear();
    FMergeBottom = 0;
    FWidths.clear();
    FHidden.clear();
    FFormulas.clear();
    FFrozenRows = 0;
    FFrozenCols = 0;
}

void TWorksheet::Reserve(int rows, int cols) {
    if (rows <= 0 || cols <= 0)
        return;
    // A sparse sheet stores fewer cells: beyond this much the store grows as it is written.
    constexpr qsizetype MaxReserved = qsizetype(1) << 24;
    FRows.reserve(FRows.size() + rows);
    // The product is taken in qsizetype, as it can exceed an int. A request for 1000000 rows of 50
    // cells is cut from 50000000 to 16777216 cells.
    FCells.reserve(FCells.size() + qMin(qsizetype(rows) * cols, MaxReserved));
}

void TWorksheet::FreezePanes(int rows, int cols) {
    // The limits themselves are refused, so at least one row and one column are left to scroll.
    if (rows < 0 || cols < 0 || rows >= ExcelMaxRows || cols >= ExcelMaxCols)
        throw EExcelError(
            QStringLiteral("Недопустимое закрепление областей на листе \"%1\"").arg(FName));
    FFrozenRows = rows;
    FFrozenCols = cols;
}

// Searches from the bottom, because rows can end in cells that were emptied or never filled; those
// with the default format do not count.
int TWorksheet::LastRow() const {
    for (int r = int(FRows.size()); r >= 1; --r)
        for (const TCell &c : Row(r))
            if (!c.IsEmpty() || c.Format != 0)
                return r;
    return 0;
}

int TWorksheet::LastCol() const {
    int last = 0;
    for (int row = 1; row <= FRows.size(); ++row) {
        const std::span<const TCell> r = Row(row);
        // Only the columns past the best so far are looked at: with last at 5, a row of 8 cells is
        // checked at 8, 7 and 6.
        for (int c = int(r.size()); c > last; --c)
            if (!r[size_t(c - 1)].IsEmpty() || r[size_t(c - 1)].Format != 0) {
                last = c;
                break;
            }
    }
    return last;
}

// ---- TWorkbook ----

TWorksheet &TWorkbook::Sheet(int index) & {
    if (index < 1 || index > SheetCount())
        throw EExcelError(QStringLiteral("В книге нет листа номер %1").arg(index));
    // Sheets are held by pointer, so this reference survives adding and moving other sheets and
    // ends when the sheet is removed.
    return *FSheets[size_t(index - 1)];
}

const TWorksheet &TWorkbook::Sheet(int index) const & {
    return const_cast<TWorkbook *>(this)->Sheet(index);
}

int TWorkbook::IndexOf(const QString &name) const {
    for (size_t i = 0; i < FSheets.size(); ++i)
        if (FSheets[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
            return int(i) + 1;
    return 0;
}

TWorksheet *TWorkbook::SheetByName(const QString &name) {
    const int i = IndexOf(name);
    return i ? FSheets[size_t(i - 1)].get() : nullptr;
}

QStringList TWorkbook::SheetNames() const {
    QStringList names;
    for (const auto &s : FSheets)
        names.append(s->Name());
    return names;
}

// Checks the form of the name only; whether it is taken is for the caller to test. The length
// counts UTF-16 units, and control characters and an apostrophe at either end are refused as well.
void TWorkbook::CheckSheetName(const QString &name) {
    static const QString bad = QStringLiteral(":\\/?*[]");
    bool ok = !name.isEmpty() && name.size() <= 31 && !name.startsWith(QLatin1Char('\'')) &&
              !name.endsWith(QLatin1Char('\''));
    for (QChar c : name)
        if (bad.contains(c) || c.unicode() < 32)
            ok = false;
    if (!ok)
        throw EExcelError(QStringLiteral("Недопустимое имя листа \"%1\"").arg(name));
}

TWorksheet &TWorkbook::AddSheet(const QString &name, int position) {
    CheckSheetName(name);
    if (IndexOf(name))
        throw EExcelError(QStringLiteral("Лист \"%1\" уже есть в книге").arg(name));
    if (position < 1 || position > SheetCount())
        position = SheetCount() + 1;
    FSheets.insert(FSheets.begin() + (position - 1), std::make_unique<TWorksheet>(name));
    // The selection follows its sheet: with sheet 2 active, inserting at 1 makes it 3. The first
    // sheet of an empty book must leave the number at 1.
    if (SheetCount() > 1 && position <= FActive)
        ++FActive;
    return *FSheets[size_t(position - 1)];
}

void TWorkbook::RemoveSheet(int index) {
    // Called for its range check, before the erase relies on the index.
    Sheet(index);
    FSheets.erase(FSheets.begin() + (index - 1));
    // With 3 active, removing 1 gives 2. With the last of 3 active, removing it selects the new
    // last, 2. Removing active sheet 1 selects the one that takes its place, and an emptied book
    // goes back to 1.
    if (FActive > index || FActive > SheetCount())
        --FActive;
    FActive = qMax(1, FActive);
}

void TWorkbook::MoveSheet(int from, int to) {
    Sheet(from);
    Sheet(to);
    auto sheet = std::move(FSheets[size_t(from - 1)]);
    FSheets.erase(FSheets.begin() + (from - 1));
    // The number to counts positions after the removal, so it needs no correction when the sheet
    // moves towards the end.
    FSheets.insert(FSheets.begin() + (to - 1), std::move(sheet));
    if (FActive == from)
        FActive = to;
    else if (from < FActive && to >= FActive)
        --FActive;
    else if (from > FActive && to <= FActive)
        ++FActive;
}

void TWorkbook::RenameSheet(int index, const QString &name) {
    TWorksheet &s = Sheet(index);
    CheckSheetName(name);
    const int other = IndexOf(name);
    // A match with the sheet itself is allowed, so a name can be changed in letter case alone.
    if (other && other != index)
        throw EExcelError(QStringLiteral("Лист \"%1\" уже есть в книге").arg(name));
    s.FName = name;
}

void TWorkbook::SetActiveSheet(int index) {
    Sheet(index);
    FActive = index;
}

// Copies sheet by sheet through the ordinary setters, so their checks apply here too: a sheet name
// or range they refuse raises EExcelError and no workbook is returned.
TWorkbook TWorkbook::LoadFromFile(const QString &fileName) {
    TExcelReader reader(fileName);
    TWorkbook wb;
    const QStringList names = reader.SheetNames();
    for (int i = 1; i <= names.size(); ++i) {
        const TSheetData data = reader.ReadSheet(i);
        TWorksheet &s = wb.AddSheet(data.Name);
        for (const TSheetCell &c : data.Cells) {
            if (c.Bold || !c.NumFormat.isEmpty()) {
                TCellFormat f;
                f.Bold = c.Bold;
                f.NumFormat = c.NumFormat;
                s.SetCell(c.Row, c.Col, c.Value, f);
            } else {
                s.SetValue(c.Row, c.Col, c.Value);
            }
        }
        s.SetTabColor(data.TabColor);
        s.FreezePanes(data.FrozenRows, data.FrozenCols);
        for (const QRect &m : data.Merges)
            s.Merge(m.y(), m.x(), m.height(), m.width());
    }
    return wb;
}

namespace {

// One table for the whole process, made on first use. It holds pointers, so a reference given out
// by Open stays good when other books are added.
QHash<QString, std::shared_ptr<TWorkbook>> &OpenBooks() {
    static QHash<QString, std::shared_ptr<TWorkbook>> books;
    return books;
}

// Different spellings of one path must meet in one key: "a/../b.xlsx" and "b.xlsx" do. A relative
// name is resolved against the current directory at each call.
QString BookKey(const QString &fileName) {
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

} // namespace

TWorkbook &TWorkbook::Open(const QString &fileName) {
    const QString key = BookKey(fileName);
    auto it = OpenBooks().find(key);
    if (it != OpenBooks().end())
        return **it;
    // The book is entered in the table only after loading, so a file that fails to load leaves no
    // entry behind.
    auto book = std::make_shared<TWorkbook>(QFileInfo::exists(fileName) ? LoadFromFile(fileName)
                                                                        : TWorkbook());
    OpenBooks().insert(key, book);
    return *book;
}

bool TWorkbook::IsOpen(const QString &fileName) {
    return OpenBooks().contains(BookKey(fileName));
}

void TWorkbook::Commit(const QString &fileName) {
    const QString key = BookKey(fileName);
    // This copy of the pointer keeps the book alive for saving once the table has let it go.
    // References from Open must not be used afterwards.
    auto book = OpenBooks().value(key);
    if (!book)
        return;
    OpenBooks().remove(key); // forgotten also when writing fails
    book->SaveToFile(fileName);
}

// Drops the unsaved changes and leaves the file on disk alone; the next Open starts from that file
// again.
void TWorkbook::Discard(const QString &fileName) {
    OpenBooks().remove(BookKey(fileName));
}

} // namespace Platform
