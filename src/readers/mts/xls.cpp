#include "readers/mts/xls.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "import/separators.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/format.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "platform/xml/saxparse.h"
#include "platform/xml/xmlsubtrees.h"
#include "readers/mts/common.h"
#include "readers/plainfields.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <QFile>
#include <QHash>

#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

namespace Korimo::Loaders::MTS::XLS {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::TSettings;
using Korimo::Classes::Exceptions::TxException;
using Platform::TXmlNode;
using Platform::TXmlSubtreeReader;
namespace PlainFields = Korimo::Loaders::PlainFields;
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
                                 {Rtl::OutsideText(Date + QLatin1Char(' ') + Time)},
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
        throw TxException::CreateFmt(QStringLiteral("%s - неправильное значение \"Килобайт\""),
                                     {Rtl::OutsideText(W)},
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
        cell.IsCell = IsNamed(c, QStringLiteral("Cell"));
        cell.HasChildren = c.HasChildNodes();
        const TXmlNode data = c.ChildNode(Data);
        cell.HasData = !data.IsNull();
        if (cell.HasData)
            cell.DataUtf8 = data.Text().toUtf8();
        cell.FirstUtf8 = CellText(c).toUtf8();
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

    // A node under the table starts: whether the sheet reads it as a node (else as a row of
    // cells, or not at all).
    bool BuildsNodes(const TXmlNode &table) {
        Enter(table.ParentNode());
        return FMode == Mode::Summary || FMode == Mode::Bill;
    }

    // Whether the table is the first of its sheet, the one whose rows are read.
    static bool IsFirstTable(const TXmlNode &table) {
        return table.ParentNode().ChildNode(QStringLiteral("Table")) == table;
    }

    // A node under a table of the sheet BuildsNodes last entered, as its cells.
    void Row(bool firstTable, bool isRow, const TRowCells &cells) {
        if (FMode != Mode::Detail || !firstTable)
            return;
        if (!FRowsStarted) {
            if (!isRow)
                return;
            FRowsStarted = true;
        }
        FLoader.DetailRow(cells, FPhone);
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

namespace {

bool IsBlank(const xmlChar *s, int len) {
    for (int i = 0; i < len; ++i)
        if (s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r')
            return false;
    return true;
}

QByteArrayView Utf8(const xmlChar *s) {
    return QByteArrayView(reinterpret_cast<const char *>(s));
}

// The qualified name of an element of the event.
bool NameIs(const xmlChar *localname, const xmlChar *prefix, const char *name) {
    return !prefix && std::strcmp(reinterpret_cast<const char *>(localname), name) == 0;
}

// The parse of one pass over the file: a push parser fed in chunks, as the subtree reader
// does it, with the parser's safety and its first error.
using TEventParse = Platform::TXmlSaxParse;

// The first pass of a plain workbook, from the parser's events alone: the file is checked
// whole and the nodes the progress is figured from are counted. A plain workbook has elements
// and text only, no text but blanks outside the cells' children from the first worksheet on,
// and no xml:space; whatever else the file holds stops this pass, and the file is read the
// thorough way instead.
struct TPlainShape : TEventParse {
    bool Plain = true;
    int Open = 0;
    int RootChildren = 0;
    QHash<int, int> FirstTableRows;
    int Sheet = -1;
    bool SeenWorksheet = false;
    bool SheetHasTable = false;
    bool InFirstTable = false;
    int Count = 0;

    static TPlainShape *Of(void *ctx) { return static_cast<TPlainShape *>(TEventParse::Of(ctx)); }

    void NotPlain() {
        Plain = false;
        Stop();
    }

    bool Read(const QString &path) {
        const bool read = Run(path, [](xmlSAXHandlerPtr sax) {
            sax->startElementNs = [](void *ctx, const xmlChar *localname, const xmlChar *prefix,
                                     const xmlChar *, int, const xmlChar **, int nb_attributes, int,
                                     const xmlChar **attributes) {
                TPlainShape *s = Of(ctx);
                for (int i = 0; i < nb_attributes; ++i)
                    if (attributes[5 * i + 1] && Utf8(attributes[5 * i + 1]) == "xml" &&
                        Utf8(attributes[5 * i]) == "space")
                        return s->NotPlain();
                if (s->Open == 1) {
                    s->Sheet = s->RootChildren++;
                    s->SeenWorksheet = s->SeenWorksheet || NameIs(localname, prefix, "Worksheet");
                    s->SheetHasTable = false;
                } else if (s->Open == 2) {
                    const bool table = NameIs(localname, prefix, "Table");
                    s->InFirstTable = table && !s->SheetHasTable;
                    s->SheetHasTable = s->SheetHasTable || table;
                    s->Count = 0;
                } else if (s->Open == 3 && s->InFirstTable) {
                    ++s->Count;
                }
                ++s->Open;
            };
            sax->endElementNs = [](void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) {
                TPlainShape *s = Of(ctx);
                if (--s->Open == 2 && s->InFirstTable) {
                    if (s->Count > 0)
                        s->FirstTableRows.insert(s->Sheet, s->Count);
                    s->InFirstTable = false;
                }
            };
            const auto characters = [](void *ctx, const xmlChar *ch, int len) {
                TPlainShape *s = Of(ctx);
                // Text under the root, or as a node under a table, in a row or in a cell.
                const bool counted = s->Open == 1 || (s->SeenWorksheet && s->Open >= 3);
                if (counted && s->Open <= 5 && !IsBlank(ch, len))
                    s->NotPlain();
            };
            sax->characters = characters;
            sax->ignorableWhitespace = characters;
            sax->cdataBlock = [](void *ctx, const xmlChar *, int) { Of(ctx)->NotPlain(); };
            sax->comment = [](void *ctx, const xmlChar *) {
                if (Of(ctx)->Open > 0)
                    Of(ctx)->NotPlain();
            };
            sax->processingInstruction = [](void *ctx, const xmlChar *, const xmlChar *) {
                if (Of(ctx)->Open > 0)
                    Of(ctx)->NotPlain();
            };
            sax->reference = [](void *ctx, const xmlChar *) { Of(ctx)->NotPlain(); };
            sax->getEntity = [](void *ctx, const xmlChar *) -> xmlEntityPtr {
                Of(ctx)->NotPlain();
                return nullptr;
            };
            sax->internalSubset = [](void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) {
                Of(ctx)->NotPlain();
            };
        });
        return read && Plain;
    }
};

} // namespace

// The second pass over a plain workbook. The sheets and tables are built as the subtree
// reader builds them; the nodes under a table are built only where the sheet reads nodes
// (the summary and the bill), while a detail row's cells are read from the events.
class TLoader::TEventScan : public TEventParse {
public:
    explicit TEventScan(TSheetScan &sheets) : FSheets(sheets) {}

    void Read(const QString &path);

private:
    static TEventScan *Of(void *ctx) { return static_cast<TEventScan *>(TEventParse::Of(ctx)); }

    std::shared_ptr<_xmlDoc> &Doc() {
        if (!FDoc && Ctxt->myDoc) // freed by the parse itself
            FDoc = std::shared_ptr<_xmlDoc>(Ctxt->myDoc, [](xmlDocPtr) {});
        return FDoc;
    }

    template <class F> void Call(F f) {
        if (Stopped || Raised)
            return;
        try {
            f();
        } catch (...) {
            Raised = std::current_exception();
            xmlStopParser(Ctxt);
        }
    }

    // Text read since the last tag: kept unless it is blank through and through.
    void EndText() {
        if (FTarget) {
            const qsizetype n = FTarget->size() - FRunStart;
            if (n > 0 &&
                IsBlank(reinterpret_cast<const xmlChar *>(FTarget->constData()) + FRunStart,
                        int(n)))
                FTarget->resize(FRunStart);
            FRunStart = FTarget->size();
        }
        if (FText.isEmpty())
            return;
        if (!IsBlank(reinterpret_cast<const xmlChar *>(FText.constData()), int(FText.size())))
            xmlSAX2Characters(Ctxt, reinterpret_cast<const xmlChar *>(FText.constData()),
                              int(FText.size()));
        FText.resize(0);
    }

    void StartElement(const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI,
                      int nb_namespaces, const xmlChar **namespaces, int nb_attributes,
                      int nb_defaulted, const xmlChar **attributes);
    void EndElement(const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI);
    void Done() override { FDoc.reset(); }

    TSheetScan &FSheets;
    std::shared_ptr<_xmlDoc> FDoc;
    int FOpen = 0;
    bool FBuild = true; // nodes at the parser's position are built
    bool FRow = false;  // the node under the table is read from the events
    bool FRowNamed = false;
    QByteArray FText;              // text of a node being built
    QByteArray *FTarget = nullptr; // the cell's text the characters go to
    qsizetype FRunStart = 0;       // where the text since the last tag starts in it
    TRowCells FCells;
    size_t FCellCount = 0;
    xmlNodePtr FTable = nullptr; // the table of the last node under a table
    bool FTableBuilds = true;
    bool FTableFirst = false;
};

void TLoader::TEventScan::StartElement(const xmlChar *localname, const xmlChar *prefix,
                                       const xmlChar *URI, int nb_namespaces,
                                       const xmlChar **namespaces, int nb_attributes,
                                       int nb_defaulted, const xmlChar **attributes) {
    EndText();
    if (FOpen == 3) {
        // The table's sheet reads all its nodes alike.
        if (Ctxt->node != FTable) {
            FTable = Ctxt->node;
            FTableBuilds = true;
            Call([&] {
                const TXmlNode table = TXmlSubtreeReader::Wrap(Doc(), FTable);
                FTableBuilds = FSheets.BuildsNodes(table);
                FTableFirst = FSheets.IsFirstTable(table);
            });
        }
        FBuild = FTableBuilds;
        FRow = !FBuild;
        FRowNamed = NameIs(localname, prefix, "Row");
        FCellCount = 0;
    } else if (FRow && FOpen == 4) {
        if (FCells.size() <= FCellCount)
            FCells.emplace_back();
        TRowCell &cell = FCells[FCellCount++];
        cell.IsCell = NameIs(localname, prefix, "Cell");
        cell.HasChildren = cell.HasData = false;
        cell.DataIsFirst = false;
        if (!cell.DataUtf8.isEmpty())
            cell.DataUtf8.resize(0);
        if (!cell.FirstUtf8.isEmpty())
            cell.FirstUtf8.resize(0);
    } else if (FRow && FOpen == 5) {
        TRowCell &cell = FCells[FCellCount - 1];
        const bool first = !cell.HasChildren;
        const bool data = !cell.HasData && NameIs(localname, prefix, "Data");
        cell.HasChildren = true;
        cell.HasData = cell.HasData || data;
        cell.DataIsFirst = first && data;
        FTarget = first ? &cell.FirstUtf8 : data ? &cell.DataUtf8 : nullptr;
        FRunStart = FTarget ? FTarget->size() : 0;
    }
    if (FBuild)
        xmlSAX2StartElementNs(Ctxt, localname, prefix, URI, nb_namespaces, namespaces,
                              nb_attributes, nb_defaulted, attributes);
    ++FOpen;
}

void TLoader::TEventScan::EndElement(const xmlChar *localname, const xmlChar *prefix,
                                     const xmlChar *URI) {
    EndText();
    --FOpen;
    if (FOpen < 3) {
        Call([&] { FSheets.End(TXmlSubtreeReader::Wrap(Doc(), Ctxt->node)); });
        xmlSAX2EndElementNs(Ctxt, localname, prefix, URI);
        return;
    }
    if (FBuild)
        xmlSAX2EndElementNs(Ctxt, localname, prefix, URI);
    if (FOpen == 3) {
        if (FBuild) {
            // The node is handed over, then freed as the subtree reader frees it.
            xmlNodePtr node = Ctxt->node ? Ctxt->node->last : nullptr;
            if (node) {
                Call([&] { FSheets.Node(TXmlSubtreeReader::Wrap(Doc(), node)); });
                xmlUnlinkNode(node);
                xmlFreeNode(node);
            }
        } else {
            FCells.resize(FCellCount);
            Call([&] { FSheets.Row(FTableFirst, FRowNamed, FCells); });
        }
        FBuild = true;
        FRow = false;
    } else if (FRow && FOpen == 5) {
        FTarget = nullptr;
    }
}

void TLoader::TEventScan::Read(const QString &path) {
    const bool read = Run(path, [](xmlSAXHandlerPtr sax) {
        sax->startElementNs = [](void *ctx, const xmlChar *localname, const xmlChar *prefix,
                                 const xmlChar *URI, int nb_namespaces, const xmlChar **namespaces,
                                 int nb_attributes, int nb_defaulted, const xmlChar **attributes) {
            Of(ctx)->StartElement(localname, prefix, URI, nb_namespaces, namespaces, nb_attributes,
                                  nb_defaulted, attributes);
        };
        sax->endElementNs = [](void *ctx, const xmlChar *localname, const xmlChar *prefix,
                               const xmlChar *URI) { Of(ctx)->EndElement(localname, prefix, URI); };
        const auto characters = [](void *ctx, const xmlChar *ch, int len) {
            TEventScan *s = Of(ctx);
            if (s->FTarget)
                s->FTarget->append(reinterpret_cast<const char *>(ch), len);
            else if (s->FBuild && s->FOpen > 3)
                s->FText.append(reinterpret_cast<const char *>(ch), len);
        };
        sax->characters = characters;
        sax->ignorableWhitespace = characters;
        // None of these are in a plain workbook.
        sax->cdataBlock = [](void *ctx, const xmlChar *, int) { Of(ctx)->Stop(); };
        sax->comment = [](void *ctx, const xmlChar *) {
            if (Of(ctx)->FOpen > 0)
                Of(ctx)->Stop();
        };
        sax->processingInstruction = [](void *ctx, const xmlChar *, const xmlChar *) {
            if (Of(ctx)->FOpen > 0)
                Of(ctx)->Stop();
        };
        sax->reference = [](void *ctx, const xmlChar *) { Of(ctx)->Stop(); };
        sax->getEntity = [](void *ctx, const xmlChar *) -> xmlEntityPtr {
            Of(ctx)->Stop();
            return nullptr;
        };
        sax->internalSubset = [](void *ctx, const xmlChar *, const xmlChar *, const xmlChar *) {
            Of(ctx)->Stop();
        };
    });
    if (read)
        return;
    if (!FirstError().isNull())
        throw FirstErrorException();
    throw Platform::EXmlError(QStringLiteral("Документ XML изменился во время чтения"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('/', ':', '.');

    std::unique_ptr<Korimo::Types::IClientTableWriter> customer;
    if (ClientTables())
        customer = ClientTables()->OpenTable(Korimo::Types::TClientTable::Customer_151_152);
    try {
        TPlainShape plain;
        if (plain.Read(FileName)) {
            TShapeScan shape;
            shape.RootChildren = plain.RootChildren;
            shape.FirstTableRows = plain.FirstTableRows;
            TSheetScan sheets(*this, shape, customer.get());
            TEventScan(sheets).Read(FileName);
        } else {
            TShapeScan shape;
            Platform::TXmlSubtreeReader(3, true).ReadFile(FileName, shape);
            TSheetScan sheets(*this, shape, customer.get());
            Platform::TXmlSubtreeReader(3, false).ReadFile(FileName, sheets);
        }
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

namespace {

// The kind ServiceToServicePrep gives for the service text whatever the number and the volume
// (its first rules); false when they may matter.
bool KindOfServiceAlone(const QString &service, QString &prep) {
    const QString s = service.toLower();
    if (s.contains(QStringLiteral("телеф")))
        prep = CC::SP_CALL;
    else if (s.contains(QStringLiteral("sms")) || s.contains(QStringLiteral("mms")))
        prep = CC::SP_SMS;
    else
        return false;
    return true;
}

// ParseCallDateTime's answer for "dd.mm.yyyy" and "h:mm:ss" or "hh:mm:ss" in ASCII digits;
// false for any other text, which that routine reads.
bool FastCallDateTime(QByteArrayView d, QByteArrayView t, QString &out) {
    if (d.size() != 10 || (t.size() != 8 && t.size() != 7) || !PlainFields::IsAscii(d) ||
        !PlainFields::IsAscii(t))
        return false;
    const qsizetype pad = 8 - t.size();
    const auto q = [&](qsizetype k) { return t[k - pad]; };
    const char digits[14] = {d[6], d[7], d[8], d[9], d[3], d[4], d[0], d[1], pad ? '0' : t[0],
                             q(1), q(3), q(4), q(6), q(7)};
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    PlainFields::AssignAscii(out, QByteArrayView(digits, 14));
    return true;
}

// Blanks around, then one to nine ASCII digits.
bool SmallNumber(QByteArrayView v, int &value) {
    v = v.trimmed();
    if (v.isEmpty() || v.size() > 9)
        return false;
    value = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// ParseDuration's answer for "m:ss" or "h:mm:ss" of ASCII digits with blanks around them;
// false for any other text, which that routine reads.
bool FastDuration(QByteArrayView w, quint32 &seconds) {
    int parts[3];
    int count = 0;
    qsizetype from = 0;
    for (qsizetype k = 0; k <= w.size(); ++k) {
        if (k < w.size() && w[k] != ':')
            continue;
        if (count == 3 || !SmallNumber(w.sliced(from, k - from), parts[count]))
            return false;
        ++count;
        from = k + 1;
    }
    if (count == 3)
        seconds =
            quint32(quint16(parts[0])) * 3600 + quint32(quint16(parts[1])) * 60 + quint16(parts[2]);
    else if (count == 2)
        seconds = quint32(quint16(parts[0])) * 60 + quint16(parts[1]);
    else
        return false;
    return true;
}

} // namespace

void TLoader::DetailRow(const TRowCells &Row, QString &phone) {
    Korimo::Types::TCallRec &rec = FCallRec;
    const size_t n = Row.size();
    size_t i = 0;
    while (i < n && !Row[i].IsCell)
        ++i;
    while (i < n && IsProcessing()) {
        // A label and value pair, as CellPair has it; the value is read only for the number.
        const TRowCell &cell = Row[i];
        const size_t next = i + 1;
        if (!cell.HasData || next >= n || !Row[next].HasData) {
            i = next;
            continue;
        }
        const QByteArray &labelUtf8 = cell.DataIsFirst ? cell.FirstUtf8 : cell.DataUtf8;
        bool dateLabel = false;
        if (PlainFields::IsAscii(labelUtf8)) {
            // Lower case keeps an ASCII text's length and dots, and it is never the phone label.
            dateLabel = labelUtf8.size() == 10 && labelUtf8[2] == '.' && labelUtf8[5] == '.';
        } else {
            const QString label = cell.DataText().toLower();
            if (label == QStringLiteral("абонентский номер")) {
                phone = Row[next].DataText().right(10);
                i = next;
                continue;
            }
            dateLabel = label.size() == 10 && label[2] == u'.' && label[5] == u'.';
        }
        if (!dateLabel) {
            i = next;
            continue;
        }
        // Columns 1 .. 11 from the date cell; the cost stands in 11 when there is one.
        const auto col = [&](size_t c) -> const TRowCell & { return Row[i + c - 1]; };
        if (i + 9 >= n)
            throw TxException::CreateFmt(
                QStringLiteral("Строка звонка от %s содержит меньше десяти ячеек"),
                {Rtl::OutsideText(cell.FirstText())},
                {QStringLiteral("{DB32D130-BA60-42A5-9F1D-DBE75A42E341}")});
        const size_t cost = i + 10 < n ? 11 : 10;

        // Every field is assigned below, so the strings keep their buffers from call to call.
        rec.CallType.clear();
        rec.SubService.clear();
        PlainFields::Share(rec.PhoneNum, phone);
        if (!FastCallDateTime(cell.FirstUtf8, col(2).FirstUtf8, rec.CallDateTime))
            rec.CallDateTime = ParseCallDateTime(cell.FirstText(), col(2).FirstText());
        const QByteArray &abonent = col(4).FirstUtf8;
        const bool incoming = abonent.startsWith("<--");
        if (PlainFields::IsAscii(abonent) && (!incoming || abonent.size() > 3)) {
            PlainFields::AssignAscii(rec.Abonent, abonent);
            PlainFields::AssignAscii(rec.AbonentPrep,
                                     incoming ? QByteArrayView(abonent).sliced(3) : abonent);
            PlainFields::Share(rec.Direction, incoming ? CC::DIR_IN : CC::DIR_OUT);
        } else {
            rec.Abonent = col(4).FirstText();
            rec.AbonentPrep =
                rec.Abonent.startsWith(QStringLiteral("<--")) ? rec.Abonent.mid(3) : rec.Abonent;
            rec.Direction =
                rec.Abonent.startsWith(QStringLiteral("<--")) ? CC::DIR_IN : CC::DIR_OUT;
        }
        quint32 zp = 0, zv = 0, sv = 0;
        if (col(5).HasChildren)
            PlainFields::Share(rec.ZonePC, FTexts[0].Text(col(5).FirstUtf8, zp));
        else
            rec.ZonePC.clear();
        PlainFields::Share(rec.ZoneVTK, FTexts[1].Text(col(6).FirstUtf8, zv));
        PlainFields::Share(rec.Service, FTexts[2].Text(col(7).FirstUtf8, sv));
        const QByteArray &d = col(9).FirstUtf8;
        {
            const TKind &k = FKinds.Get(sv, [&] {
                TKind made;
                made.Alone = KindOfServiceAlone(rec.Service, made.Prep);
                return made;
            });
            if (k.Alone)
                PlainFields::Share(rec.ServicePrep, k.Prep);
            else
                rec.ServicePrep =
                    ServiceToServicePrep(rec.Service, rec.Abonent, col(9).FirstText());
        }
        if (!PlainFields::Money(col(cost).FirstUtf8, rec.Cost))
            rec.Cost = CommonMethods::MyStrToCurr(col(cost).FirstText());
        PlainFields::Share(rec.local_MG_roum, FZones.Zone(zp, zv, sv, [&] {
            return ServiceToZone(rec.ZonePC, rec.ZoneVTK, rec.Service);
        }));

        if (PlainFields::IsAscii(d)) {
            // The rules below on ASCII bytes: lower case folds only A..Z, and "кб" is not ASCII.
            bool kb = false, colon = false;
            for (qsizetype k = 0; k < d.size(); ++k) {
                colon = colon || d[k] == ':';
                kb = kb || (k + 1 < d.size() && (d[k] | 0x20) == 'k' && (d[k + 1] | 0x20) == 'b');
            }
            if (kb)
                rec.ServicePrep = CC::SP_INTERNET;
            if (rec.ServicePrep == CC::SP_INTERNET && colon)
                rec.ServicePrep = d == QByteArrayView("0: 01") || d == QByteArrayView("0:01")
                                      ? CC::SP_SMS
                                      : CC::SP_CALL;
            quint32 seconds = 0;
            if (rec.ServicePrep == CC::SP_INTERNET)
                rec.Duration = ParseTrafficVolume(col(9).FirstText());
            else if (QByteArrayView(d).trimmed().isEmpty())
                rec.Duration = 0;
            else if (FastDuration(d, seconds))
                rec.Duration = seconds;
            else
                rec.Duration = ParseDuration(col(9).FirstText());
        } else {
            const QString w = col(9).FirstText();
            const QString lower = AsciiLower(w);
            if (lower.contains(QStringLiteral("kb")) || lower.contains(QStringLiteral("кб")))
                rec.ServicePrep = CC::SP_INTERNET;
            if (rec.ServicePrep == CC::SP_INTERNET && w.contains(QLatin1Char(':')))
                rec.ServicePrep = w == QStringLiteral("0: 01") || w == QStringLiteral("0:01")
                                      ? CC::SP_SMS
                                      : CC::SP_CALL;
            if (rec.ServicePrep == CC::SP_INTERNET)
                rec.Duration = ParseTrafficVolume(w);
            else
                rec.Duration = w.trimmed().isEmpty() ? 0 : ParseDuration(w);
        }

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
