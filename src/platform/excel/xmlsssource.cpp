// XML Spreadsheet 2003 ("<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet">").
#include "platform/excel/excelsources_p.h"
#include "platform/excel/xmlstream_p.h"

namespace Platform {

namespace {

const char SpreadsheetNs[] = "urn:schemas-microsoft-com:office:spreadsheet";

// The constructor parses the whole document into FSheets, and the other public methods answer from
// there. The XML bytes are therefore needed only while the object is built.
class TXmlSpreadsheetSource : public TWorkbookSource {
public:
    TXmlSpreadsheetSource(const QString &fileName, const QByteArray &data) : FFileName(fileName) {
        TXmlStream x(data, fileName);
        bool root = true;
        while (x.Next()) {
            if (!x.IsStart())
                continue;
            // The first start element decides whether this is a workbook at all: both its local
            // name and its namespace must match. Later elements are searched for worksheets.
            if (root) {
                if (x.Name() != "Workbook" || x.NamespaceUri() != SpreadsheetNs)
                    ThrowNotWorkbook(fileName);
                root = false;
                continue;
            }
            if (x.Name() == "Worksheet" && x.NamespaceUri() == SpreadsheetNs)
                FSheets.append(ReadWorksheet(x));
        }
        if (root)
            ThrowNotWorkbook(fileName);
    }

    QStringList SheetNames() const override {
        QStringList names;
        for (const TSheetData &s : FSheets)
            names.append(s.Name);
        return names;
    }

    // QVector::value gives a default TSheetData for an index out of range instead of asserting.
    TSheetData ReadSheet(int index) const override { return FSheets.value(index); }

private:
    // Reads from the Worksheet's start to its end tag, so the constructor's loop goes on with what
    // follows the sheet. Rows and columns count from 1; 0 means none was seen yet.
    TSheetData ReadWorksheet(TXmlStream &x) const {
        TSheetData sheet;
        sheet.Name = x.Attr("Name");
        // An empty element has no end node, so the loop below would run on into the next sheet.
        if (x.IsEmptyElement())
            return sheet;
        const int depth = x.Depth();
        int row = 0;
        int col = 0;
        while (x.Next()) {
            if (x.IsEnd() && x.Depth() == depth)
                break;
            if (!x.IsStart() || x.NamespaceUri() != SpreadsheetNs)
                continue;
            const QByteArray n = x.Name();
            if (n == "Row") {
                // An empty row 3 with Span 2 leaves row at 5, so the next row without an Index is
                // 6.
                row = Index(x, row);
                col = 0;
                // A row that spans others ("Span") counts them.
                bool ok = false;
                const int span = x.Attr("Span").toInt(&ok);
                if (x.IsEmptyElement() && ok && span > 0)
                    row += span;
            } else if (n == "Cell") {
                if (row == 0)
                    row = 1;
                // Index() checks against the row limit and only for a given attribute, so the
                // column needs its own bound afterwards.
                col = Index(x, col);
                if (col > ExcelMaxCols)
                    ThrowCorrupt(FFileName);
                const int across = qMax(0, x.Attr("MergeAcross").toInt());
                const int down = qMax(0, x.Attr("MergeDown").toInt());
                // MergeAcross and MergeDown count the cells beyond the first: column 2, row 2 with
                // 2 and 1 gives QRect(2, 2, 3, 2). The attributes are read before ReadCell moves
                // the stream off the cell.
                if (across > 0 || down > 0)
                    sheet.Merges.append(QRect(col, row, across + 1, down + 1));
                AddCell(sheet, row, col, ReadCell(x));
                // The next cell without an Index comes after the merged ones: column 2 with
                // MergeAcross 2 is followed by column 5.
                col += across;
            } else if (n == "Names" || n == "WorksheetOptions" || n == "AutoFilter" ||
                       n == "ConditionalFormatting" || n == "DataValidation") {
                x.SkipSubtree();
            }
        }
        return sheet;
    }

    // ss:Index when given (from 1), else the previous one + 1.
    int Index(TXmlStream &x, int previous) const {
        const QString s = x.Attr("Index");
        // Null means that the attribute is absent. One that is present but empty goes on to toInt,
        // fails there and counts as corrupt.
        if (s.isNull())
            return previous + 1;
        bool ok = false;
        const int i = s.toInt(&ok);
        // Positions must rise: after row 4, Index 6 leaves row 5 empty, while Index 4 is corrupt.
        // As previous is at least 0, this also refuses 0 and negative numbers.
        if (!ok || i <= previous || i > ExcelMaxRows)
            ThrowCorrupt(FFileName);
        return i;
    }

    // Takes the value from the cell's Data child and leaves the stream on the cell's end tag. With
    // several Data elements the last one wins; with none the value stays default.
    TExcelValue ReadCell(TXmlStream &x) const {
        if (x.IsEmptyElement())
            return TExcelValue();
        const int depth = x.Depth();
        TExcelValue value;
        while (x.Next()) {
            if (x.IsEnd() && x.Depth() == depth)
                break;
            if (!x.IsStart())
                continue;
            if (x.Name() != "Data") {
                x.SkipSubtree(); // comments, smart tags
                continue;
            }
            // The type has to be read first, as ReadElementText moves on to the end tag, where the
            // attributes are gone.
            const QString type = x.Attr("Type");
            const QString text = x.ReadElementText();
            if (type == QLatin1String("Number")) {
                bool ok = false;
                const double d = text.trimmed().toDouble(&ok);
                // A number or date that can't be parsed is kept as text, so its content isn't
                // lost.
                value = ok ? TExcelValue::FromNumber(d) : TExcelValue::FromText(text);
            } else if (type == QLatin1String("DateTime")) {
                double serial = 0;
                value = IsoToSerial(text, serial) ? TExcelValue::FromDateTime(serial)
                                                  : TExcelValue::FromText(text);
            } else if (type == QLatin1String("Boolean")) {
                value = TExcelValue::FromBool(text.trimmed() == QLatin1String("1"));
            } else if (type == QLatin1String("Error")) {
                value = TExcelValue::FromError(text);
            } else {
                value = TExcelValue::FromText(text);
            }
        }
        return value;
    }

    QString FFileName;
    QVector<TSheetData> FSheets;
};

} // namespace

std::unique_ptr<TWorkbookSource> OpenXmlSpreadsheetSource(const QString &fileName,
                                                          const QByteArray &data) {
    return std::make_unique<TXmlSpreadsheetSource>(fileName, data);
}

} // namespace Platform
