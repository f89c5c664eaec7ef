#include "readers/tele2/corporate_xml.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/lowertext.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "platform/xml/xmlsubtrees.h"

namespace Korimo::Loaders::Tele2::Corporate_XML {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Platform::TXmlNode;
namespace CC = Korimo::CommonConst;

namespace {

// True when the text contains any of the words, in one pass over the text.
bool ContainsAny(const QString &text, std::initializer_list<QStringView> words) {
    for (const QStringView w : words)
        if (w.isEmpty())
            return true;
    const QStringView t(text);
    for (qsizetype i = 0; i < t.size(); ++i)
        for (const QStringView w : words)
            if (t[i] == w[0] && t.sliced(i).startsWith(w))
                return true;
    return false;
}

// The message of a load error. The parser's own text may quote names from the file: it is
// cut as any text from outside.
QString ErrorMessage(const std::exception &e) {
    if (const auto *xml = dynamic_cast<const Platform::EXmlError *>(&e)) {
        QString text = Rtl::OutsideText(xml->Reason());
        if (xml->Line() > 0)
            text += QStringLiteral(" (line %1, column %2)").arg(xml->Line()).arg(xml->Column());
        return text;
    }
    return Rtl::ExceptionMessage(e);
}

// The text of a node as TXmlNode::Text gives it; an element holding one text is read without
// the library's copy of it.
QString NodeText(const TXmlNode &Node) {
    QByteArrayView only;
    return Node.TextView(only) ? QString::fromUtf8(only) : Node.Text();
}

// A call row's elements, which every row must have, in the order they are required.
constexpr int RowFields = 8;
const QLatin1String RowNames[RowFields] = {
    QLatin1String("START_TIME"), QLatin1String("DIALED"),     QLatin1String("TOTAL_DUR"),
    QLatin1String("TOTAL_CNT"),  QLatin1String("VOL_IN"),     QLatin1String("VOL_OUT"),
    QLatin1String("CALT_NAME"),  QLatin1String("TOTAL_PRICE")};

// The texts of the first child of each name, in one pass over the row's children; raises for
// the first name the row lacks.
void ReadRow(const TXmlNode &Row, QString (&Values)[RowFields]) {
    unsigned found = 0;
    constexpr unsigned all = (1u << RowFields) - 1;
    for (TXmlNode c = Row.FirstChild(); !c.IsNull() && found != all; c = c.NextSibling()) {
        // Only these are found by their names.
        const Platform::TXmlNodeType type = c.NodeType();
        if (type != Platform::TXmlNodeType::Element && type != Platform::TXmlNodeType::EntityRef &&
            type != Platform::TXmlNodeType::ProcessingInstruction)
            continue;
        for (int k = 0; k < RowFields; ++k) {
            if (!(found & (1u << k)) && c.NameIs(RowNames[k])) {
                found |= 1u << k;
                Values[k] = NodeText(c);
                break;
            }
        }
    }
    for (int k = 0; k < RowFields; ++k)
        if (!(found & (1u << k)))
            throw TxException::CreateFmt(
                QStringLiteral("В строке вызова нет элемента %s"), {QString(RowNames[k])},
                {QStringLiteral("{3E0F6C1D-8B3A-4F5E-9D27-6A1C4B8E2F90}")});
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Теле2 корпоративная"), QStringLiteral("11.07.2014"), QString(),
                  QStringLiteral("*.xml"), QStringLiteral("*.XML|*.XML|*.*|*.*"));
}

// ---- Field routines ------------------------------------------------------------------------

QString TLoader::ParseCallDateTime(const QString &s) {
    if (s.size() != 17)
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(s)},
                                     {QStringLiteral("{8C1B5E2A-4D7F-4A93-B6E0-2F9D3C71A845}")});
    const QChar *p = s.constData();
    const QChar result[14] = {u'2', u'0', p[6],  p[7],  p[3],  p[4],  p[0],
                              p[1], p[9], p[10], p[12], p[13], p[15], p[16]};
    for (const QChar c : result)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw TxException::CreateFmt(
                QStringLiteral("%s неверная дата и время"), {Rtl::OutsideText(s)},
                {QStringLiteral("{5F2A9C47-1E6B-4D38-A0F5-7B3E8D92C614}")});
    return QString(result, 14);
}

quint32 TLoader::ParseDuration(const QString &s) {
    qint64 n = 0;
    if (!Rtl::TryStrToInt64(s, n) || n < 0 || n > qint64(0xFFFFFFFFu))
        throw TxException::CreateFmt(
            QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
            {Rtl::OutsideText(s)}, {QStringLiteral("{B47E2D19-6C3A-4F81-9E5D-0A8C7F36B2E4}")});
    return quint32(n);
}

QString TLoader::ServiceToServicePrep(const QString &VolIn, const QString &VolOut,
                                      const QString &Service) {
    return PrepOfLowered(VolIn, VolOut, LowerText(Service));
}

QString TLoader::PrepOfLowered(const QString &VolIn, const QString &VolOut, const QString &Lower) {
    // An empty volume is no traffic: only a value other than "0" makes the call internet.
    const auto traffic = [](const QString &v) { return !v.isEmpty() && v != QStringLiteral("0"); };
    if (traffic(VolIn) || traffic(VolOut))
        return CC::SP_INTERNET;
    if (ContainsAny(Lower, {u"sms", u"mms", u"смс", u"ммс"}))
        return CC::SP_SMS;
    return CC::SP_CALL;
}

QString TLoader::ServiceToDirection(const QString &Service, Rtl::Currency Cost) {
    return DirectionOfLowered(LowerText(Service), Cost);
}

QString TLoader::DirectionOfLowered(const QString &lower, Rtl::Currency Cost) {
    if (ContainsAny(lower, {u"исх", u" на "}))
        return CC::DIR_OUT;
    if (lower.contains(QStringLiteral("вход")))
        return CC::DIR_IN;
    return Cost > Rtl::Currency() ? CC::DIR_OUT : CC::DIR_IN;
}

// ---- Loading -------------------------------------------------------------------------------

int TLoader::Percent() const {
    return FAbonentRowsCount > 0 ? int(qint64(FCurrentAbonentIdx) * 100 / FAbonentRowsCount) : 0;
}

void TLoader::RequirePhoneNum() const {
    if (FCurrentPhoneNum.isEmpty())
        throw TxException::CreateFmt(QStringLiteral("Абонент %d: не найден номер (MSISDN)"),
                                     {FCurrentAbonentIdx},
                                     {QStringLiteral("{E61D0A3B-7F25-4C9E-8B14-D3A5F0962C7B}")});
}

namespace {

const QString DescrName = QStringLiteral("descr");
const QString BlockDescr = QStringLiteral("Абоненты");

// The first reading: the root's name and the subscriber blocks, with the number of children
// of the last one. Nothing below a subscriber node is built.
class TBlockScan : public Platform::TXmlSubtreeReader::IHandler {
public:
    QString RootName;
    int Blocks = 0;
    int LastBlockChildren = 0;

    bool Node(const TXmlNode &) override {
        ++FChildren;
        return true;
    }
    bool End(const TXmlNode &element) override {
        if (element.ParentNode().IsNull()) {
            RootName = element.NodeName();
        } else if (element.Attribute(DescrName) == BlockDescr) {
            ++Blocks;
            LastBlockChildren = FChildren;
        }
        FChildren = 0;
        return true;
    }

private:
    int FChildren = 0;
};

// The second reading: the subscribers of the last block, one node at a time.
class TSubscriberScan : public Platform::TXmlSubtreeReader::IHandler {
public:
    TSubscriberScan(TLoader &Loader, int Block) : FLoader(Loader), FBlock(Block) {}

    // True once the block was read to its end.
    bool Done = false;

    bool Node(const TXmlNode &node) override {
        if (FEnded + 1 != FBlock || node.ParentNode().Attribute(DescrName) != BlockDescr)
            return true;
        return FLoader.ReadAbonent(node);
    }
    bool End(const TXmlNode &element) override {
        if (element.ParentNode().IsNull() || element.Attribute(DescrName) != BlockDescr)
            return true;
        Done = ++FEnded == FBlock;
        return !Done;
    }

private:
    TLoader &FLoader;
    int FBlock;
    int FEnded = 0;
};

} // namespace

void TLoader::LoadDetail(const QString &FileName) {
    // Nothing of a previous file or subscriber may give a subscriber its number.
    FCurrentPhoneNum.clear();
    FCurrentAbonentIdx = 0;
    FAbonentRowsCount = 0;
    FAllNumbers.clear();
    FChargedNumbers.clear();
    struct Release {
        TLoader *self;
        ~Release() {
            self->FAllNumbers.clear();
            self->FChargedNumbers.clear();
        }
    } release{this};
    try {
        // The bill is read twice, a subscriber at a time, so that memory does not grow with
        // the file: first the whole document is checked and its blocks counted, then the
        // subscribers of the last block are read.
        TBlockScan blocks;
        Platform::TXmlSubtreeReader(2, true).ReadFile(FileName, blocks);
        if (blocks.RootName != QStringLiteral("querys"))
            throw TxException(QStringLiteral("Неправильный формат файла детализации!. Корневой "
                                             "элемент ожидался: querys"),
                              {QStringLiteral("{0D93F5B2-A6C1-4E78-9F3D-5B2E17C8A460}")});
        if (blocks.Blocks == 0)
            throw TxException(QStringLiteral("Неправильный формат файла детализации!. Не найден "
                                             "блок \"Абоненты\""),
                              {QStringLiteral("{71C4E8A2-3B9D-4F06-A5E7-C28D1F4B9063}")});
        FAbonentRowsCount = blocks.LastBlockChildren;

        TSubscriberScan subscribers(*this, blocks.Blocks);
        Platform::TXmlSubtreeReader(2, false).ReadFile(FileName, subscribers);
        if (!subscribers.Done)
            return; // stopped

        for (const QString &number : FAllNumbers)
            if (!FChargedNumbers.count(number))
                LoadPlataRecord(number, CC::SP_OTHER_PLATA,
                                QStringLiteral("Номер с нулевыми начислениями"), Rtl::Currency(),
                                100);
    } catch (const std::exception &e) {
        Platform::Dialogs::Error(QStringLiteral("Ошибка во время загрузки файла\r\n\"") + FileName +
                                     QStringLiteral("\": \r\n") + ErrorMessage(e),
                                 QStringLiteral("Ошибка"));
    }
}

bool TLoader::ReadAbonent(const TXmlNode &Abonent) {
    if (!IsProcessing())
        return false;
    ++FCurrentAbonentIdx;
    FCurrentPhoneNum.clear();
    const QLatin1String msisdn("MSISDN");
    const QLatin1String fee("SUM_PRICE_CHRG");
    for (TXmlNode c = Abonent.FirstChild(); !c.IsNull(); c = c.NextSibling()) {
        if (!IsProcessing())
            return false;
        if (c.NameIs(msisdn)) {
            FCurrentPhoneNum = c.NodeValue().right(10);
            FAllNumbers.insert(FCurrentPhoneNum);
        }
        if (c.NameIs(fee)) {
            const Rtl::Currency amount = CommonMethods::MyStrToCurr(c.Text());
            if (amount != Rtl::Currency()) {
                RequirePhoneNum();
                LoadPlataRecord(FCurrentPhoneNum, CC::SP_ABON_PLATA, fee, amount, Percent());
                FChargedNumbers.insert(FCurrentPhoneNum);
            }
        }
        const QString descr = c.Attribute(DescrName);
        if (descr.startsWith(QStringLiteral("Звонки, платежи")) && ReadTele2Calls(c.FirstChild()))
            FChargedNumbers.insert(FCurrentPhoneNum);
        if (!IsProcessing())
            return false;
        if (descr.startsWith(QStringLiteral("Итог по абоненту")) && ReadTele2Total(c.FirstChild()))
            FChargedNumbers.insert(FCurrentPhoneNum);
    }
    return true;
}

bool TLoader::ReadTele2Calls(const TXmlNode &FirstRow) {
    bool reported = false;
    for (TXmlNode row = FirstRow; !row.IsNull(); row = row.NextSibling()) {
        if (!IsProcessing())
            return reported;
        RequirePhoneNum();
        QString v[RowFields];
        ReadRow(row, v);
        const QString &startTime = v[0], &dialed = v[1], &totalDur = v[2], &totalCnt = v[3];
        const QString &volIn = v[4], &volOut = v[5], &caltName = v[6], &totalPrice = v[7];

        Korimo::Types::TCallRec &rec = FCallRec;
        rec.Clear();
        rec.PhoneNum = FCurrentPhoneNum;
        rec.CallDateTime = ParseCallDateTime(startTime);
        rec.Abonent = dialed;
        rec.AbonentPrep = dialed;
        rec.Service = caltName;
        const QString lower = LowerText(caltName);
        rec.ServicePrep = PrepOfLowered(volIn, volOut, lower);
        rec.Cost = CommonMethods::MyStrToFloat(totalPrice);
        rec.Direction = DirectionOfLowered(lower, rec.Cost);
        // Calls count seconds; messages and traffic their count.
        rec.Duration = ParseDuration(rec.ServicePrep == CC::SP_CALL ? totalDur : totalCnt);
        LoadCallBack(&rec, Percent());
        reported = true;
    }
    return reported;
}

bool TLoader::ReadTele2Total(const TXmlNode &Node) {
    if (Node.IsNull())
        return false;
    RequirePhoneNum();
    const Rtl::Currency total =
        CommonMethods::MyStrToCurr(Node.ChildNode(QStringLiteral("ALL_SUM_PRICE")).Text());
    LoadPlataRecord(FCurrentPhoneNum, CC::SP_TOTAL_PLATA, QStringLiteral("ALL_SUM_PRICE"), total,
                    Percent());
    return true;
}

} // namespace Korimo::Loaders::Tele2::Corporate_XML
