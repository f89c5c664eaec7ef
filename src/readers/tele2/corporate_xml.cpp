#include "readers/tele2/corporate_xml.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/lowertext.h"
#include "platform/dialogs/dialogs.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "platform/xml/xmlplaintrees.h"
#include "platform/xml/xmlstartscan.h"
#include "platform/xml/xmlsubtrees.h"

#include <algorithm>
#include <bit>
#include <iterator>

namespace Korimo::Loaders::Tele2::Corporate_XML {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Platform::TXmlNode;
using Platform::TXmlPlainNode;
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
        if (xml->Fault() == Platform::TXmlFault::Other)
            return Rtl::OutsideText(xml->Reason());
        return Platform::EXmlError::Text(xml->Fault(), Rtl::OutsideText(xml->Reason()), xml->Line(),
                                         xml->Column());
    }
    return Rtl::ExceptionMessage(e);
}

// The text of a node as TXmlNode::Text gives it, in UTF-8 (never the null view): an element
// holding one text is read without the library's copy of it, a text of more pieces is kept in
// Room. A plain node's text lies in one piece.
QByteArrayView NodeText(const TXmlNode &Node, QByteArray &Room) {
    QByteArrayView only;
    if (Node.TextView(only))
        return only;
    Room = Node.Text().toUtf8();
    return Room.isEmpty() ? QByteArrayView("") : QByteArrayView(Room);
}

QByteArrayView NodeText(const TXmlPlainNode &Node, QByteArray &) {
    return Node.TextUtf8();
}

// A call row's elements, which every row must have, in the order they are required.
constexpr int RowFields = TLoader::RowFields;
const QLatin1String RowNames[RowFields] = {
    QLatin1String("START_TIME"), QLatin1String("DIALED"),     QLatin1String("TOTAL_DUR"),
    QLatin1String("TOTAL_CNT"),  QLatin1String("VOL_IN"),     QLatin1String("VOL_OUT"),
    QLatin1String("CALT_NAME"),  QLatin1String("TOTAL_PRICE")};

// Whether the node has the name of the row's element k. A plain node's name is found again by
// the parser's pointer to it, which stands for one name during the read.
bool IsField(const TXmlNode &Node, int k, const void *(&)[RowFields]) {
    return Node.NameIs(RowNames[k]);
}

bool IsField(const TXmlPlainNode &Node, int k, const void *(&Names)[RowFields]) {
    const void *name = Node.NameKey();
    if (name && name == Names[k])
        return true;
    if (!Node.NameIs(RowNames[k]))
        return false;
    Names[k] = name;
    return true;
}

// The texts of the first child of each name, in one pass over the row's children; raises for
// the first name the row lacks.
template <class TNode>
void ReadRow(const TNode &Row, QByteArrayView (&Values)[RowFields], QByteArray (&Room)[RowFields],
             const void *(&Names)[RowFields]) {
    unsigned found = 0;
    constexpr unsigned all = (1u << RowFields) - 1;
    for (TNode c = Row.FirstChild(); !c.IsNull() && found != all; c = c.NextSibling()) {
        // Only these are found by their names.
        const Platform::TXmlNodeType type = c.NodeType();
        if (type != Platform::TXmlNodeType::Element && type != Platform::TXmlNodeType::EntityRef &&
            type != Platform::TXmlNodeType::ProcessingInstruction)
            continue;
        // From the first name not found yet.
        for (int k = std::countr_one(found); k < RowFields; ++k) {
            if (!(found & (1u << k)) && IsField(c, k, Names)) {
                found |= 1u << k;
                Values[k] = NodeText(c, Room[k]);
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

// An empty volume is no traffic: only a value other than "0" makes the call internet.
bool Traffic(QByteArrayView v) {
    return !v.isEmpty() && !(v.size() == 1 && v[0] == '0');
}
bool Traffic(const QString &v) {
    return !v.isEmpty() && v != QStringLiteral("0");
}

// TLoader::ParseCallDateTime of the text into Out; seventeen ASCII characters are read in
// place.
void CallDateTime(QByteArrayView s, QString &Out) {
    if (s.size() == 17 && PlainFields::IsAscii(s)) {
        const char *p = s.data();
        const char result[14] = {'2',  '0',  p[6],  p[7],  p[3],  p[4],  p[0],
                                 p[1], p[9], p[10], p[12], p[13], p[15], p[16]};
        bool digits = true;
        for (const char c : result)
            digits = digits && c >= '0' && c <= '9';
        if (digits)
            return PlainFields::AssignAscii(Out, QByteArrayView(result, 14));
    }
    Out = TLoader::ParseCallDateTime(QString::fromUtf8(s));
}

// QString::fromUtf8 of the text into Out.
void AssignText(QByteArrayView s, QString &Out) {
    if (PlainFields::IsAscii(s))
        PlainFields::AssignAscii(Out, s);
    else
        Out = QString::fromUtf8(s);
}

// TLoader::ParseDuration of the text; up to nine digits are read in place.
quint32 Duration(QByteArrayView s) {
    if (quint32 n; PlainFields::SmallCount(s, n))
        return n;
    return TLoader::ParseDuration(QString::fromUtf8(s));
}

// CommonMethods::MyStrToFloat of the text; plain money is read in place.
Rtl::Currency Cost(QByteArrayView s) {
    Rtl::Currency value;
    if (PlainFields::Money(s, value))
        return value;
    return CommonMethods::MyStrToFloat(QString::fromUtf8(s));
}

// Only ASCII characters other than letters: the same text in every letter case.
bool WithoutLetters(const QString &s) {
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            return false;
    }
    return true;
}

} // namespace

bool TLoader::TCaseInsensitiveLess::operator()(const QString &a, const QString &b) const {
    // Numbers compare as they are, without the case folding.
    if (WithoutLetters(a) && WithoutLetters(b))
        return QStringView(a) < QStringView(b);
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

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
    if (Traffic(VolIn) || Traffic(VolOut))
        return CC::SP_INTERNET;
    return WordsOfLowered(LowerText(Service)).Message ? CC::SP_SMS : CC::SP_CALL;
}

QString TLoader::ServiceToDirection(const QString &Service, Rtl::Currency Cost) {
    return DirectionOf(WordsOfLowered(LowerText(Service)), Cost);
}

TLoader::TServiceWords TLoader::WordsOfLowered(const QString &Lower) {
    TServiceWords words;
    words.Message = ContainsAny(Lower, {u"sms", u"mms", u"смс", u"ммс"});
    if (ContainsAny(Lower, {u"исх", u" на "}))
        words.Direction = CC::DIR_OUT;
    else if (Lower.contains(QStringLiteral("вход")))
        words.Direction = CC::DIR_IN;
    return words;
}

QString TLoader::DirectionOf(const TServiceWords &Words, Rtl::Currency Cost) {
    if (!Words.Direction.isNull())
        return Words.Direction;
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

// The same two readings of a plain document, from its events: a subscriber block is an
// element below the root, told by its start tag.
bool IsBlock(const Platform::TXmlStartTag &tag) {
    return tag.Attribute(QLatin1String("descr")) == BlockDescr;
}

class TPlainBlockScan : public Platform::TXmlPlainReader::IHandler {
public:
    QString RootName;
    int Blocks = 0;
    int LastBlockChildren = 0;

    bool Start(int depth, const Platform::TXmlStartTag &tag) override {
        if (depth == 0)
            FRootName = QString::fromUtf8(tag.QualifiedName());
        else
            FInBlock = IsBlock(tag);
        return true;
    }
    bool Builds() override { return false; }
    bool Node(const TXmlPlainNode &) override {
        ++FChildren;
        return true;
    }
    bool End(int depth) override {
        if (depth == 0) {
            RootName = FRootName;
        } else if (FInBlock) {
            ++Blocks;
            LastBlockChildren = FChildren;
        }
        FChildren = 0;
        return true;
    }

private:
    QString FRootName;
    bool FInBlock = false;
    int FChildren = 0;
};

class TPlainSubscriberScan : public Platform::TXmlPlainReader::IHandler {
public:
    TPlainSubscriberScan(TLoader &Loader, int Block) : FLoader(Loader), FBlock(Block) {}

    bool Done = false;

    bool Start(int depth, const Platform::TXmlStartTag &tag) override {
        if (depth == 1)
            FInBlock = IsBlock(tag);
        return true;
    }
    // Only the subscribers read are built.
    bool Builds() override { return Reads(); }
    bool Node(const TXmlPlainNode &node) override { return !Reads() || FLoader.ReadAbonent(node); }
    bool End(int depth) override {
        if (depth == 0 || !FInBlock)
            return true;
        Done = ++FEnded == FBlock;
        return !Done;
    }

private:
    bool Reads() const { return FInBlock && FEnded + 1 == FBlock; }

    TLoader &FLoader;
    int FBlock;
    int FEnded = 0;
    bool FInBlock = false;
};

void CheckShape(const QString &RootName, int Blocks) {
    if (RootName != QStringLiteral("querys"))
        throw TxException(QStringLiteral("Неправильный формат файла детализации!. Корневой "
                                         "элемент ожидался: querys"),
                          {QStringLiteral("{0D93F5B2-A6C1-4E78-9F3D-5B2E17C8A460}")});
    if (Blocks == 0)
        throw TxException(QStringLiteral("Неправильный формат файла детализации!. Не найден "
                                         "блок \"Абоненты\""),
                          {QStringLiteral("{71C4E8A2-3B9D-4F06-A5E7-C28D1F4B9063}")});
}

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
        // subscribers of the last block are read. A plain document is read from its events;
        // any other, or one that fails the first reading, is read through the library's trees
        // from the start, which gives its errors.
        TPlainBlockScan plainBlocks;
        bool plain = false;
        try {
            plain = Platform::TXmlPlainReader(2).ReadFile(FileName, plainBlocks) ==
                    Platform::TXmlPlainReader::TRead::Whole;
        } catch (const Platform::EXmlError &) {
        }
        if (plain) {
            CheckShape(plainBlocks.RootName, plainBlocks.Blocks);
            FAbonentRowsCount = plainBlocks.LastBlockChildren;
            TPlainSubscriberScan subscribers(*this, plainBlocks.Blocks);
            std::fill(std::begin(FRowNames), std::end(FRowNames), nullptr);
            if (Platform::TXmlPlainReader(2).ReadFile(FileName, subscribers) ==
                Platform::TXmlPlainReader::TRead::NotPlain)
                throw Platform::EXmlError(QStringLiteral("Документ XML изменился во время чтения"));
            if (!subscribers.Done)
                return; // stopped
        } else {
            TBlockScan blocks;
            Platform::TXmlSubtreeReader(2, true).ReadFile(FileName, blocks);
            CheckShape(blocks.RootName, blocks.Blocks);
            FAbonentRowsCount = blocks.LastBlockChildren;

            TSubscriberScan subscribers(*this, blocks.Blocks);
            Platform::TXmlSubtreeReader(2, false).ReadFile(FileName, subscribers);
            if (!subscribers.Done)
                return; // stopped
        }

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
    return ReadSubscriber(Abonent);
}

bool TLoader::ReadAbonent(const TXmlPlainNode &Abonent) {
    return ReadSubscriber(Abonent);
}

template <class TNode> bool TLoader::ReadSubscriber(const TNode &Abonent) {
    if (!IsProcessing())
        return false;
    ++FCurrentAbonentIdx;
    FCurrentPhoneNum.clear();
    const QLatin1String msisdn("MSISDN");
    const QLatin1String fee("SUM_PRICE_CHRG");
    for (TNode c = Abonent.FirstChild(); !c.IsNull(); c = c.NextSibling()) {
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

template <class TNode> bool TLoader::ReadTele2Calls(const TNode &FirstRow) {
    bool reported = false;
    for (TNode row = FirstRow; !row.IsNull(); row = row.NextSibling()) {
        if (!IsProcessing())
            return reported;
        RequirePhoneNum();
        ReadRow(row, FRow, FRowRoom, FRowNames);
        const QByteArrayView startTime = FRow[0], dialed = FRow[1], totalDur = FRow[2],
                             totalCnt = FRow[3], volIn = FRow[4], volOut = FRow[5],
                             caltName = FRow[6], totalPrice = FRow[7];

        // The texts of each call are written into the strings of the last one, which the
        // record no longer shares once cleared.
        Korimo::Types::TCallRec &rec = FCallRec;
        rec.Clear();
        rec.PhoneNum = FCurrentPhoneNum;
        CallDateTime(startTime, FCallDateTime);
        rec.CallDateTime = FCallDateTime;
        AssignText(dialed, FAbonent);
        rec.Abonent = FAbonent;
        rec.AbonentPrep = FAbonent;
        quint32 service = 0;
        rec.Service = FServices.Text(caltName, service);
        const TServiceWords &words =
            FServiceWords.Get(service, [&] { return WordsOfLowered(LowerText(rec.Service)); });
        const bool traffic = Traffic(volIn) || Traffic(volOut);
        rec.ServicePrep = traffic ? CC::SP_INTERNET : words.Message ? CC::SP_SMS : CC::SP_CALL;
        rec.Cost = Cost(totalPrice);
        rec.Direction = DirectionOf(words, rec.Cost);
        // Calls count seconds; messages and traffic their count.
        rec.Duration = Duration(!traffic && !words.Message ? totalDur : totalCnt);
        LoadCallBack(&rec, Percent());
        reported = true;
    }
    return reported;
}

template <class TNode> bool TLoader::ReadTele2Total(const TNode &Node) {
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
