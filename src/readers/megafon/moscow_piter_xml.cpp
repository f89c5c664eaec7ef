#include "readers/megafon/moscow_piter_xml.h"

#include "core/clock.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "platform/xml/xmlsubtrees.h"
#include "readers/megafon/fieldroutines.h"

#include <QDate>

#include <cmath>
#include <limits>

namespace Korimo::Loaders::Megafon::Moscow_Piter_XML {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Platform::TXmlNode;
namespace CC = Korimo::CommonConst;

namespace {

const QString SubsName = QStringLiteral("subs");
const QString DtbName = QStringLiteral("dtb");

bool IsDigits(const QString &s) {
    if (s.isEmpty() || s.size() > 18)
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

[[noreturn]] void RaiseDateTime(const QString &Text, const char *guid) {
    throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                 {Rtl::OutsideText(Text)}, {QString::fromLatin1(guid)});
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

// The text of a child, empty when the element lacks it.
QString ChildText(const TXmlNode &Node, const QString &Name) {
    return Node.ChildNode(Name).Text();
}

// Bytes of a volume of kilobytes.
quint32 KilobyteBytes(const QString &Text) {
    const double bytes = std::trunc(Rtl::StrToFloat(Text) * 1024.0);
    if (!(bytes >= 0.0 && bytes <= double(std::numeric_limits<quint32>::max())))
        throw TxException::CreateFmt(
            QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
            {Rtl::OutsideText(Text)}, {QStringLiteral("{5B0E3D7A-92C4-4F1B-A8E6-3D17C9F0B254}")});
    return quint32(bytes);
}

// The first reading: the root's children counted, and where the first subscriber and the
// bill date lie. Nothing below a child of the root is built.
class TOutline : public Platform::TXmlSubtreeReader::IHandler {
public:
    int Count = 0;
    int FirstSubs = -1;
    int Dtb = -1;

    bool Node(const TXmlNode &node) override {
        if (node.NodeType() == Platform::TXmlNodeType::Element) {
            const QString name = node.NodeName();
            if (FirstSubs < 0 && name == SubsName)
                FirstSubs = Count;
            if (Dtb < 0 && name == DtbName)
                Dtb = Count;
        }
        ++Count;
        return true;
    }
    bool End(const TXmlNode &) override { return true; }
};

// The bill date that lies after a subscriber: the children of the root up to it.
class TBillDate : public Platform::TXmlSubtreeReader::IHandler {
public:
    explicit TBillDate(int Index) : FIndex(Index) {}
    QString Text;

    bool Node(const TXmlNode &node) override {
        if (FSeen++ < FIndex)
            return true;
        Text = node.Text();
        return false;
    }
    bool End(const TXmlNode &) override { return true; }

private:
    int FIndex;
    int FSeen = 0;
};

} // namespace

// The second reading: the children of the root one at a time.
class TLoader::TWalk : public Platform::TXmlSubtreeReader::IHandler {
public:
    TWalk(TLoader &Loader, int Count, int Dtb, const QString &BillYear)
        : FLoader(Loader), FCount(Count), FDtb(Dtb), FBillYear(BillYear), FDated(Dtb >= 0) {}

    bool Node(const TXmlNode &node) override {
        const int r = FIndex++;
        if (!FLoader.IsProcessing())
            return false;
        if (r == FDtb)
            FBillYear = node.Text().right(4);
        if (node.NodeType() != Platform::TXmlNodeType::Element || node.NodeName() != SubsName)
            return true;
        return Subscriber(node, int(qint64(r) * 100 / FCount));
    }
    bool End(const TXmlNode &) override { return true; }

private:
    bool Subscriber(const TXmlNode &subs, int percent);
    void Call(const TXmlNode &call, bool roaming, int percent);

    TLoader &FLoader;
    int FCount;
    int FDtb;
    QString FBillYear;
    bool FDated; // the bill has its date: FBillYear holds its year
    QString FPhone;
    int FIndex = 0;
};

bool TLoader::TWalk::Subscriber(const TXmlNode &subs, int percent) {
    const TXmlNode msisdn = subs.ChildNode(QStringLiteral("msisdn"));
    if (msisdn.IsNull())
        return true;
    // The number as it stands; the detail keeps its last ten characters.
    FPhone = msisdn.Text();
    Rtl::Currency sum;
    bool delivered = false;
    const TXmlNode crgs = subs.ChildNode(QStringLiteral("crgs"));
    for (TXmlNode c = crgs.FirstChild(); !c.IsNull(); c = c.NextSibling()) {
        if (c.NodeType() != Platform::TXmlNodeType::Element)
            continue;
        const Rtl::Currency amount = Rtl::StrToCurr(ChildText(c, QStringLiteral("d")));
        sum += amount;
        FLoader.LoadPlataRecord(FPhone, CC::SP_DETAIL_PLATA,
                                QStringLiteral("Код начисления: ") +
                                    ChildText(c, QStringLiteral("id")),
                                amount, percent);
        delivered = true;
    }
    if (sum != Rtl::Currency())
        FLoader.LoadPlataRecord(FPhone, CC::SP_TOTAL_PLATA, QString(), sum, percent);
    // The calls at home, then those in roaming, each list whether or not the other exists;
    // a child of another name is passed over.
    const struct {
        const char16_t *list;
        const char16_t *item;
        bool roaming;
    } lists[] = {{u"calls", u"call", false}, {u"r_calls", u"rm_call", true}};
    for (const auto &l : lists) {
        const QString item = QString::fromUtf16(l.item);
        const TXmlNode calls = subs.ChildNode(QString::fromUtf16(l.list));
        for (TXmlNode c = calls.FirstChild(); !c.IsNull(); c = c.NextSibling()) {
            if (!FLoader.IsProcessing())
                return false;
            if (c.NodeType() != Platform::TXmlNodeType::Element || c.NodeName() != item)
                continue;
            Call(c, l.roaming, percent);
            delivered = true;
        }
    }
    // A subscriber that gave nothing is still listed.
    if (!delivered)
        FLoader.LoadPlataRecord(FPhone, CC::SP_TOTAL_PLATA, QString(), Rtl::Currency(), percent);
    return true;
}

void TLoader::TWalk::Call(const TXmlNode &call, bool roaming, int percent) {
    const QString prefix = roaming ? QStringLiteral("r_") : QStringLiteral("c_");
    const auto text = [&](const char *name) {
        return ChildText(call, prefix + QLatin1String(name));
    };
    Korimo::Types::TCallRec &rec = FLoader.CallRec();
    rec.Clear();
    rec.PhoneNum = FPhone;
    const QString date = CommonMethods::Trim(text("date"));
    rec.CallDateTime = ParseCallDateTime(
        date, FDated || date.size() != 11 ? FBillYear
                                          : YearOfUndatedBill(date.left(5), Korimo::Core::Today()));
    rec.Abonent = CommonMethods::Trim(text("num"));
    rec.AbonentPrep = rec.Abonent;
    rec.Direction = ServiceToDirection(text("type"));
    if (roaming)
        rec.ZonePC = CommonMethods::HtmlToStr(CommonMethods::Trim(text("place")), false);
    rec.Service = CommonMethods::Trim(text("cod"));
    rec.ServicePrep = ServiceToServicePrep(rec.Service);
    const QString seconds = text("sec");
    if (seconds.contains(QLatin1Char('.')))
        rec.ServicePrep = CC::SP_INTERNET;
    rec.Cost = Rtl::StrToCurr(text("tot"));
    rec.local_MG_roum = roaming ? CC::ZONE_ROUM : CC::ZONE_LOCAL;
    rec.Duration = rec.ServicePrep == CC::SP_INTERNET ? KilobyteBytes(seconds)
                                                      : FieldRoutines::IntegerDuration(seconds);
    FLoader.LoadCallBack(&rec, percent);
}

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: Москва и С.Петербург"), QStringLiteral("04.07.2014"),
                  QString(), QStringLiteral("*.xml"), QStringLiteral("*.XML|*.XML|*.*|*.*"));
}

QString TLoader::ParseCallDateTime(const QString &Text, const QString &BillYear) {
    QString digits;
    const QStringView t(Text);
    if (Text.size() == 16) {
        digits.append(t.mid(0, 4)).append(t.mid(5, 2)).append(t.mid(8, 2));
        digits.append(t.mid(11, 2)).append(t.mid(14, 2)).append(u"00");
    } else if (Text.size() == 11) {
        digits.append(BillYear).append(t.mid(0, 2)).append(t.mid(3, 2));
        digits.append(t.mid(6, 2)).append(t.mid(9, 2)).append(u"00");
    } else {
        RaiseDateTime(Text, "{E3B1A6C4-7D29-4F80-9B5E-21C8D4F67A13}");
    }
    if (!IsDigits(digits)) {
        qint64 value = 0;
        if (!Rtl::TryStrToInt64(digits, value))
            RaiseDateTime(Text, "{9A4F2C71-3E8B-4D06-B5A2-7C1E9F38D460}");
    }
    return digits;
}

QString TLoader::YearOfUndatedBill(const QString &MonthDay, const QDate &Today) {
    // mm.dd: a call after today's month and day was last year's.
    const int month = MonthDay.left(2).toInt();
    const int day = MonthDay.mid(3, 2).toInt();
    int year = Today.year();
    if (month * 100 + day > Today.month() * 100 + Today.day())
        --year;
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

QString TLoader::ServiceToServicePrep(const QString &Code) {
    const QString c = Code.toLower();
    if (c == QLatin1String("s"))
        return CC::SP_SMS;
    if (c == QLatin1String("g"))
        return CC::SP_INTERNET;
    if (c == QLatin1String("m"))
        return CC::SP_SMS;
    return CC::SP_CALL;
}

QString TLoader::ServiceToDirection(const QString &Code) {
    return Code == QLatin1String("1") ? CC::DIR_OUT : CC::DIR_IN;
}

void TLoader::LoadDetail(const QString &FileName) {
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    fs.DateSeparator = QLatin1Char('.');
    fs.TimeSeparator = QLatin1Char(':');
    fs.DecimalSeparator = QLatin1Char('.');
    try {
        // The bill is read twice, a subscriber at a time, so that memory does not grow with
        // the file: first the whole document is checked and the root's children counted,
        // then the subscribers are read.
        TOutline outline;
        Platform::TXmlSubtreeReader(1, true).ReadFile(FileName, outline);
        // The bill year of this load: the end of the bill date; in a bill without one each date
        // finds its own.
        QString billYear;
        if (outline.Dtb >= 0 && outline.Dtb > outline.FirstSubs && outline.FirstSubs >= 0) {
            TBillDate date(outline.Dtb);
            Platform::TXmlSubtreeReader(1, false).ReadFile(FileName, date);
            billYear = date.Text.right(4);
        }
        if (outline.FirstSubs < 0)
            throw TxException(QStringLiteral("Неправильный формат файла детализации!"),
                              {QStringLiteral("{47C2E9B1-5A3D-4E86-8F1C-B90D26A7E351}")});
        TWalk walk(*this, outline.Count, outline.Dtb, billYear);
        Platform::TXmlSubtreeReader(1, false).ReadFile(FileName, walk);
    } catch (const std::exception &e) {
        ShowError(QStringLiteral("Ошибка во время загрузки файла\r\n\"") + FileName +
                      QStringLiteral("\": \r\n") + ErrorMessage(e),
                  QStringLiteral("Ошибка"));
    }
}

} // namespace Korimo::Loaders::Megafon::Moscow_Piter_XML
