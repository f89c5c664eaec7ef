/*
 * Opens an Excel workbook, tells its format from the first bytes rather than the file extension,
 * and hands the reading to a source made for that format. The reader counts sheets from 1 and its
 * source from 0, so each call shifts the number on its way through. The free functions are shared
 * tools for filling a TSheetData, converting ISO dates and raising errors with one wording. Cells
 * are kept as a list in the order written, which Matrix, Value and Cell then search or spread out.
 */
#include "platform/excel/excelreader.h"
#include "platform/excel/excelsources_p.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTime>

namespace Platform {

namespace {

// A workbook we read whole into memory; larger files are refused rather than exhausting memory.
constexpr qint64 MaxWorkbookBytes = qint64(1) << 31;

// The length is tested first, so a file shorter than the signature simply does not match. len must
// not exceed the length of magic.
bool StartsWith(const QByteArray &data, const char *magic, int len) {
    return data.size() >= len && memcmp(data.constData(), magic, size_t(len)) == 0;
}

} // namespace

void ThrowCorrupt(const QString &fileName) {
    throw EExcelError(QStringLiteral("Книга Excel повреждена или не полностью записана: %1")
                          .arg(QFileInfo(fileName).fileName()));
}

void ThrowNotWorkbook(const QString &fileName) {
    throw EExcelError(
        QStringLiteral("Файл не является книгой Excel: %1").arg(QFileInfo(fileName).fileName()));
}

void ThrowProtected(const QString &fileName) {
    throw EExcelError(
        QStringLiteral("Книга Excel защищена паролем: %1").arg(QFileInfo(fileName).fileName()));
}

// Empty values are left out, so LastRow and LastCol mark the last cell that holds something. A
// place written twice is kept twice, and the lookups settle which one counts.
void AddCell(TSheetData &sheet, int row, int col, const TExcelValue &v) {
    if (v.IsEmpty())
        return;
    TSheetCell cell;
    cell.Row = row;
    cell.Col = col;
    cell.Value = v;
    sheet.Cells.append(cell);
    sheet.LastRow = qMax(sheet.LastRow, row);
    sheet.LastCol = qMax(sheet.LastCol, col);
}

// Turns a date, a time or both into days since 1899-12-30, with the time as a fraction of a day.
// "2024-01-15T12:00:00" gives 45306 + 43200 / 86400 = 45306.5; "06:30" alone keeps day 0 and gives
// about 0.2708. serial is written only on success.
bool IsoToSerial(const QString &text, double &serial) {
    const QString t = text.trimmed();
    QDate date(1899, 12, 30);
    QString timePart;
    if (t.size() >= 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-')) {
        date = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            return false;
        if (t.size() > 10) {
            if (t[10] != QLatin1Char('T') && t[10] != QLatin1Char(' '))
                return false;
            timePart = t.mid(11);
        }
    } else {
        timePart = t;
        if (timePart.isEmpty())
            return false;
    }
    double fraction = 0;
    if (!timePart.isEmpty()) {
        // The "Z" is dropped without shifting the time. An offset such as "+03:00" is refused,
        // because its extra colon breaks the split below.
        if (timePart.endsWith(QLatin1Char('Z')))
            timePart.chop(1);
        const QStringList hms = timePart.split(QLatin1Char(':'));
        if (hms.size() < 2 || hms.size() > 3)
            return false;
        bool ok1 = false, ok2 = false, ok3 = true;
        const int h = hms[0].toInt(&ok1);
        const int m = hms[1].toInt(&ok2);
        const double s = hms.size() == 3 ? hms[2].toDouble(&ok3) : 0.0;
        // Seconds may reach just under 61, which lets a leap second through.
        if (!ok1 || !ok2 || !ok3 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s >= 61)
            return false;
        fraction = (h * 3600.0 + m * 60.0 + s) / 86400.0;
    }
    serial = double(QDate(1899, 12, 30).daysTo(date)) + fraction;
    return true;
}

// A lastCol below 1 means the sheet's own width. A smaller one cuts off the columns beyond it, and
// a larger one widens the matrix.
TValueMatrix TSheetData::Matrix(int lastCol) const {
    const int cols = lastCol >= 1 ? lastCol : LastCol;
    TValueMatrix m(LastRow, cols);
    for (const TSheetCell &c : Cells)
        if (c.Col <= cols)
            m.Set(c.Row, c.Col, c.Value);
    return m;
}

// Goes through all the cells on every call; to read many of them, build a Matrix once.
TExcelValue TSheetData::Value(int row, int col) const {
    TExcelValue v;
    for (const TSheetCell &c : Cells)
        if (c.Row == row && c.Col == col)
            v = c.Value; // the last one written wins
    return v;
}

// For a place without a cell the result still carries the row and column asked for, with the other
// fields at their defaults.
TSheetCell TSheetData::Cell(int row, int col) const {
    TSheetCell cell;
    cell.Row = row;
    cell.Col = col;
    for (const TSheetCell &c : Cells)
        if (c.Row == row && c.Col == col)
            cell = c;
    return cell;
}

// Looks at the start only: whatever begins with "<" counts as XmlSpreadsheet, even if the rest is
// something else.
TWorkbookFormat DetectWorkbookFormat(const QByteArray &head) {
    if (StartsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return TWorkbookFormat::Xls;
    if (StartsWith(head, "PK\x03\x04", 4) || StartsWith(head, "PK\x05\x06", 4))
        return TWorkbookFormat::Xlsx;
    if (StartsWith(head, "\xFF\xFE", 2) || StartsWith(head, "\xFE\xFF", 2))
        return TWorkbookFormat::XmlSpreadsheet; // UTF-16 text: only XML is accepted below
    // Steps over a three-byte prefix and blanks before the first "<". A head made up of blanks
    // alone ends as Unknown.
    int i = StartsWith(head, "\xEF\xBB\xBF", 3) ? 3 : 0;
    while (i < head.size() &&
           (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    if (i < head.size() && head[i] == '<')
        return TWorkbookFormat::XmlSpreadsheet;
    return TWorkbookFormat::Unknown;
}

TWorkbookFormat DetectWorkbookFormat(const QString &fileName) {
    QFile f(fileName);
    // A file that can't be opened is Unknown here, with no exception; the TExcelReader constructor
    // tells the two cases apart.
    if (!f.open(QIODevice::ReadOnly))
        return TWorkbookFormat::Unknown;
    return DetectWorkbookFormat(f.read(512));
}

TExcelReader::TExcelReader(const QString &fileName) : FFileName(fileName) {
    QFileInfo info(fileName);
    if (!info.isFile())
        throw EExcelError(QStringLiteral("Файл не найден: %1").arg(fileName));
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EExcelError(
            QStringLiteral("Файл не открывается: %1 (%2)").arg(fileName, f.errorString()));
    if (f.size() > MaxWorkbookBytes)
        throw EExcelError(QStringLiteral("Файл слишком велик для книги Excel: %1").arg(fileName));
    // peek leaves the read position at 0, so readAll below returns the whole file; read would lose
    // its first 512 bytes.
    FFormat = DetectWorkbookFormat(f.peek(512));
    switch (FFormat) {
    case TWorkbookFormat::Xls:
        // This source opens the file by name itself, so our handle is closed first.
        f.close();
        FSource = OpenXlsSource(fileName);
        break;
    case TWorkbookFormat::Xlsx:
        FSource = OpenXlsxSource(fileName, f.readAll());
        break;
    case TWorkbookFormat::XmlSpreadsheet:
        FSource = OpenXmlSpreadsheetSource(fileName, f.readAll());
        break;
    case TWorkbookFormat::Unknown:
        // Throws, so no reader exists without a known format and the other methods use FSource
        // untested.
        ThrowNotWorkbook(fileName);
    }
}

TExcelReader::~TExcelReader() = default;

QStringList TExcelReader::SheetNames() const {
    return FSource->SheetNames();
}

// An active sheet the source gives out of range becomes 1: -1 turns into 0, fails the test and
// falls back to the first sheet.
int TExcelReader::ActiveSheet() const {
    const int i = FSource->ActiveSheet() + 1;
    return i >= 1 && i <= SheetNames().size() ? i : 1;
}

TSheetData TExcelReader::ReadSheet(int index) const {
    const int count = SheetNames().size();
    if (index < 1 || index > count)
        throw EExcelError(QStringLiteral("В книге %1 нет листа номер %2")
                              .arg(QFileInfo(FFileName).fileName())
                              .arg(index));
    return FSource->ReadSheet(index - 1);
}

// An exact match goes before one that ignores case: with sheets "Data" and "DATA", "DATA" gives 2,
// while "data" gives 1, the first that fits. 0 means no such sheet.
int TExcelReader::IndexOf(const QString &name) const {
    const QStringList names = SheetNames();
    int i = names.indexOf(name);
    if (i < 0)
        for (int k = 0; k < names.size() && i < 0; ++k)
            if (names[k].compare(name, Qt::CaseInsensitive) == 0)
                i = k;
    return i + 1;
}

TSheetData TExcelReader::ReadSheet(const QString &name) const {
    const int i = IndexOf(name);
    if (i < 1)
        throw EExcelError(QStringLiteral("В книге %1 нет листа \"%2\"")
                              .arg(QFileInfo(FFileName).fileName(), name));
    return FSource->ReadSheet(i - 1);
}

} // namespace Platform
