/*
 * Reads a phone bill in XML in one streaming pass and turns it into call records and payment
 * records. LoadDetail starts the parser, whose events arrive in HandleSaxEvent; that routine
 * tracks the depth and names of the open elements and notes whether the open level 1 element is ds
 * (calls) or rp (charges). The section handlers then send each i element of a ds to LoadCallBack
 * and the sums of an rp to LoadPlataRecord. They share FCurrentPhoneNum, the element chain and
 * FStartedElement, which is set only while a start event is handled. Call fields are first tried
 * as ASCII bytes, and texts that do not fit go to the QString field routines, so both roads have
 * to give the same results.
 */
#include "readers/mts/xml_sax.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/settings.h"
#include "core/txexception.h"
#include "import/separators.h"
#include "platform/codepage/codepage.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/mts/common.h"
#include "readers/plainfields.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace Korimo::Loaders::MTS::XML_SAX {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Common::TSettings;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Classes::MySaxReader::TMySaxReader;
namespace PlainFields = Korimo::Loaders::PlainFields;
namespace CC = Korimo::CommonConst;

namespace {

// Compared whole and case-sensitively with the t attribute of c elements in HandlePaymentsSection;
// a c element of another kind is passed over.
const QString DiscountKind =
    QStringLiteral("Связка со счетом (Скидка не уменьшающая налоговую базу)");

// A whole number of decimal digits with an optional sign, blanks around it allowed.
bool ReadInt(QStringView text, qint64 &value) {
    // The trim lets a part such as " 01" count as 1, which ReadClockTime relies on for durations
    // written "0: 01".
    const QString s = text.trimmed().toString();
    return !s.isEmpty() && Rtl::TryStrToInt64(s, value);
}

// h:mm:ss as a clock time (0..23, 0..59, 0..59); false for any other text.
bool ReadClockTime(const QString &text, quint32 &seconds) {
    // The number of digits in a part is free, only its value is bounded, so "00:5:7" gives 5 * 60
    // + 7 = 307. The result is written only when all three parts pass.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3)
        return false;
    qint64 v[3];
    for (int i = 0; i < 3; ++i)
        if (!ReadInt(parts[i], v[i]) || v[i] < 0)
            return false;
    if (v[0] > 23 || v[1] > 59 || v[2] > 59)
        return false;
    seconds = quint32(v[0] * 3600 + v[1] * 60 + v[2]);
    return true;
}

// The 14 characters FastCallDateTime cuts from a date that is not of ten characters.
Q_NEVER_INLINE Q_DECL_COLD_FUNCTION void OtherCallDigits(QByteArrayView d, QByteArrayView t,
                                                         qsizetype pad, char *digits) {
    // Reads position k of the text d + ' ' + padded t without building it. The caller has checked
    // that this text has 19 characters, so positions up to 18 stay inside t.
    const auto at = [&](qsizetype k) -> char {
        if (k < d.size())
            return d[k];
        if (k == d.size())
            return ' ';
        k -= d.size() + 1;
        return k < pad ? '0' : t[k - pad];
    };
    // Places in "dd.mm.yyyy hh:mm:ss": year 6 to 9, month 3 and 4, day 0 and 1, then hour, minute
    // and second. ParseCallDateTime holds the same table, and the two must stay equal.
    static constexpr qsizetype From[14] = {6, 7, 8, 9, 3, 4, 0, 1, 11, 12, 14, 15, 17, 18};
    for (qsizetype k = 0; k < 14; ++k)
        digits[k] = at(From[k]);
}

// ParseCallDateTime's common form on ASCII bytes: the date and a time of 19 characters together
// (a time of 7 padded), cut into 14 digits; false for any other text, which that routine reads.
bool FastCallDateTime(QByteArrayView d, QByteArrayView t, QString &out) {
    // A time of 7 characters lacks the leading zero of its hour and counts as 8. "05.08.2014" with
    // "9:07:31" thus makes 10 + 1 + 8 = 19 and comes out as "20140805090731".
    const qsizetype tl = t.size() == 7 ? 8 : t.size();
    if (t.isEmpty() || d.size() + 1 + tl != 19)
        return false;
    const qsizetype pad = tl - t.size();
    char digits[14];
    if (d.size() == 10) {
        // The usual dd.mm.yyyy and h:mm:ss or hh:mm:ss.
        const char *p = d.data();
        // Takes an index into the padded time and shifts it back to the real one: with pad 1, q(1)
        // is t[0], the only digit of the hour. Index 0 has no such place then, so the zero is put
        // in by hand.
        const auto q = [&](qsizetype k) { return t[k - pad]; };
        const char cut[14] = {p[6], p[7], p[8], p[9], p[3], p[4], p[0], p[1], pad ? '0' : t[0],
                              q(1), q(3), q(4), q(6), q(7)};
        memcpy(digits, cut, sizeof digits);
    } else {
        OtherCallDigits(d, t, pad, digits);
    }
    // Checked before out is touched, so a refused text leaves the caller's string as it was.
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    // The record's string is reused from call to call; once it has 14 characters it is overwritten
    // in place.
    if (out.size() != 14)
        out.resize(14);
    // data() detaches a shared string, so a copy kept from an earlier call does not change with
    // this one.
    QChar *o = out.data();
    for (qsizetype k = 0; k < 14; ++k)
        o[k] = QLatin1Char(digits[k]);
    return true;
}

// ParseDuration's common "m:ss" (up to six digits of minutes, blanks around) on ASCII bytes;
// false for any other text.
bool FastDuration(QByteArrayView du, quint32 &seconds) {
    const QByteArrayView v = du.trimmed();
    const qsizetype colon = v.indexOf(':');
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The colon must be followed by exactly two characters, both digits. The seconds are not
    // limited to 59, just as in ParseDuration's expression: "1:75" gives 60 + 75 = 135.
    if (colon < 1 || colon > 6 || v.size() != colon + 3 || !digit(v[colon + 1]) ||
        !digit(v[colon + 2]))
        return false;
    qint64 minutes = 0;
    for (qsizetype k = 0; k < colon; ++k) {
        if (!digit(v[k]))
            return false;
        minutes = minutes * 10 + (v[k] - '0');
    }
    // At most 999999 * 60 + 99 = 60000039, which fits quint32; this is what the limit of six
    // digits of minutes guarantees. "12:05" gives 725.
    seconds = quint32(minutes * 60 + (v[colon + 1] - '0') * 10 + (v[colon + 2] - '0'));
    return true;
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("МТС: XML"), QStringLiteral("01.08.2014"), QString(),
                  QStringLiteral("*.xml"), QStringLiteral("*.xml|*.xml|*.*|*.*"));
    // Attributes are read by index, only those a rule asks for.
    FXMLReader.SetViewsOnly(true);
}

// Works only while a start event is being handled, since HandleSaxEvent drops FStartedElement
// afterwards. An absent attribute gives the null text, so callers cannot tell a missing element
// from a missing attribute.
QString TLoader::Attribute(const char *Name) const {
    if (!FStartedElement)
        return QString();
    const int i = FStartedElement->AttributeIndex(QLatin1String(Name));
    return i < 0 ? QString() : FStartedElement->AttributeValue(i);
}

TLoader::~TLoader() = default;

// ---- Field routines ------------------------------------------------------------------------

QString TLoader::AttributeValue(const QStringList &Attributes, const QString &Name) {
    // Items have the form "name=value", as HandleSaxEvent stores them. The name ends at the first
    // '=', so a value may hold further ones, and its length must match, so "m" does not find
    // "mx=1". The first match wins.
    for (const QString &item : Attributes) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq == Name.size() && QStringView(item).left(eq).compare(Name, Qt::CaseInsensitive) == 0)
            return item.mid(eq + 1);
    }
    return QString();
}

QString TLoader::ParseCallDateTime(const QString &d, const QString &t) {
    // The common form, a date and a time of 19 characters together, cut without copies; any
    // other text (and a cut that is no number) takes the road below, which raises.
    const qsizetype tl = t.size() == 7 ? 8 : t.size();
    if (!t.isEmpty() && d.size() + 1 + tl == 19) {
        const qsizetype pad = tl - t.size();
        const auto at = [&](qsizetype k) -> QChar {
            if (k < d.size())
                return d[k];
            if (k == d.size())
                return QLatin1Char(' ');
            k -= d.size() + 1;
            return k < pad ? QLatin1Char('0') : t[k - pad];
        };
        static constexpr qsizetype From[14] = {6, 7, 8, 9, 3, 4, 0, 1, 11, 12, 14, 15, 17, 18};
        QString result(14, Qt::Uninitialized);
        QChar *out = result.data();
        for (qsizetype k = 0; k < 14; ++k)
            out[k] = at(From[k]);
        // A cut that is no number is not refused here: the road below makes the same cut again and
        // raises with the whole text in the message.
        qint64 n = 0;
        if (Rtl::TryStrToInt64(result, n))
            return result;
    }
    QString time = t;
    if (time.size() == 7)
        time.prepend(QLatin1Char('0'));
    QString text;
    if (!time.isEmpty()) {
        text = d + QLatin1Char(' ') + time;
    } else {
        // With no separate time the date field has to hold both. "05.08.2014 9:07:31" has 18
        // characters, and a zero put in at 11 makes it "05.08.2014 09:07:31".
        text = d;
        if (text.size() == 18)
            text.insert(11, QLatin1Char('0'));
    }
    // The fixed positions cut below mean something only in a text of exactly 19 characters, so any
    // other length raises first.
    if (text.size() != 19)
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(text)},
                                     {QStringLiteral("{1DA4B2F2-28FF-49CB-9865-6E88AA0E168F}")});
    const QString result = text.mid(6, 4) + text.mid(3, 2) + text.mid(0, 2) + text.mid(11, 2) +
                           text.mid(14, 2) + text.mid(17, 2);
    qint64 n = 0;
    if (!Rtl::TryStrToInt64(result, n))
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(text)},
                                     {QStringLiteral("{A24F9301-38F7-44CB-ADC1-29470B541D99}")});
    return result;
}

// Gives seconds from three forms: "m:ss", "h:mm:ss" and a bare count of seconds. Other text, a
// negative number or a value beyond 32 bits raises. Blank text raises too, so the callers that
// allow an empty duration test for it beforehand.
quint32 TLoader::ParseDuration(const QString &du) {
    // The common "m:ss" with up to six digits of minutes, read without the expression.
    {
        const QStringView v = QStringView(du).trimmed();
        const qsizetype colon = v.indexOf(u':');
        const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
        if (colon >= 1 && colon <= 6 && v.size() == colon + 3 && digit(v[colon + 1]) &&
            digit(v[colon + 2])) {
            qint64 minutes = 0;
            bool digits = true;
            for (qsizetype k = 0; k < colon && digits; ++k) {
                digits = digit(v[k]);
                minutes = minutes * 10 + (v[k].unicode() - u'0');
            }
            if (digits)
                return quint32(minutes * 60 + (v[colon + 1].unicode() - u'0') * 10 +
                               (v[colon + 2].unicode() - u'0'));
        }
    }
    const QString text = du.trimmed();
    static const QRegularExpression minutesSeconds(QStringLiteral("^(\\d+):(\\d\\d)$"));
    const auto fail = [&]() {
        return TxException::CreateFmt(
            QStringLiteral("%s - неправильное значение \"Продолжительность звонка\""),
            {Rtl::OutsideText(text)}, {QStringLiteral("{BFAECB06-7596-4F97-BC0C-461A28BD74F0}")});
    };
    const qsizetype colons = text.count(QLatin1Char(':'));
    if (colons > 0) {
        // Reached for texts the short road refuses, such as seven or more digits of minutes. The
        // expression must come before the clock reading, which would refuse minutes above 59:
        // "75:10" is 4510 seconds.
        const QRegularExpressionMatch m = minutesSeconds.match(text);
        if (m.hasMatch()) {
            bool ok = false;
            const qint64 minutes = m.captured(1).toLongLong(&ok);
            const qint64 total = minutes * 60 + m.captured(2).toInt();
            if (!ok || total > qint64(0xFFFFFFFFu))
                throw fail();
            return quint32(total);
        }
        // One colon that the expression did not match, as in "5:7" or "0: 01", is read as minutes
        // and seconds by putting "00:" in front. Two colons are a full clock time: "1:02:03" gives
        // 3723.
        quint32 seconds = 0;
        if (colons > 2 ||
            !ReadClockTime(colons == 1 ? QStringLiteral("00:") + text : text, seconds))
            throw fail();
        return seconds;
    }
    // Without a colon the number already is in seconds: "90" gives 90.
    qint64 n = 0;
    if (!ReadInt(text, n) || n < 0 || n > qint64(0xFFFFFFFFu))
        throw fail();
    return quint32(n);
}

quint32 TLoader::ParseTrafficVolume(const QString &du) {
    QString text = du;
    text.remove(QStringLiteral("кб"), Qt::CaseInsensitive);
    text.remove(QStringLiteral("kb"), Qt::CaseInsensitive);
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    // A local copy is changed, so the number reading here does not depend on the decimal separator
    // in the shared settings.
    Rtl::TFormatSettings fs = Rtl::FormatSettings();
    fs.DecimalSeparator = QLatin1Char('.');
    double v = 0;
    // The range is tested on the double before the cast, because converting a value outside
    // quint32 is undefined. The limit is 2^32 bytes, so 4194304 kilobytes is the first volume
    // refused.
    if (!Rtl::TryStrToFloat(text.trimmed(), v, fs) || !std::isfinite(v) || v < 0 ||
        v * 1024 >= 4294967296.0)
        throw TxException::CreateFmt(QStringLiteral("%s - неправильное значение \"Килобайт\""),
                                     {Rtl::OutsideText(text)},
                                     {QStringLiteral("{77CA3BE2-8283-4CD3-8D91-43A3B02529C7}")});
    return quint32(std::trunc(v * 1024));
}

// The tests run in this order and the first hit decides, so a text holding both "телеф" and "gprs"
// is a call. The result is provisional: FillCallFromAttributes may replace it after looking at the
// du text.
QString TLoader::ServiceToServicePrep(const QString &s) {
    const QString lower = s.toLower();
    if (lower.contains(QStringLiteral("телеф")))
        return CC::SP_CALL;
    if (lower.contains(QStringLiteral("sms")))
        return CC::SP_SMS;
    if (lower.contains(QStringLiteral("gprs")))
        return CC::SP_INTERNET;
    return CC::SP_OTHER;
}

// A non-empty ZonePC outside the listed home values means roaming, whatever the service. Otherwise
// only the exact service "Телеф." can be long distance or local, depending on ZoneVTK: an empty
// one or "Internet" gives local. The comparisons are case-sensitive, unlike those of
// ServiceToServicePrep.
QString TLoader::ServiceToZone(const QString &ZonePC, const QString &ZoneVTK,
                               const QString &Service) {
    if (!ZonePC.isEmpty() && ZonePC != QStringLiteral("Переадресация") &&
        ZonePC != QStringLiteral("ТЗ Область") && !ZonePC.contains(QStringLiteral("- Область")) &&
        ZonePC != QStringLiteral("Любимый номер") &&
        !ZonePC.contains(QStringLiteral("Домашний макрорегион")))
        return CC::ZONE_ROUM;
    const bool telephony = Service == QStringLiteral("Телеф.");
    if (telephony && !ZoneVTK.isEmpty() && ZoneVTK != QStringLiteral("Internet"))
        return CC::ZONE_MG;
    if (telephony)
        return CC::ZONE_LOCAL;
    return CC::ZONE_OTHER;
}

// A leading "<--" marks an incoming call and is no part of the number: "<--0890" gives "0890" here
// and DIR_IN in AbonentToDirection.
QString TLoader::AbonentToAbonentPrep(const QString &n) {
    return n.startsWith(QStringLiteral("<--")) ? n.mid(3) : n;
}

QString TLoader::AbonentToDirection(const QString &n) {
    return n.startsWith(QStringLiteral("<--")) ? CC::DIR_IN : CC::DIR_OUT;
}

QString TLoader::ExtractText(const QString &text, const QString &BeginMarker,
                             const QString &EndMarker) {
    return Common::ExtractText(text, BeginMarker, EndMarker);
}

// ---- Loading -------------------------------------------------------------------------------

QByteArrayView TLoader::ElementName(int Level) const {
    // A level outside the chain gives an empty name, which equals none of the names the handlers
    // ask for, so they can test a parent without checking the depth.
    return Level >= 0 && Level <= MaxLevel ? FElementsChain[size_t(Level)].Name : QByteArrayView();
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('.', ':', '.');
    FExceptionMessage.clear();

    const int client = TSettings::Current().ClientNumber;
    // Done before the parse, so an error in storing the bill data stops the load before any record
    // is passed on.
    if (client == 151 || client == 152)
        ReadBillNumberAndDate(FileName);

    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Rtl::EFOpenError(
            QStringLiteral("Не удается открыть файл \"%1\": %2").arg(FileName, file.errorString()));
    FDetailFS = &file;
    FDetailSize = file.size();
    FNameKeyCount = -1; // the keys are the parser's, of this parse only
    FProgressPos = -1;
    // Runs on every way out, exceptions included. Declared after file, it is destroyed first, so
    // FDetailFS never points to a closed local. The chain's names are views that do not own their
    // bytes and must not outlive the parse.
    struct Release {
        TLoader *self;
        ~Release() {
            self->FDetailFS = nullptr;
            for (TChainEntry &e : self->FElementsChain) {
                e.Name = QByteArrayView();
                e.Attributes.clear();
            }
        }
    } release{this};
    FXMLReader.parse(
        file, [this](int kind, const void *record) { return HandleSaxEvent(kind, record); },
        [this](int kind, const QString &message, int line, int column) {
            return HandleSaxError(kind, message, line, column);
        });
}

bool TLoader::HandleSaxEvent(int Kind, const void *Record) {
    if (!IsProcessing())
        return false;
    try {
        // The position is compared first, so the percentage is worked out again only when the file
        // position has moved, not at each event.
        const qint64 pos = FDetailFS->pos();
        if (pos != FProgressPos) {
            FProgressPos = pos;
            FProgressPercent = FDetailSize > 0 ? int(pos * 100 / FDetailSize) : 0;
        }
        SetLoadPercent(FProgressPercent);
        // A null record reports progress alone; HandleCallsSection uses the same callback with a
        // record for a call.
        LoadCallBack(nullptr, LoadPercent());

        switch (Kind) {
        case TMySaxReader::ekStartDocument:
            // The root element raises this to 0, so the ds and rp sections stand at level 1.
            FCurrentElementLevel = -1;
            break;
        case TMySaxReader::ekStartElement: {
            const auto &rec = *static_cast<const TMySaxReader::TStartElement *>(Record);
            // Tested before the level is raised: the chain is indexed by the level, and MaxLevel
            // is the last index allowed.
            if (FCurrentElementLevel >= MaxLevel)
                throw TxException::CreateFmt(
                    QStringLiteral("Вложенность элементов XML документа больше %d уровня "
                                   "(элемент \"%s\")"),
                    {MaxLevel + 1,
                     Rtl::OutsideText(QString::fromUtf8(rec.Element->LocalNameUtf8()))},
                    {QStringLiteral("{D2BFC47E-767F-40D3-8F5F-9A3BF27392A6}")});
            ++FCurrentElementLevel;
            TChainEntry &entry = FElementsChain[size_t(FCurrentElementLevel)];
            entry.Name = rec.Element->LocalNameUtf8();
            FStartedElement = rec.Element;
            // Only the attributes of level 3 are read once their start has passed.
            entry.Attributes.clear();
            // The phone of a ps element at level 3 is needed again at its sc children, when
            // FStartedElement is already the child. These copies keep it until the ps element
            // ends.
            if (FCurrentElementLevel == 3 && rec.Element)
                for (int a = 0; a < rec.Element->AttributeCount(); ++a)
                    entry.Attributes.append(rec.Element->AttributeLocalName(a) + QLatin1Char('=') +
                                            rec.Element->AttributeValue(a));
            // Set before the section switch below, so the handler also sees the start of ds
            // itself, which carries the phone number.
            if (FCurrentElementLevel == 1) {
                if (entry.Name == "rp")
                    FWhatFunctionNeed = fAbonPlata;
                else if (entry.Name == "ds")
                    FWhatFunctionNeed = fCalls;
            }
            break;
        }
        case TMySaxReader::ekEndElement: {
            const auto &rec = *static_cast<const TMySaxReader::TEndElement *>(Record);
            if (FCurrentElementLevel >= 0 && FCurrentElementLevel <= MaxLevel) {
                TChainEntry &entry = FElementsChain[size_t(FCurrentElementLevel)];
                entry.Name = QByteArrayView();
                entry.Attributes.clear();
            }
            // Taken from the event because the chain's entry has just been cleared. The section
            // must be closed before the level goes down, as the test is for level 1.
            const QByteArrayView name = rec.Element->LocalNameUtf8();
            if (FCurrentElementLevel == 1 && (name == "rp" || name == "ds"))
                FWhatFunctionNeed = fNone;
            --FCurrentElementLevel;
            break;
        }
        default:
            break;
        }

        switch (FWhatFunctionNeed) {
        case fAbonPlata:
            HandlePaymentsSection(Kind);
            break;
        case fCalls:
            HandleCallsSection(Kind);
            break;
        case fNone:
            break;
        }
        // The element belongs to the event just handled; from here on Attribute gives the null
        // text instead of reading it.
        FStartedElement = nullptr;
        return true;
    } catch (const std::exception &e) {
        FStartedElement = nullptr;
        // Kept for HandleSaxError, which shows nothing unless a message was stored here.
        FExceptionMessage = Rtl::ExceptionMessage(e);
        throw;
    }
}

// Shows the stored exception with the line and column of the parser. With no stored message it
// returns false, so an error that did not come from HandleSaxEvent is not shown here.
bool TLoader::HandleSaxError(int Kind, const QString &Message, int Line, int Column) {
    Q_UNUSED(Kind);
    Q_UNUSED(Message);
    if (FExceptionMessage.isEmpty())
        return false;
    ShowError(QStringLiteral("Ошибка загрузки детализации\r\n") + QStringLiteral("Строка: ") +
                  QString::number(Line) + QStringLiteral("\r\n") + QStringLiteral("Столбец: ") +
                  QString::number(Column) + QStringLiteral("\r\n") +
                  QStringLiteral("Сообщение: \r\n") + FExceptionMessage,
              TMySaxReader::ParseErrorCaption);
    return true;
}

void TLoader::HandleCallsSection(int Kind) {
    // This must come before the chain is indexed: only a start event has just raised the level to
    // at least 0.
    if (Kind != TMySaxReader::ekStartElement || !IsProcessing())
        return;
    const int level = FCurrentElementLevel;
    const TChainEntry &entry = FElementsChain[size_t(level)];
    if (level == 1 && entry.Name == "ds" && ElementName(0) == "Report") {
        // The phone stands on the ds element and holds for all the i elements inside it. The last
        // ten characters are kept, so an 11-digit number loses its first digit.
        FCurrentPhoneNum = Attribute("n").right(10);
    } else if (level == 2 && entry.Name == "i" && ElementName(1) == "ds") {
        FillCallFromAttributes();
        // FCallRec is one record reused for each call, so its contents hold only until the next i
        // element is read.
        LoadCallBack(&FCallRec, LoadPercent());
    }
}

// Fills at with the attribute index of each call field, -1 where it is absent. If the name keys
// match those of the last mapped element in number and order, its places are copied; otherwise
// MapCallAttributes finds them anew.
void TLoader::FindCallAttributes(int *at) {
    std::fill(at, at + aCount, -1);
    if (!FStartedElement)
        return;
    const Platform::TSaxElement &e = *FStartedElement;
    // The count is compared first, which also keeps the index into FNameKeys in range: a mapped
    // element with more than KeyedAttributes attributes leaves the count at -1, which no element
    // can equal.
    const int count = e.AttributeCount();
    // Call elements repeat their attribute names: the places found for the same names hold.
    bool same = count == FNameKeyCount;
    for (int i = 0; i < count && same; ++i)
        same = e.AttributeLocalNameKey(i) == FNameKeys[i];
    if (same)
        std::copy(FCallSlots, FCallSlots + aCount, at);
    else
        MapCallAttributes(at);
}

Q_NEVER_INLINE void TLoader::MapCallAttributes(int *at) {
    // The eight attributes a call reads, found in one walk over the element's attributes: each
    // takes the first attribute of its name, as Attribute finds it.
    static const QLatin1String Names[aCount] = {
        QLatin1String("d"),  QLatin1String("t"), QLatin1String("n"), QLatin1String("zp"),
        QLatin1String("zv"), QLatin1String("s"), QLatin1String("c"), QLatin1String("du")};
    const Platform::TSaxElement &e = *FStartedElement;
    const int count = e.AttributeCount();
    // Counts the fields still to be found, so the walk ends early once all eight have a place. It
    // relies on at holding -1 throughout on entry.
    int left = aCount;
    for (int i = 0; i < count && left > 0; ++i) {
        const QByteArrayView n = e.AttributeLocalNameUtf8(i);
        int slot = -1;
        if (PlainFields::IsAscii(n)) {
            // The names in ASCII letters of either case.
            const auto lower = [&](qsizetype k) { return char(n[k] | 0x20); };
            if (n.size() == 1) {
                switch (lower(0)) {
                case 'd':
                    slot = aD;
                    break;
                case 't':
                    slot = aT;
                    break;
                case 'n':
                    slot = aN;
                    break;
                case 's':
                    slot = aS;
                    break;
                case 'c':
                    slot = aC;
                    break;
                default:
                    break;
                }
            } else if (n.size() == 2) {
                const char a = lower(0), b = lower(1);
                slot = a == 'z' && b == 'p'   ? aZp
                       : a == 'z' && b == 'v' ? aZv
                       : a == 'd' && b == 'u' ? aDu
                                              : -1;
            }
        } else {
            // A name outside ASCII may still equal one of these when case is ignored, as U+017F
            // folds to "s", so it goes through the full comparison.
            for (int k = 0; k < aCount && slot < 0; ++k)
                if (QString::fromUtf8(n).compare(Names[k], Qt::CaseInsensitive) == 0)
                    slot = k;
        }
        // A repeated name does not move a place already taken, so the first attribute wins.
        if (slot >= 0 && at[slot] < 0) {
            at[slot] = i;
            --left;
        }
    }
    FNameKeyCount = count <= KeyedAttributes ? count : -1;
    for (int i = 0; i < count && i < KeyedAttributes; ++i)
        FNameKeys[i] = e.AttributeLocalNameKey(i);
    std::copy(at, at + aCount, FCallSlots);
}

namespace {

using Korimo::Types::TCallRec;
using Platform::TSaxElement;

// The pieces of a call below are called, not copied into the routine of every call: that
// routine then stays small, and the roads of unusual texts lie out of its way.

// The text of attribute i; the null text when it is absent (i below 0).
Q_NEVER_INLINE Q_DECL_COLD_FUNCTION QString AttributeText(const TSaxElement *e, int i) {
    return i < 0 ? QString() : e->AttributeValue(i);
}

// The bytes of attribute i, when they are its text's UTF-8 in ASCII (an absent one reads as
// empty).
Q_NEVER_INLINE bool AsciiAttribute(const TSaxElement *e, int i, QByteArrayView &v) {
    v = QByteArrayView();
    return (i < 0 || e->PlainAttributeValue(i, v)) && PlainFields::IsAscii(v);
}

// The text of attribute i as AttributeText makes it, into out, and the id it is kept under (0
// when absent).
Q_NEVER_INLINE quint32 KeptAttribute(const TSaxElement *e, int i, PlainFields::TTextCache &cache,
                                     QString &out) {
    // FPreps and FZones look up their results by these ids instead of the texts, so different
    // texts must not come out under one id. An absent attribute has the fixed id 0 and a null
    // text.
    if (i < 0) {
        out = QString();
        return 0;
    }
    QByteArrayView v;
    if (!e->PlainAttributeValue(i, v)) {
        out = AttributeText(e, i);
        return PlainFields::TTextCache::FreshId();
    }
    quint32 id = 0;
    PlainFields::Share(out, cache.Text(v, id));
    return id;
}

// The call time of date d and time t (attribute indexes) that are not in the common form.
Q_NEVER_INLINE Q_DECL_COLD_FUNCTION void OtherCallDateTime(const TSaxElement *e, int d, int t,
                                                           QString &out) {
    out = TLoader::ParseCallDateTime(AttributeText(e, d), AttributeText(e, t));
}

// The number fields of attribute n when it is not plain ASCII (or no more than the arrow).
Q_NEVER_INLINE Q_DECL_COLD_FUNCTION void OtherAbonent(const TSaxElement *e, int n, TCallRec &rec) {
    const QString text = AttributeText(e, n);
    rec.Abonent = text;
    rec.AbonentPrep = TLoader::AbonentToAbonentPrep(text);
    rec.Direction = TLoader::AbonentToDirection(text);
}

Q_NEVER_INLINE Q_DECL_COLD_FUNCTION void OtherCost(const TSaxElement *e, int c, TCallRec &rec) {
    rec.Cost = CommonMethods::MyStrToFloat(AttributeText(e, c));
}

// The kind and duration of a call as a du text that is not ASCII gives them.
Q_NEVER_INLINE Q_DECL_COLD_FUNCTION void OtherDuration(const TSaxElement *e, int du,
                                                       TCallRec &rec) {
    const QString text = AttributeText(e, du);
    // This test must stay in step with the byte version in FillCallFromAttributes; only here can
    // the Cyrillic unit occur, since such a text is not ASCII.
    if (text.contains(QStringLiteral("kb"), Qt::CaseInsensitive) ||
        text.contains(QStringLiteral("кб")))
        rec.ServicePrep = CC::SP_INTERNET;
    if (rec.ServicePrep == CC::SP_INTERNET && text.contains(QLatin1Char(':')))
        rec.ServicePrep = text == QStringLiteral("0: 01") || text == QStringLiteral("0:01")
                              ? CC::SP_SMS
                              : CC::SP_CALL;
    if (rec.ServicePrep == CC::SP_INTERNET)
        rec.Duration = TLoader::ParseTrafficVolume(text);
    else
        rec.Duration = text.trimmed().isEmpty() ? 0 : TLoader::ParseDuration(text);
}

// The duration of an ASCII du text that FastDuration does not read.
Q_NEVER_INLINE Q_DECL_COLD_FUNCTION quint32 OtherSeconds(const TSaxElement *e, int du,
                                                         QByteArrayView bytes, bool internet) {
    // Traffic is read as kilobytes even without a unit; for the other kinds a blank text means 0
    // seconds.
    if (internet)
        return TLoader::ParseTrafficVolume(AttributeText(e, du));
    return bytes.trimmed().isEmpty() ? 0 : TLoader::ParseDuration(AttributeText(e, du));
}

} // namespace

// Fills the shared record from the i element being started. Each field is tried on the attribute's
// bytes first, and a refusal reads the attribute again as text through the field routines, which
// may raise. The order matters: the zone and service texts must be in the record before the kind
// and the zone are derived, and the du text comes last because it can overrule the kind.
void TLoader::FillCallFromAttributes() {
    int at[aCount];
    FindCallAttributes(at);
    const TSaxElement *e = FStartedElement;
    TCallRec &rec = FCallRec;
    // Every other field is assigned below: clearing these two leaves the record a full clear
    // would, and the others keep their buffers.
    rec.CallType.clear();
    rec.SubService.clear();
    PlainFields::Share(rec.PhoneNum, FCurrentPhoneNum);
    QByteArrayView d, t;
    if (!(AsciiAttribute(e, at[aD], d) && AsciiAttribute(e, at[aT], t) &&
          FastCallDateTime(d, t, rec.CallDateTime)))
        OtherCallDateTime(e, at[aD], at[aT], rec.CallDateTime);
    QByteArrayView nv;
    const bool plainN = AsciiAttribute(e, at[aN], nv);
    const bool incoming = nv.startsWith("<--");
    // Abonent keeps the arrow while AbonentPrep drops it: "<--0890" gives "<--0890", "0890" and
    // DIR_IN. An absent attribute reads as empty bytes and takes the other road, which makes null
    // texts.
    if (plainN && nv.size() > (incoming ? 3 : 0)) {
        // Written into the record's own buffers: no string is made per call.
        PlainFields::AssignAscii(rec.Abonent, nv);
        PlainFields::AssignAscii(rec.AbonentPrep, incoming ? nv.sliced(3) : nv);
        PlainFields::Share(rec.Direction, incoming ? CC::DIR_IN : CC::DIR_OUT);
    } else {
        OtherAbonent(e, at[aN], rec);
    }
    const quint32 zp = KeptAttribute(e, at[aZp], FTexts[0], rec.ZonePC);
    const quint32 zv = KeptAttribute(e, at[aZv], FTexts[1], rec.ZoneVTK);
    const quint32 sv = KeptAttribute(e, at[aS], FTexts[2], rec.Service);
    // Bills repeat a handful of service texts.
    PlainFields::Share(rec.ServicePrep,
                       FPreps.Get(sv, [&] { return ServiceToServicePrep(rec.Service); }));
    QByteArrayView cost;
    if (!(AsciiAttribute(e, at[aC], cost) && PlainFields::Money(cost, rec.Cost)))
        OtherCost(e, at[aC], rec);
    // The zone depends on these three texts only, so the change of kind by the du text further
    // down does not affect it.
    PlainFields::Share(rec.local_MG_roum, FZones.Zone(zp, zv, sv, [&] {
        return ServiceToZone(rec.ZonePC, rec.ZoneVTK, rec.Service);
    }));

    QByteArrayView bytes;
    if (!AsciiAttribute(e, at[aDu], bytes)) {
        OtherDuration(e, at[aDu], rec);
        return;
    }
    // The same rules on ASCII bytes: no letter of another script folds to "kb", none is "кб".
    bool kb = false, colon = false;
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        colon = colon || bytes[k] == ':';
        kb = kb ||
             (k + 1 < bytes.size() && (bytes[k] | 0x20) == 'k' && (bytes[k + 1] | 0x20) == 'b');
    }
    // A unit in du makes the call internet whatever the service says. "150kb" gives 150 * 1024 =
    // 153600 bytes.
    if (kb)
        rec.ServicePrep = CC::SP_INTERNET;
    // A colon means time, not volume, so a GPRS service with such a du is classed again: "0:01"
    // becomes an SMS of 1 second, "2:30" a call of 150 seconds. Without this step the text would
    // go to ParseTrafficVolume.
    if (rec.ServicePrep == CC::SP_INTERNET && colon)
        rec.ServicePrep = bytes == QByteArrayView("0: 01") || bytes == QByteArrayView("0:01")
                              ? CC::SP_SMS
                              : CC::SP_CALL;
    quint32 seconds = 0;
    const bool internet = rec.ServicePrep == CC::SP_INTERNET;
    // Internet must not reach FastDuration's seconds: Duration holds bytes for that kind and
    // seconds for the others.
    if (!internet && FastDuration(bytes, seconds))
        rec.Duration = seconds;
    else
        rec.Duration = OtherSeconds(e, at[aDu], bytes, internet);
}

void TLoader::HandlePaymentsSection(int Kind) {
    if (Kind != TMySaxReader::ekStartElement || !IsProcessing())
        return;
    const int level = FCurrentElementLevel;
    const TChainEntry &entry = FElementsChain[size_t(level)];
    // A ps element holds the phone's total with tax included, split into two records: an a of 118
    // with a t of 18 gives 100 as the total and 18 as the tax. Missing sums count as zero here.
    if (level == 3 && entry.Name == "ps" && ElementName(2) == "pss") {
        FCurrentPhoneNum = Attribute("m").right(10);
        const Rtl::Currency tax = CommonMethods::MyStrToFloatDef(Attribute("t"), Rtl::Currency());
        const Rtl::Currency amount =
            CommonMethods::MyStrToFloatDef(Attribute("a"), Rtl::Currency());
        LoadPlataRecord(FCurrentPhoneNum, CC::SP_TOTAL_PLATA, QString(), amount - tax,
                        LoadPercent());
        LoadPlataRecord(FCurrentPhoneNum, CC::SP_NDS_PLATA, QString(), tax, LoadPercent());
    } else if (level == 4 && entry.Name == "sc" && ElementName(3) == "ps" &&
               ElementName(2) == "pss") {
        // The phone is on the parent ps, so it is read from the copies kept for level 3 and not
        // from the element being started.
        FCurrentPhoneNum =
            AttributeValue(FElementsChain[3].Attributes, QStringLiteral("m")).right(10);
        // Lowered first, so the names compared below must be written in small letters. A group
        // that matches neither is booked as other charges.
        const QString group = Attribute("s").toLower();
        const Rtl::Currency amount = CommonMethods::MyStrToFloat(Attribute("a"));
        const QString &code = group == QStringLiteral("периодические услуги") ? CC::SP_ABON_PLATA
                              : group == QStringLiteral("телефонные услуги")  ? CC::SP_CALLS_PLATA
                                                                              : CC::SP_OTHER_PLATA;
        LoadPlataRecord(FCurrentPhoneNum, code, QString(), amount, LoadPercent());
    } else if (entry.Name == "c" && TSettings::Current().MtsHtml_UseCorrectTable) {
        const QString m = Attribute("m");
        if (Attribute("t") == DiscountKind && !m.isEmpty())
            ApplyDiscountCorrection(m);
    }
}

// Each phone and sum found in the text becomes a payment record of its own, so one c element can
// correct several phones. FCurrentPhoneNum takes no part.
void TLoader::ApplyDiscountCorrection(const QString &m) {
    Common::ForEachDiscount(m, [this](const QString &phone, Rtl::Currency discount) {
        LoadPlataRecord(phone, CC::SP_OTHER_PLATA, CC::SP_OTHER_PLATA, discount, 0);
    });
}

void TLoader::ReadBillNumberAndDate(const QString &FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Rtl::EFOpenError(
            QStringLiteral("Не удается открыть файл \"%1\": %2").arg(FileName, file.errorString()));
    // Only the first 1023 bytes are searched, so the b tag with both attributes has to lie within
    // them.
    const QString head = Platform::CodePage::DecodeAnsi(file.read(1023));
    // The number must come before the date in the tag, as groups 1 and 2 are stored in that order
    // below. The date is taken in the form dd.mm.yyyy and stored as text.
    Platform::TRegExpr re(
        QStringLiteral("<b .*? bn=\"(\\d+)\" .*? bd=\"(\\d{2}\\.\\d{2}\\.\\d{4})\""));
    // A file without these attributes is loaded all the same. The return stands before the check
    // of the tables, so such a file does not raise for a missing connection.
    if (!re.Exec(head))
        return;
    if (!ClientTables())
        throw TxException(QStringLiteral("Нет подключения к базе детализации"),
                          {QStringLiteral("{C7C23856-85BE-45BE-B39E-BE7992089BAE}")});
    const std::unique_ptr<Korimo::Types::IClientTableWriter> customer =
        ClientTables()->OpenTable(Korimo::Types::TClientTable::Customer_151_152);
    customer->StoreCustomerField(QStringLiteral("Номер счета"), re.Match(1));
    customer->StoreCustomerField(QStringLiteral("Дата счета"), re.Match(2));
}

} // namespace Korimo::Loaders::MTS::XML_SAX
