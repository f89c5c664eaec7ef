#include "readers/megafon/sibir_html.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/lowertext.h"
#include "import/separators.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/outsidetext.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/megafon/recodedpage.h"
#include "readers/plainfields.h"

#include <QStringMatcher>

namespace Korimo::Loaders::Megafon::Sibir_HTML {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using RowScan::TGroups;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;

namespace {

bool Has(const QString &s, const char16_t *word) {
    return s.contains(QStringView(word));
}

QString ServiceToServicePrep(const QString &Service, const QString &Unit) {
    const QString u = LowerText(Unit);
    if (Has(u, u"минут"))
        return CC::SP_CALL;
    // Megabytes and kilobytes are data.
    if (Has(u, u"мегаб") || Has(u, u"килоб"))
        return CC::SP_INTERNET;
    const QString s = LowerText(Service);
    if (Has(u, u"факт") || Has(s, u"sms") || Has(s, u"mms"))
        return CC::SP_SMS;
    return CC::SP_CALL;
}

QString ServiceToDirection(const QString &Service) {
    return Has(LowerText(Service), u"исх.") ? CC::DIR_OUT : CC::DIR_IN;
}

QString ServiceToZone(const QString &Service) {
    const QString s = LowerText(Service);
    if (Has(s, u"роумин"))
        return CC::ZONE_ROUM;
    if (Has(s, u"междунар") || Has(s, u"междугор") || Has(s, u"за пределы рос"))
        return CC::ZONE_MG;
    return CC::ZONE_LOCAL;
}

// Seconds for the unit "Секунды", else minutes.
quint32 ParseDuration(const QString &Value, const QString &Unit) {
    try {
        if (Unit == QStringLiteral("Секунды"))
            return FR::IntegerDuration(Value);
        return FR::ScaledDuration(PlainFields::Cost(Value), 60, Value);
    } catch (const std::exception &) {
        RowScan::RaiseDuration(Value, "{5B1E8C27-3F4A-4D96-8E0B-7C2A9D4F6E13}");
    }
}

// Megabytes or kilobytes as bytes.
quint32 ParseTrafficVolume(const QString &Value, const QString &Unit) {
    const QString u = LowerText(Unit);
    try {
        if (Has(u, u"мегаб"))
            return FR::ScaledDuration(PlainFields::Cost(Value), 1048576, Value);
        if (Has(u, u"килоб"))
            return FR::ScaledDuration(PlainFields::Cost(Value), 1024, Value);
    } catch (const std::exception &) {
    }
    throw TxException::CreateFmt(QStringLiteral("%s - неправильное значение \"Мегабайт\""),
                                 {Rtl::OutsideText(Value)},
                                 {QStringLiteral("{C8F2A5D1-6E3B-4A97-B014-2D9E7F3C5A86}")});
}

} // namespace

// "<.*?>(\d\d\.\d\d\.\d\d)<" and seven ".*?>.*?>(.+?)<".
bool FindCallRow(QStringView t, TGroups &g) {
    const qsizetype lt = FindChar(t, u'<');
    if (lt < 0)
        return false;
    qsizetype p = lt + 1;
    for (;; ++p) {
        p = FindChar(t, u'>', p);
        if (p < 0)
            return false;
        if (RowScan::ThreePairs(t, p + 1, QLatin1Char('.')) && p + 9 < t.size() &&
            t[p + 9] == QLatin1Char('<'))
            break;
    }
    g.Set(1, p + 1, 8);
    p += 10;
    for (int group = 2; group <= 8; ++group) {
        p = FindChar(t, u'>', p);
        if (p < 0)
            return false;
        p = FindChar(t, u'>', p + 1);
        if (p < 0)
            return false;
        const qsizetype start = p + 1;
        // At least one character: a "<" right after the ">" belongs to the group.
        const qsizetype end = FindChar(t, u'<', start + 1);
        if (end < 0 || start >= t.size())
            return false;
        g.Set(group, start, end - start);
        p = end + 1;
    }
    return true;
}

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: Сибирь"), QStringLiteral("04.07.2014"), QString(),
                  QStringLiteral("*.html"), QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('.', ':', '.');
    qsizetype i = 0;
    try {
        TRecodedPage page(FileName);
        const qsizetype count = page.Count();
        Platform::TRegExpr heading(QStringLiteral("услуг по Абонентскому номеру.*?\\+7(\\d+?)<"));
        const QStringMatcher headingNeeds(QStringLiteral("услуг по Абонентскому номеру"));
        QString phone;
        Korimo::Types::TCallRec &rec = CallRec();
        TGroups g;
        QString line;
        QString stamp;
        // What the service and unit give, and the zone texts, for the few kinds rows repeat.
        struct ByKind {
            QString service, unit, direction, prep, zone;
        };
        struct Kept {
            QString raw, text;
        };
        PlainFields::TMemo<ByKind> kinds;
        PlainFields::TMemo<Kept> zones;
        while (page.Next(i, line, [this] { return IsProcessing(); })) {
            if (headingNeeds.indexIn(line) >= 0 && heading.Exec(line))
                phone = heading.Match(1);
            if (!FindCallRow(line, g))
                continue;
            rec.Clear();
            phone = phone.left(10);
            rec.PhoneNum = phone;
            const QStringView view(line);
            const auto at = [&view, &g](int group) {
                return view.sliced(g.At[group - 1], g.Len[group - 1]);
            };
            stamp.resize(0);
            stamp.append(at(1)).append(QLatin1Char(' ')).append(at(2));
            rec.CallDateTime = FR::ParseCallDateTimeShort(stamp);
            const QString party = g.Get(line, 3);
            rec.Abonent = RowScan::ReplaceNbsp(party, QStringLiteral(" "));
            rec.AbonentPrep = party;
            const QString q = g.Get(line, 4);
            const ByKind &kind =
                kinds.Get([&at](const ByKind &k) { return k.service == at(6) && k.unit == at(5); },
                          [&at] {
                              ByKind k;
                              k.service = at(6).toString();
                              k.unit = at(5).toString();
                              k.direction = ServiceToDirection(k.service);
                              k.prep = ServiceToServicePrep(k.service, k.unit);
                              k.zone = ServiceToZone(k.service);
                              return k;
                          });
            rec.Direction = kind.direction;
            rec.ZonePC = zones
                             .Get([&at](const Kept &k) { return k.raw == at(7); },
                                  [&at] {
                                      Kept k;
                                      k.raw = at(7).toString();
                                      k.text = FR::HtmlText(k.raw, false);
                                      return k;
                                  })
                             .text;
            rec.Service = kind.service;
            rec.ServicePrep = kind.prep;
            rec.Cost = PlainFields::Cost(at(8));
            rec.local_MG_roum = kind.zone;
            if (rec.ServicePrep == CC::SP_CALL)
                rec.Duration = ParseDuration(q, kind.unit);
            else if (rec.ServicePrep == CC::SP_INTERNET)
                rec.Duration = ParseTrafficVolume(q, kind.unit);
            else
                rec.Duration = FR::IntegerDuration(q);
            SetLoadPercent(LinePercent(i, count));
            LoadCallBack(&rec, LoadPercent());
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Sibir_HTML
