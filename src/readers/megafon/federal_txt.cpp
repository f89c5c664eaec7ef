#include "readers/megafon/federal_txt.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/charscan.h"
#include "import/lowertext.h"
#include "import/separators.h"
#include "import/textlines.h"
#include "platform/regexpr/regexpr.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/plainfields.h"

#include <algorithm>
#include <string_view>

namespace Korimo::Loaders::Megafon::Federal_TXT {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;

namespace {

// The columns of "^(.*?)\t(.*?)\t(.*?)\t(.*?)\t(.*?)\t(.*?)\t(.*?)$": the first six
// tab-separated texts and the rest of the line, tabs included; false without six tabs.
bool SplitRow(QStringView line, QStringView (&cols)[7]) {
    qsizetype from = 0;
    for (int n = 0; n < 6; ++n) {
        const qsizetype tab = FindChar(line, u'\t', from);
        if (tab < 0)
            return false;
        cols[n] = line.sliced(from, tab - from);
        from = tab + 1;
    }
    cols[6] = line.sliced(from);
    return true;
}

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// "^\\d{2}\\.\\d{2}\\.[\\d{2}]*\\d{2} \\d{2}:\\d{2}:\\d{2}" (the class holds the digits, "{",
// "2" and "}"): "dd.dd.", a run of class characters whose last two are digits, a blank and
// "dd:dd:dd".
bool StartsWithCallDate(QStringView t) {
    const auto digits = [&t](qsizetype i) { return IsDigit(t[i]) && IsDigit(t[i + 1]); };
    if (t.size() < 17 || !digits(0) || t[2] != QLatin1Char('.') || !digits(3) ||
        t[5] != QLatin1Char('.'))
        return false;
    qsizetype k = 6;
    while (k < t.size() && (IsDigit(t[k]) || t[k] == QLatin1Char('{') || t[k] == QLatin1Char('}')))
        ++k;
    if (k < 8 || !digits(k - 2) || k + 9 > t.size() || t[k] != QLatin1Char(' '))
        return false;
    return digits(k + 1) && t[k + 3] == QLatin1Char(':') && digits(k + 4) &&
           t[k + 6] == QLatin1Char(':') && digits(k + 7);
}

// The unit column lowered where it may be one of the unit words the rows compare with.
QString UnitWord(QStringView unit) {
    const qsizetype n = unit.size();
    return n == 4 || n == 6 || n == 8 ? LowerText(unit.toString()) : QString();
}

// FR::ServiceToServicePrepFederal of the number and a service whose own category is
// ServicePrep: an ASCII number of up to 64 characters lowered in place, any other through
// the routine.
QString NumberServicePrep(QStringView Number, const QString &Service, const QString &ServicePrep) {
    char16_t lowered[64];
    const qsizetype n = Number.size();
    bool ascii = n <= 64;
    for (qsizetype k = 0; ascii && k < n; ++k) {
        const char16_t c = Number[k].unicode();
        ascii = c < 0x80;
        lowered[k] = c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
    }
    if (!ascii)
        return FR::ServiceToServicePrepFederal(Number.toString(), Service);
    const std::u16string_view t(lowered, std::size_t(n));
    if (t.find(u"internet") != t.npos || t.find(u"wap") != t.npos)
        return CC::SP_INTERNET;
    if (t.find(u"mms") != t.npos)
        return CC::SP_SMS;
    return ServicePrep;
}

// FR::FederalNumberMayDecide of a number cell, one test a character: short cells need no
// wide search.
bool NumberMayDecide(QStringView Number) {
    for (const QChar ch : Number) {
        const char16_t c = ch.unicode() | 0x20;
        if (c == u'i' || c == u'w' || c == u'm' || ch.unicode() == 0x0130)
            return true;
    }
    return false;
}

bool HasTenDigits(QStringView text) {
    int run = 0;
    for (const QChar c : text) {
        run = c >= QLatin1Char('0') && c <= QLatin1Char('9') ? run + 1 : 0;
        if (run == 10)
            return true;
    }
    return false;
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: федеральная (корп.)"), QStringLiteral("04.07.2014"),
                  QString(), QStringLiteral("*.txt"), QStringLiteral("*.TXT|*.TXT|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('-', '.', '.');
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        QStringView cols[7];
        Platform::TRegExpr roaming(QStringLiteral("\\+7(\\d{10})"));
        Platform::TRegExpr home(QStringLiteral("(\\d{10})"));
        QString phone;
        bool inRoaming = false;
        // What depends on the service (and the block) alone, for the few services rows repeat.
        struct ByService {
            QString service, direction, zone, prep;
            bool roaming = false;
        };
        PlainFields::TMemo<ByService> byService;
        // The unit column's word (UnitWord) for the few unit texts rows repeat.
        struct ByUnit {
            QString unit, word;
        };
        PlainFields::TMemo<ByUnit> byUnit;
        TCallRec &rec = CallRec();
        QByteArrayView raw;
        QString line, volume;
        for (i = 0; i < count; ++i) {
            if (!IsProcessing())
                break;
            if (!text.Next(raw))
                break;
            text.Decode(raw, line);
            if (!SplitRow(line, cols))
                continue;
            const QStringView first = cols[0];
            // A heading needs ten digits in a row, a roaming one "+7" too.
            const bool tenDigits = HasTenDigits(first);
            if (tenDigits && first.contains(QLatin1String("+7")) &&
                roaming.Exec(first.toString())) {
                phone = roaming.Match(1);
                inRoaming = true;
                continue;
            }
            if (tenDigits && home.Exec(first.toString())) {
                phone = home.Match(1);
                inRoaming = false;
                continue;
            }
            if (!StartsWithCallDate(first))
                continue;
            // The texts set for every call keep their room from call to call.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Service, &TCallRec::Direction,
                         &TCallRec::ServicePrep, &TCallRec::local_MG_roum, &TCallRec::ZonePC,
                         &TCallRec::ZoneVTK>();
            SetText(rec.PhoneNum, phone);
            FR::ParseCallDateTimeTwoYear(first, rec.CallDateTime);
            const ByService &known = byService.Get(
                [&](const ByService &b) { return b.roaming == inRoaming && b.service == cols[1]; },
                [&] {
                    ByService b;
                    b.service = cols[1].toString();
                    b.roaming = inRoaming;
                    b.direction = FR::ServiceToDirectionAnywhere(b.service);
                    b.zone = FR::ServiceToZoneRoamingFlag(b.service, inRoaming);
                    b.prep = FR::ServiceToServicePrepFederal(QString(), b.service);
                    return b;
                });
            SetText(rec.Service, known.service);
            SetText(rec.Direction, known.direction);
            SetText(rec.Abonent, cols[3]);
            SetText(rec.AbonentPrep, QStringView(rec.Abonent));
            // Only a number holding a letter of its words can change the service's category.
            SetText(rec.ServicePrep, NumberMayDecide(cols[3])
                                         ? NumberServicePrep(cols[3], known.service, known.prep)
                                         : known.prep);
            SetText(rec.local_MG_roum, known.zone);
            SetText(rec.ZonePC, inRoaming ? cols[2] : QStringView());
            SetText(rec.ZoneVTK, inRoaming ? QStringView() : cols[2]);
            rec.Cost = PlainFields::Cost(cols[6]);
            const QStringView amount = cols[4];
            const QString &unit = byUnit
                                      .Get([&](const ByUnit &b) { return b.unit == cols[5]; },
                                           [&] {
                                               return ByUnit{cols[5].toString(), UnitWord(cols[5])};
                                           })
                                      .word;
            if (rec.ServicePrep != CC::SP_INTERNET) {
                if (FindChar(amount, u':') >= 0)
                    rec.Duration = FR::ParseDurationView(amount);
                else if (unit == QStringLiteral("минута"))
                    rec.Duration = FR::ScaledDurationView(PlainFields::Cost(amount), 60, amount);
                else
                    rec.Duration = FR::IntegerDuration(amount);
            } else {
                // The volume with ":" read as ".", written beside the line.
                volume.resize(amount.size());
                std::replace_copy(amount.begin(), amount.end(), volume.begin(), QLatin1Char(':'),
                                  QLatin1Char('.'));
                const qint64 factor = unit == QStringLiteral("байт")       ? 1
                                      : unit == QStringLiteral("килобайт") ? 1024
                                                                           : 1048576;
                rec.Duration = FR::ScaledDurationView(PlainFields::Cost(volume), factor, amount);
            }
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Federal_TXT
