#include "readers/megafon/moscow_piter_xml.h"

#include "core/clock.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "platform/xml/saxreader.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/texttape.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Korimo::Loaders::Megafon::Moscow_Piter_XML {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Loaders::TTextTape;
namespace CC = Korimo::CommonConst;

namespace {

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

// Bytes of a volume of kilobytes.
quint32 KilobyteBytes(const QString &Text) {
    const double bytes = std::trunc(Rtl::StrToFloat(Text) * 1024.0);
    if (!(bytes >= 0.0 && bytes <= double(std::numeric_limits<quint32>::max())))
        throw TxException::CreateFmt(
            QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
            {Rtl::OutsideText(Text)}, {QStringLiteral("{5B0E3D7A-92C4-4F1B-A8E6-3D17C9F0B254}")});
    return quint32(bytes);
}

// The parser's first error.
class TFirstError : public Platform::ISaxErrorHandler {
public:
    bool Failed = false;
    QString Text;

    void Report(Platform::TSaxErrorKind kind, const QString &message, int line,
                int column) override {
        ReportFault(kind, Platform::TXmlFault::Other, message, line, column);
    }
    void ReportFault(Platform::TSaxErrorKind kind, Platform::TXmlFault fault,
                     const QString &message, int line, int column) override {
        if (kind == Platform::TSaxErrorKind::Warning || Failed)
            return;
        Failed = true;
        // The parser's own text may quote names from the file: it is cut as any text from
        // outside.
        const QString reason = Rtl::OutsideText(message.trimmed());
        if (fault != Platform::TXmlFault::Other) {
            Text = Platform::EXmlError::Text(fault, reason, line, column);
            return;
        }
        Text = reason;
        if (line > 0)
            Text += QStringLiteral(" (line %1, column %2)").arg(line).arg(column);
    }
};

// A text gathered from the bill: its UTF-8 bytes in the collector's buffer.
struct TSpan {
    qsizetype Begin = 0, End = 0;
};

// Text as a string in Buffer, whose room is reused: for the texts only read, not kept.
const QString &Scratch(QString &Buffer, QByteArrayView Text) {
    if (Text.isEmpty()) {
        Buffer = QString();
        return Buffer;
    }
    for (const char c : Text)
        if (uchar(c) >= 0x80) {
            Buffer = QString::fromUtf8(Text);
            return Buffer;
        }
    Buffer.resize(Text.size());
    QChar *d = Buffer.data();
    for (const char c : Text)
        *d++ = QLatin1Char(c);
    return Buffer;
}

// The name of an element as the document tree compares it (qualified), as UTF-8. An element in
// no namespace has no prefix (an unbound one fails the parse), so its local name is the name.
QByteArrayView ElementName(const Platform::TSaxElement &element, QByteArray &qualified) {
    if (element.NamespaceUri().isNull())
        return element.LocalNameUtf8();
    qualified = element.QName().toUtf8();
    return qualified;
}

// A name compared in place with one of the layout.
bool Is(QByteArrayView name, QByteArrayView expected) {
    return name.size() == expected.size() &&
           memcmp(name.data(), expected.data(), size_t(name.size())) == 0;
}
template <size_t N> bool Is(QByteArrayView name, const char (&expected)[N]) {
    return name.size() == qsizetype(N - 1) && memcmp(name.data(), expected, N - 1) == 0;
}

bool IsBlank(QByteArrayView chars) {
    for (const char c : chars)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    return true;
}

// The text of the elements a handler keeps, as the document tree has it: the text of the
// element and of all inside it, where text between two tags that is nothing but blanks does
// not count. The texts are gathered as UTF-8 in one buffer, made strings only when read.
class TTextCollector : public Platform::ISaxContentHandler {
public:
    bool CharactersView(QByteArrayView chars) override {
        if (!FTarget)
            return true;
        if (FRunBlank && !IsBlank(chars))
            FRunBlank = false;
        FText.append(chars.data(), size_t(chars.size()));
        return true;
    }
    bool IgnorableWhitespaceView(QByteArrayView chars) override { return CharactersView(chars); }

protected:
    // Ends the text between two tags: a text of nothing but blanks is dropped.
    void Markup() {
        if (FRunBlank && FText.size() != FRunStart)
            FText.resize(FRunStart);
        FRunStart = FText.size();
        FRunBlank = true;
    }
    // The element that opens at Depth gathers its text into Target, until it ends.
    void Keep(TSpan *Target, int Depth) {
        FTarget = Target;
        FTargetDepth = Depth;
        Target->Begin = Target->End = qsizetype(FText.size());
    }
    // An element that ends at Depth.
    void Ended(int Depth) {
        if (FTarget && Depth == FTargetDepth) {
            FTarget->End = qsizetype(FText.size());
            FTarget = nullptr;
        }
    }
    bool Keeping() const { return FTarget != nullptr; }
    // Drops every text gathered; no element may be keeping.
    void ClearText() {
        FText.clear();
        FRunStart = 0;
    }
    QByteArrayView Text(const TSpan &Span) const {
        return QByteArrayView(FText.data() + Span.Begin, Span.End - Span.Begin);
    }

    QByteArray FQualified; // the name of a namespaced element, for ElementName

private:
    TSpan *FTarget = nullptr;
    int FTargetDepth = 0;
    std::string FText;
    size_t FRunStart = 0;  // where the text since the last tag began
    bool FRunBlank = true; // that text is nothing but blanks so far
};

// As a string: null when empty, as a string gathered from nothing is.
QString Utf8(QByteArrayView Text) {
    return Text.isEmpty() ? QString() : QString::fromUtf8(Text);
}
QString Nonblank(QByteArrayView t) {
    t = TrimControlBytes(t);
    return t.isEmpty() ? QStringLiteral("") : QString::fromUtf8(t);
}
// As CommonMethods::Trim of Utf8: the characters up to blank dropped at both ends.
QString Trimmed(QByteArrayView t) {
    return t.isEmpty() ? QString() : Nonblank(t);
}
// The same in Buffer, as Scratch.
const QString &Trimmed(QByteArrayView t, QString &Buffer) {
    if (t.isEmpty() || (uchar(t.front()) > 0x20 && uchar(t.back()) > 0x20))
        return Scratch(Buffer, t);
    Buffer = Nonblank(t);
    return Buffer;
}

// The names of a call's fields at home and in roaming, in the order of TSubscriber::Call.
constexpr int CallFields = 7;
const QByteArrayView HomeFields[CallFields] = {"c_date", "c_num", "c_type", QByteArrayView(),
                                               "c_cod",  "c_tot", "c_sec"};
const QByteArrayView RoamingFields[CallFields] = {"r_date", "r_num", "r_type", "r_place",
                                                  "r_cod",  "r_tot", "r_sec"};

} // namespace

// What one subscriber element holds, gathered as the bill is read: each part is the first
// element of its name, as the document tree finds it. Its charges and calls are runs of
// records on the tape of the whole bill: a charge its id and amount, a call its fields.
struct TLoader::TSubscriber {
    enum { Id, Amount, ChargeFields };
    struct Call {
        enum { Date, Num, Type, Place, Cod, Tot, Sec };
    };
    struct Run {
        TTextTape::TPos First;
        size_t Count = 0;
    };
    int Index = 0; // among the root's elements
    bool HasMsisdn = false;
    std::string Msisdn;
    bool HasCrgs = false;
    Run Charges;
    bool HasCalls[2] = {false, false};
    Run Calls[2]; // at home, in roaming
};

// The bill read once: the root's elements counted, the bill date and every subscriber
// gathered; once the whole document has been read, the records are delivered.
class TLoader::TWalk : public TTextCollector {
public:
    explicit TWalk(TLoader &Loader) : FLoader(Loader), FToday(Korimo::Core::Today()) {}

    bool HasSubs() const { return FHasSubs; }
    // The records of the root's elements in order, the flag read before each.
    void Deliver();

    bool StartElementView(const Platform::TSaxElement &element) override {
        Markup();
        ++FDepth;
        if (FDepth == 1) {
            const int r = FCount++;
            const QByteArrayView name = ElementName(element, FQualified);
            if (!FDated && Is(name, "dtb")) {
                FDated = true;
                FKept = BillDate;
                Keep(&FSpan[0], 1);
            }
            FInSubs = Is(name, "subs");
            if (FInSubs) {
                FHasSubs = true;
                FSubs = TSubscriber();
                FSubs.Index = r;
            }
            return true;
        }
        if (!FInSubs || Keeping())
            return true;
        const QByteArrayView name = ElementName(element, FQualified);
        if (FDepth == 2) {
            FPart = None;
            if (Is(name, "msisdn") && !FSubs.HasMsisdn) {
                FSubs.HasMsisdn = true;
                FKept = Msisdn;
                Keep(&FSpan[0], 2);
            } else if (Is(name, "crgs") && !FSubs.HasCrgs) {
                FSubs.HasCrgs = true;
                FPart = Charges;
            } else if (Is(name, "calls") && !FSubs.HasCalls[0]) {
                FSubs.HasCalls[0] = true;
                FPart = Calls;
            } else if (Is(name, "r_calls") && !FSubs.HasCalls[1]) {
                FSubs.HasCalls[1] = true;
                FPart = RoamingCalls;
            }
        } else if (FDepth == 3) {
            FItem = FPart == Charges || (FPart == Calls && Is(name, "call")) ||
                    (FPart == RoamingCalls && Is(name, "rm_call"));
            if (FItem) {
                ClearText();
                FHas = 0;
                for (TSpan &span : FSpan)
                    span = TSpan();
            }
        } else if (FDepth == 4 && FItem) {
            if (FPart == Charges) {
                const int k = Is(name, "id")  ? TSubscriber::Id
                              : Is(name, "d") ? TSubscriber::Amount
                                              : -1;
                if (k >= 0 && !(FHas & (1 << k))) {
                    FHas |= quint8(1 << k);
                    Keep(&FSpan[k], 4);
                }
            } else {
                const QByteArrayView *names = FPart == RoamingCalls ? RoamingFields : HomeFields;
                for (int k = 0; k < CallFields; ++k) {
                    if (!names[k].isNull() && !(FHas & (1 << k)) && Is(name, names[k])) {
                        FHas |= quint8(1 << k);
                        Keep(&FSpan[k], 4);
                        break;
                    }
                }
            }
        }
        return true;
    }

    bool EndElementView(const Platform::TSaxElement &) override {
        Markup();
        const bool kept = Keeping();
        Ended(FDepth);
        if (kept && !Keeping()) {
            if (FKept == BillDate)
                FBillDate = Text(FSpan[0]).toByteArray();
            else if (FKept == Msisdn)
                FSubs.Msisdn =
                    std::string(Text(FSpan[0]).data(), size_t(FSpan[0].End - FSpan[0].Begin));
            FKept = Other;
        }
        if (FDepth == 3 && FItem) {
            FItem = false;
            Item();
        }
        if (FDepth-- == 1 && FInSubs) {
            FInSubs = false;
            // A subscriber without its number is passed over.
            if (FSubs.HasMsisdn)
                FSubscribers.push_back(std::move(FSubs));
        }
        return true;
    }
    bool ProcessingInstruction(const QString &, const QString &) override {
        Markup();
        return true;
    }

private:
    enum TPart { None, Charges, Calls, RoamingCalls };
    enum TKept { Other, BillDate, Msisdn };

    // A charge or call that has ended, onto the tape.
    void Item() {
        TSubscriber::Run &run =
            FPart == Charges ? FSubs.Charges : FSubs.Calls[FPart == RoamingCalls];
        TTextTape::TPos at;
        if (FPart == Charges) {
            const QByteArrayView texts[TSubscriber::ChargeFields] = {Text(FSpan[0]),
                                                                     Text(FSpan[1])};
            at = FTape.Write(texts);
        } else {
            QByteArrayView texts[CallFields];
            for (int k = 0; k < CallFields; ++k)
                texts[k] = Text(FSpan[k]);
            at = FTape.Write(texts);
        }
        if (run.Count++ == 0)
            run.First = at;
        ClearText();
    }
    bool Subscriber(const TSubscriber &subs);
    void Call(const QByteArrayView (&field)[CallFields], bool roaming);

    TLoader &FLoader;
    int FCount = 0; // the root's elements
    bool FDated = false, FHasSubs = false;
    QByteArray FBillDate;
    QString FBillYear;
    QDate FToday;    // of the load
    int FDepth = -1; // the root element at 0
    bool FInSubs = false;
    TPart FPart = None;
    bool FItem = false;
    TKept FKept = Other;
    int FPercent = 0;
    TSpan FSpan[CallFields]; // of the element kept, or of the item's fields
    quint8 FHas = 0;         // the item's fields found, one bit a field
    TSubscriber FSubs;       // being read
    std::vector<TSubscriber> FSubscribers;
    TTextTape FTape;
    QString FPhone;                 // of the subscriber being delivered
    QString FDate, FCost, FSeconds; // texts of the call being delivered
};

void TLoader::TWalk::Deliver() {
    // The bill year of this load: the end of the bill date; in a bill without one each date
    // finds its own.
    FBillYear = Utf8(FBillDate).right(4);
    auto next = FSubscribers.cbegin();
    for (int r = 0; r < FCount; ++r) {
        if (!FLoader.IsProcessing())
            return;
        if (next == FSubscribers.cend() || next->Index != r)
            continue;
        FPercent = int(qint64(r) * 100 / FCount);
        if (!Subscriber(*next++))
            return;
    }
}

bool TLoader::TWalk::Subscriber(const TSubscriber &subs) {
    // The number as it stands; the detail keeps its last ten characters.
    FPhone = Utf8(QByteArrayView(subs.Msisdn.data(), qsizetype(subs.Msisdn.size())));
    const QString &phone = FPhone;
    Rtl::Currency sum;
    bool delivered = false;
    TTextTape::TPos at = subs.Charges.First;
    for (size_t i = 0; i < subs.Charges.Count; ++i) {
        QByteArrayView charge[TSubscriber::ChargeFields];
        FTape.Read(at, charge);
        const Rtl::Currency amount = Rtl::StrToCurr(Utf8(charge[TSubscriber::Amount]));
        sum += amount;
        FLoader.LoadPlataRecord(phone, CC::SP_DETAIL_PLATA,
                                QStringLiteral("Код начисления: ") + Utf8(charge[TSubscriber::Id]),
                                amount, FPercent);
        delivered = true;
    }
    if (sum != Rtl::Currency())
        FLoader.LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(), sum, FPercent);
    // The calls at home, then those in roaming, each list whether or not the other exists; a
    // child of another name was passed over.
    for (int roaming = 0; roaming < 2; ++roaming) {
        at = subs.Calls[roaming].First;
        for (size_t i = 0; i < subs.Calls[roaming].Count; ++i) {
            if (!FLoader.IsProcessing())
                return false;
            QByteArrayView call[CallFields];
            FTape.Read(at, call);
            Call(call, roaming == 1);
            delivered = true;
        }
    }
    // A subscriber that gave nothing is still listed.
    if (!delivered)
        FLoader.LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(), Rtl::Currency(), FPercent);
    return true;
}

void TLoader::TWalk::Call(const QByteArrayView (&field)[CallFields], bool roaming) {
    using F = TSubscriber::Call;
    Korimo::Types::TCallRec &rec = FLoader.CallRec();
    rec.Clear();
    rec.PhoneNum = FPhone;
    const QString &date = Trimmed(field[F::Date], FDate);
    rec.CallDateTime = ParseCallDateTime(
        date, FDated || date.size() != 11 ? FBillYear : YearOfUndatedBill(date.left(5), FToday));
    rec.Abonent = Trimmed(field[F::Num]);
    rec.AbonentPrep = rec.Abonent;
    rec.Direction = field[F::Type] == "1" ? CC::DIR_OUT : CC::DIR_IN;
    if (roaming)
        rec.ZonePC = CommonMethods::HtmlToStr(Trimmed(field[F::Place]), false);
    rec.Service = Trimmed(field[F::Cod]);
    rec.ServicePrep = ServiceToServicePrep(rec.Service);
    const QByteArrayView sec = field[F::Sec];
    if (sec.contains('.'))
        rec.ServicePrep = CC::SP_INTERNET;
    rec.Cost = Rtl::StrToCurr(Scratch(FCost, field[F::Tot]));
    rec.local_MG_roum = roaming ? CC::ZONE_ROUM : CC::ZONE_LOCAL;
    const QString &secText = Scratch(FSeconds, sec);
    rec.Duration = rec.ServicePrep == CC::SP_INTERNET ? KilobyteBytes(secText)
                                                      : FieldRoutines::IntegerDuration(secText);
    FLoader.LoadCallBack(&rec, FPercent);
}

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: Москва и С.Петербург"), QStringLiteral("04.07.2014"),
                  QString(), QStringLiteral("*.xml"), QStringLiteral("*.XML|*.XML|*.*|*.*"));
}

QString TLoader::ParseCallDateTime(const QString &Text, const QString &BillYear) {
    const QChar *t = Text.constData();
    QString digits;
    if (Text.size() == 16) {
        const QChar d[14] = {t[0], t[1],  t[2],  t[3],  t[5],  t[6], t[8],
                             t[9], t[11], t[12], t[14], t[15], u'0', u'0'};
        digits = QString(d, 14);
    } else if (Text.size() == 11) {
        const QChar d[10] = {t[0], t[1], t[3], t[4], t[6], t[7], t[9], t[10], u'0', u'0'};
        digits.reserve(BillYear.size() + 10);
        digits.append(BillYear).append(d, 10);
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
    // Only a code of one letter is any but a call.
    const QChar c = Code.size() == 1 ? Code[0].toLower() : QChar();
    if (c == QLatin1Char('s'))
        return CC::SP_SMS;
    if (c == QLatin1Char('g'))
        return CC::SP_INTERNET;
    if (c == QLatin1Char('m'))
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
    // The error of a handler, or the parser's.
    const auto fail = [](Platform::TSaxReader &reader, const TFirstError &errors) {
        if (const std::exception_ptr raised = reader.HandlerException())
            std::rethrow_exception(raised);
        throw Rtl::Exception(errors.Text);
    };
    try {
        // The bill is read once, as a stream, and what the records need of it gathered;
        // nothing is delivered before the whole document has been read.
        TWalk walk(*this);
        {
            Platform::TSaxReader reader;
            TFirstError errors;
            if (!reader.ParseFile(FileName, walk, &errors))
                fail(reader, errors);
        }
        if (!walk.HasSubs())
            throw TxException(QStringLiteral("Неправильный формат файла детализации!"),
                              {QStringLiteral("{47C2E9B1-5A3D-4E86-8F1C-B90D26A7E351}")});
        walk.Deliver();
    } catch (const std::exception &e) {
        ShowError(QStringLiteral("Ошибка во время загрузки файла\r\n\"") + FileName +
                      QStringLiteral("\": \r\n") + Rtl::ExceptionMessage(e),
                  QStringLiteral("Ошибка"));
    }
}

} // namespace Korimo::Loaders::Megafon::Moscow_Piter_XML
