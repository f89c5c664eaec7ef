#include "readers/mts/xls.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/format.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "platform/xml/xmlsubtrees.h"
#include "readers/mts/common.h"

#include <QHash>

#include <array>
#include <cmath>
#include <memory>

namespace Korimo::Loaders::MTS::XLS {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::TSettings;
using Korimo::Classes::Exceptions::TxException;
using Platform::TXmlNode;
namespace CC = Korimo::CommonConst;

namespace {

const QString Data = QStringLiteral("Data");

bool HasData(const TXmlNode &cell) {
    return !cell.IsNull() && !cell.ChildNode(Data).IsNull();
}

QString DataText(const TXmlNode &cell) {
    return cell.ChildNode(Data).Text();
}

// The text of a cell: that of its first child node.
QString CellText(const TXmlNode &cell) {
    return cell.FirstChild().Text();
}

// A label and value pair starts at cell when it and its next sibling both hold a value.
bool CellPair(const TXmlNode &cell, QString &label, QString &value) {
    const TXmlNode next = cell.NextSibling();
    if (!HasData(cell) || !HasData(next))
        return false;
    label = DataText(cell).toLower();
    value = DataText(next);
    return true;
}

QString AsciiLower(const QString &s) {
    QString r = s;
    for (QChar &c : r)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return r;
}

// A whole number in the 32-bit range, or false.
bool ReadInt(const QString &text, int &value) {
    return Rtl::TryStrToInt(text, value);
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("МТС: Excel"), QStringLiteral("10.07.2014"), QString(),
                  QStringLiteral("*.xls"), QStringLiteral("*.xls|*.xls|*.*|*.*"));
}

// ---- Field routines ------------------------------------------------------------------------

QString TLoader::ExtractText(const QString &text, const QString &StartMarker,
                             const QString &EndMarker) {
    return Common::ExtractText(text, StartMarker, EndMarker);
}

QString TLoader::ParseCallDateTime(const QString &Date, const QString &Time) {
    QString time = Time;
    if (time.size() == 7)
        time.prepend(QLatin1Char('0'));
    qint64 n = 0;
    if (Date.size() == 10 && time.size() == 8) {
        const QString result = Date.mid(6, 4) + Date.mid(3, 2) + Date.mid(0, 2) + time.mid(0, 2) +
                               time.mid(3, 2) + time.mid(6, 2);
        if (Rtl::TryStrToInt64(result, n) && n != -1)
            return result;
    }
    throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                 {Date + QLatin1Char(' ') + Time},
                                 {QStringLiteral("{F2FD1E65-8DDC-48AF-B5A4-C555B16D5EB6}")});
}

quint32 TLoader::ParseDuration(const QString &W) {
    // h:mm:ss counts hours, minutes and seconds.
    const QStringList parts = W.split(QLatin1Char(':'));
    if (parts.size() == 3) {
        int h = 0, m = 0, s = 0;
        if (!ReadInt(parts[0].trimmed(), h) || !ReadInt(parts[1].trimmed(), m) ||
            !ReadInt(parts[2].trimmed(), s))
            return 0;
        return quint32(quint16(h)) * 3600 + quint32(quint16(m)) * 60 + quint16(s);
    }
    const qsizetype p = W.indexOf(QLatin1Char(':'));
    const QString first = (p < 0 ? W : W.left(p)).trimmed();
    const QString second = (p < 0 ? W : W.mid(p + 1)).trimmed();
    int a = 0, b = 0;
    if (!ReadInt(first, a) || !ReadInt(second, b))
        return 0;
    return quint32(quint16(a)) * 60 + quint16(b);
}

quint32 TLoader::ParseTrafficVolume(const QString &W) {
    if (W.contains(QLatin1Char(':')))
        return 0;
    int whole = 0;
    if (ReadInt(W, whole))
        return quint32(whole);
    const QString lower = W.toLower();
    double factor = 1024;
    qsizetype p = -1;
    if (lower.contains(QStringLiteral("мб")) || lower.contains(QStringLiteral("mb"))) {
        factor = 1024.0 * 1024.0;
        p = lower.indexOf(QStringLiteral("мб"));
        if (p < 0)
            p = lower.indexOf(QStringLiteral("mb"));
    } else {
        p = lower.indexOf(QStringLiteral("кб"));
        if (p < 0)
            p = lower.indexOf(QStringLiteral("kb"));
    }
    QString number = p < 0 ? QString() : lower.left(p);
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    number.remove(QLatin1Char(' '));
    double v = 0;
    if (!Rtl::TryStrToFloat(number, v) || !std::isfinite(v) || v < 0 || v * factor >= 4294967296.0)
        throw TxException::CreateFmt(QStringLiteral("%s - неправильное значение \"Килобайт\""), {W},
                                     {QStringLiteral("{0CA31F6D-C46D-4B57-A807-E38E11AB69CE}")});
    return quint32(std::trunc(v * factor));
}

QString TLoader::ServiceToServicePrep(const QString &Service, const QString &Abonent,
                                      const QString &W) {
    const QString s = Service.toLower();
    const QString a = Abonent.toLower();
    const QString w = W.toLower();
    if (s.contains(QStringLiteral("телеф")))
        return CC::SP_CALL;
    if (s.contains(QStringLiteral("sms")))
        return CC::SP_SMS;
    if (s.contains(QStringLiteral("mms")) || a.contains(QStringLiteral("mms")))
        return CC::SP_SMS;
    if (s.contains(QStringLiteral("gprs")) || a.contains(QStringLiteral("gprs")) ||
        a.contains(QStringLiteral("wap")) || a.contains(QStringLiteral("internet")))
        return CC::SP_INTERNET;
    if (w.contains(QStringLiteral("кб")) || w.contains(QStringLiteral("kb")))
        return CC::SP_INTERNET;
    return CC::SP_OTHER;
}

QString TLoader::ServiceToZone(const QString &ZonePC, const QString &ZoneVTK,
                               const QString &Service) {
    const bool telephony = Service == QStringLiteral("Телеф.");
    if (telephony && !ZonePC.isEmpty() && ZonePC != QStringLiteral("Переадресация") &&
        ZonePC != QStringLiteral("ТЗ Область") && ZonePC != QStringLiteral("Любимый номер") &&
        !ZonePC.contains(QStringLiteral("- Область")))
        return CC::ZONE_ROUM;
    if (telephony && !ZoneVTK.isEmpty() && ZoneVTK != QStringLiteral("Internet"))
        return CC::ZONE_MG;
    if (telephony)
        return CC::ZONE_LOCAL;
    return CC::ZONE_OTHER;
}

// ---- Loading -------------------------------------------------------------------------------

namespace {

// Element, entity reference or processing instruction of that qualified name, as
// TXmlNode::ChildNode finds them.
bool IsNamed(const TXmlNode &node, const QString &name) {
    const Platform::TXmlNodeType t = node.NodeType();
    return (t == Platform::TXmlNodeType::Element || t == Platform::TXmlNodeType::EntityRef ||
            t == Platform::TXmlNodeType::ProcessingInstruction) &&
           node.NodeName() == name;
}

// The child nodes of a row as the call rules read them.
template <class TCells> void ReadCells(const TXmlNode &row, TCells &cells) {
    cells.clear();
    for (TXmlNode c = row.FirstChild(); !c.IsNull(); c = c.NextSibling()) {
        auto &cell = cells.emplace_back();
        const Platform::TXmlNodeType t = c.NodeType();
        if (t == Platform::TXmlNodeType::Element || t == Platform::TXmlNodeType::EntityRef ||
            t == Platform::TXmlNodeType::ProcessingInstruction)
            cell.Name = c.NodeName();
        cell.HasChildren = c.HasChildNodes();
        const TXmlNode data = c.ChildNode(Data);
        cell.HasData = !data.IsNull();
        if (cell.HasData)
            cell.DataText = data.Text();
        cell.FirstText = CellText(c);
    }
}

// Elements above a node: 0 for the root element.
int DepthOf(const TXmlNode &node) {
    int depth = 0;
    for (TXmlNode p = node.ParentNode(); !p.IsNull(); p = p.ParentNode())
        ++depth;
    return depth;
}

// Place of a node among its parent's child nodes, -1 when not among them.
int IndexIn(const TXmlNode &parent, const TXmlNode &node) {
    int i = 0;
    for (TXmlNode c = parent.FirstChild(); !c.IsNull(); c = c.NextSibling(), ++i)
        if (c == node)
            return i;
    return -1;
}

// The first pass: the whole file is checked before anything is loaded, as a document read
// whole would be, and it counts the nodes the progress is figured from.
class TShapeScan : public Platform::TXmlSubtreeReader::IHandler {
public:
    int RootChildren = 0;
    QHash<int, int> FirstTableRows; // by the sheet's place under the root

    bool Node(const TXmlNode &node) override {
        const TXmlNode table = node.ParentNode();
        if (table == FTable) {
            ++FCount;
            return true;
        }
        const TXmlNode sheet = table.ParentNode();
        FTable = table;
        FCount = 1;
        FFirst = sheet.ChildNode(QStringLiteral("Table")) == table;
        return true;
    }

    bool End(const TXmlNode &element) override {
        if (element == FTable) {
            if (FFirst) {
                const TXmlNode sheet = element.ParentNode();
                FirstTableRows.insert(IndexIn(sheet.ParentNode(), sheet), FCount);
            }
            FTable = TXmlNode();
        } else if (element.ParentNode().IsNull()) {
            RootChildren = element.ChildNodes().Count();
        }
        return true;
    }

private:
    TXmlNode FTable;
    int FCount = 0;
    bool FFirst = false;
};

} // namespace

// The second pass hands over the nodes under each sheet's tables one at a time, so only one
// row is held at once; the sheets and tables around them keep their names and attributes.
class TLoader::TSheetScan : public Platform::TXmlSubtreeReader::IHandler {
public:
    TSheetScan(TLoader &loader, const TShapeScan &shape,
               Korimo::Types::IClientTableWriter *customer)
        : FLoader(loader), FShape(shape), FCustomer(customer),
          FClient(TSettings::Current().ClientNumber) {}

    bool Node(const TXmlNode &node) override {
        const TXmlNode table = node.ParentNode();
        const TXmlNode sheet = table.ParentNode();
        Enter(sheet);
        if (FMode == Mode::None)
            return true;
        if (FMode == Mode::Summary)
            FSheetXml += node.Xml();
        if (!(sheet.ChildNode(QStringLiteral("Table")) == table))
            return true;
        // Rows are walked from the table's first one on.
        if (!FRowsStarted) {
            if (!IsNamed(node, QStringLiteral("Row")))
                return true;
            FRowsStarted = true;
        }
        switch (FMode) {
        case Mode::Summary:
            FLoader.SummaryRow(node, ++FRow, FShape.FirstTableRows.value(FSheetIndex), FSummary);
            break;
        case Mode::Detail:
            ReadCells(node, FCells);
            FLoader.DetailRow(FCells, FPhone);
            break;
        case Mode::Bill:
            BillRow(node);
            break;
        case Mode::None:
            break;
        }
        return true;
    }

    bool End(const TXmlNode &element) override {
        switch (DepthOf(element)) {
        case 1:
            Enter(element);
            if (FMode == Mode::Summary)
                FLoader.ApplySummaryDiscounts(FSheetXml);
            FSheet = TXmlNode();
            FMode = Mode::None;
            FSheetXml.clear();
            break;
        case 2:
            Enter(element.ParentNode());
            break;
        default:
            break;
        }
        return true;
    }

private:
    enum class Mode { None, Summary, Detail, Bill };

    // The first node met of a sheet: its share of the progress and its kind.
    void Enter(const TXmlNode &sheet) {
        if (sheet == FSheet)
            return;
        FSheet = sheet;
        FMode = Mode::None;
        FRowsStarted = false;
        FRow = 0;
        FPhone.clear();
        FSummary = TSummary();
        FSheetXml.clear();
        FBillStep = 0;
        const TXmlNode root = sheet.ParentNode();
        const int first = root.ChildNodes().IndexOf(QStringLiteral("Worksheet"));
        FSheetIndex = IndexIn(root, sheet);
        if (first < 0 || FSheetIndex < first)
            return;
        const int k = FSheetIndex - first + 1;
        const int n = FShape.RootChildren;
        // A document element with one child node: the whole share at once.
        FLoader.SetLoadPercent(n > 1 ? int(std::trunc(double(k) / (n - 1) * 100)) : 100);
        const QString name = sheet.Attribute(QStringLiteral("ss:Name")).trimmed();
        if (name == QStringLiteral("Счет")) {
            if ((FClient == 151 || FClient == 152) && FCustomer)
                FMode = Mode::Bill;
        } else if (name == QStringLiteral("Сводная страница")) {
            FMode = Mode::Summary;
        } else if (name.left(3) == QStringLiteral("Дет")) {
            FMode = Mode::Detail;
        }
    }

    // The bill number from the second cell of the first row, the date from that of the node
    // after it. Whatever fails here only leaves the rows out.
    void BillRow(const TXmlNode &node) {
        if (FBillStep > 1)
            return;
        try {
            const TXmlNode value = node.ChildNode(QStringLiteral("Cell")).NextSibling();
            const bool first = FBillStep == 0;
            FBillStep = HasData(value) && first ? 1 : 2;
            if (!HasData(value))
                return;
            if (first)
                FCustomer->StoreCustomerField(
                    QStringLiteral("Номер счета"),
                    CommonMethods::GetStringParam(DataText(value) + QLatin1Char('$'),
                                                  QStringLiteral("/"), QStringLiteral("$")));
            else
                FCustomer->StoreCustomerField(QStringLiteral("Дата счета"), DataText(value));
        } catch (const std::exception &) {
            FBillStep = 2;
        }
    }

    TLoader &FLoader;
    const TShapeScan &FShape;
    Korimo::Types::IClientTableWriter *FCustomer;
    const int FClient;
    TXmlNode FSheet;
    Mode FMode = Mode::None;
    int FSheetIndex = -1;
    bool FRowsStarted = false;
    int FRow = 0;
    QString FPhone;
    TSummary FSummary;
    QString FSheetXml; // the summary sheet's nodes as XML, for its discount texts
    int FBillStep = 0;
    TRowCells FCells;
};

void TLoader::LoadDetail(const QString &FileName) {
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    fs.DateSeparator = QLatin1Char('/');
    fs.TimeSeparator = QLatin1Char(':');
    fs.DecimalSeparator = QLatin1Char('.');

    std::unique_ptr<Korimo::Types::IClientTableWriter> customer;
    if (ClientTables())
        customer = ClientTables()->OpenTable(Korimo::Types::TClientTable::Customer_151_152);
    try {
        TShapeScan shape;
        Platform::TXmlSubtreeReader(3, true).ReadFile(FileName, shape);
        TSheetScan sheets(*this, shape, customer.get());
        Platform::TXmlSubtreeReader(3, false).ReadFile(FileName, sheets);
    } catch (const std::exception &e) {
        ShowError(
            Rtl::Format(QStringLiteral("Ошибка во время загрузки файла \"%s\": \r\n"), {FileName}) +
                Rtl::ExceptionMessage(e),
            QStringLiteral("Ошибка"));
    }
}

void TLoader::SummaryRow(const TXmlNode &Row, int j, int m, TSummary &s) {
    for (TXmlNode cell = Row.ChildNode(QStringLiteral("Cell")); !cell.IsNull() && IsProcessing();
         cell = cell.NextSibling()) {
        QString label, value;
        if (!CellPair(cell, label, value))
            continue;
        const bool discount = label.contains(QStringLiteral("скидка"));
        if (label == QStringLiteral("абонентский номер")) {
            s.Phone = value.right(10);
            s.Fee = s.Services = s.Vat = Rtl::Currency();
        } else if (label.contains(QStringLiteral("периодические услуги")) && !discount) {
            s.Fee = CommonMethods::MyStrToCurr(value);
        } else if (label.contains(QStringLiteral("телефонные услуги")) && !discount) {
            s.Services = CommonMethods::MyStrToCurr(value);
        } else if (label.contains(QStringLiteral("включая ндс"))) {
            s.Vat = CommonMethods::MyStrToCurr(value);
        } else if (label.contains(QStringLiteral("итого по телефону"))) {
            const Rtl::Currency total = CommonMethods::MyStrToCurr(value);
            SetLoadPercent(m > 0 ? int(std::trunc(double(j) / m * 100)) : 100);
            const int pct = LoadPercent();
            const QString &phone = s.Phone;
            LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(), total - s.Vat, pct);
            LoadPlataRecord(phone, CC::SP_NDS_PLATA, QString(), s.Vat, pct);
            LoadPlataRecord(phone, CC::SP_ABON_PLATA, QString(), s.Fee, pct);
            LoadPlataRecord(phone, CC::SP_OTHER_PLATA, QString(),
                            (total - s.Vat) - (s.Fee + s.Services), pct);
            LoadPlataRecord(phone, CC::SP_CALLS_PLATA, QString(), s.Services, pct);
        }
    }
}

void TLoader::ApplySummaryDiscounts(const QString &SheetXml) {
    Platform::TRegExpr re(
        QStringLiteral("Связка со счетом \\(Скидка не уменьшающая налоговую базу\\)</Data>.*?"
                       "<Data ss:Type=\"String\">(.*?)</Data>"));
    if (re.Exec(SheetXml)) {
        do
            ApplyDiscountCorrection(re.Match(1));
        while (re.ExecNext());
    }
}

void TLoader::DetailRow(const TRowCells &Row, QString &phone) {
    Korimo::Types::TCallRec &rec = FCallRec;
    const size_t n = Row.size();
    size_t i = 0;
    while (i < n && Row[i].Name != QStringLiteral("Cell"))
        ++i;
    while (i < n && IsProcessing()) {
        // A label and value pair, as CellPair has it; the value is read only for the number.
        const TRowCell &cell = Row[i];
        const size_t next = i + 1;
        if (!cell.HasData || next >= n || !Row[next].HasData) {
            i = next;
            continue;
        }
        const QString label = cell.DataText.toLower();
        if (label == QStringLiteral("абонентский номер")) {
            phone = Row[next].DataText.right(10);
            i = next;
            continue;
        }
        if (label.size() != 10 || label[2] != u'.' || label[5] != u'.') {
            i = next;
            continue;
        }
        // Columns 1 .. 11 from the date cell; the cost stands in 11 when there is one.
        const auto col = [&](size_t c) -> const TRowCell & { return Row[i + c - 1]; };
        if (i + 9 >= n)
            throw TxException::CreateFmt(
                QStringLiteral("Строка звонка от %s содержит меньше десяти ячеек"),
                {cell.FirstText}, {QStringLiteral("{DB32D130-BA60-42A5-9F1D-DBE75A42E341}")});
        const size_t cost = i + 10 < n ? 11 : 10;

        rec.Clear();
        rec.PhoneNum = phone;
        rec.CallDateTime = ParseCallDateTime(cell.FirstText, col(2).FirstText);
        rec.Abonent = col(4).FirstText;
        rec.AbonentPrep =
            rec.Abonent.startsWith(QStringLiteral("<--")) ? rec.Abonent.mid(3) : rec.Abonent;
        rec.Direction = rec.Abonent.startsWith(QStringLiteral("<--")) ? CC::DIR_IN : CC::DIR_OUT;
        if (col(5).HasChildren)
            rec.ZonePC = col(5).FirstText;
        rec.ZoneVTK = col(6).FirstText;
        rec.Service = col(7).FirstText;
        const QString &d = col(9).FirstText;
        rec.ServicePrep = ServiceToServicePrep(rec.Service, rec.Abonent, d);
        rec.Cost = CommonMethods::MyStrToCurr(col(cost).FirstText);
        rec.local_MG_roum = ServiceToZone(rec.ZonePC, rec.ZoneVTK, rec.Service);

        const QString lower = AsciiLower(d);
        if (lower.contains(QStringLiteral("kb")) || lower.contains(QStringLiteral("кб")))
            rec.ServicePrep = CC::SP_INTERNET;
        if (rec.ServicePrep == CC::SP_INTERNET && d.contains(QLatin1Char(':')))
            rec.ServicePrep = d == QStringLiteral("0: 01") || d == QStringLiteral("0:01")
                                  ? CC::SP_SMS
                                  : CC::SP_CALL;
        if (rec.ServicePrep == CC::SP_INTERNET)
            rec.Duration = ParseTrafficVolume(d);
        else
            rec.Duration = d.trimmed().isEmpty() ? 0 : ParseDuration(d);

        LoadCallBack(&rec, LoadPercent());
        i += cost;
    }
}

void TLoader::ApplyDiscountCorrection(const QString &Discount) {
    Common::ForEachDiscount(Discount, [this](const QString &phone, Rtl::Currency discount) {
        LoadPlataRecord(phone, QString(), CC::SP_OTHER_PLATA, discount, 0);
    });
}

} // namespace Korimo::Loaders::MTS::XLS
