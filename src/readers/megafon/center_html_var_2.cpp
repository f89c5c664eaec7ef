#include "readers/megafon/center_html_var_2.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/charscan.h"
#include "import/loaderrors.h"
#include "platform/regexpr/regexpr.h"
#include "readers/megafon/center_html_var_1.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/megafon/recodedpage.h"
#include "readers/megafon/tagmarks.h"
#include "readers/plainfields.h"

#include <QStringMatcher>

namespace Korimo::Loaders::Megafon::Center_HTML_var_2 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;

QString ServiceToDirection(QStringView Code) {
    return Code == QLatin1String("1") || Code == QLatin1String("01") ? CC::DIR_OUT : CC::DIR_IN;
}

QString ServiceToServicePrep(QStringView Unit) {
    if (Unit == QStringLiteral("Секунда"))
        return CC::SP_CALL;
    if (Unit == QStringLiteral("Байт"))
        return CC::SP_INTERNET;
    if (Unit == QStringLiteral("Штука"))
        return CC::SP_SMS;
    return CC::SP_CALL;
}

namespace {

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// False when a call time cannot start at p or later: too near the end.
bool RoomForDate(QStringView t, qsizetype p) {
    return p + 21 <= t.size();
}

// ">dd.dd.dddd dd:dd:dd<" at p, which RoomForDate allows.
bool DateAt(QStringView t, qsizetype p) {
    static const char shape[] = "dd.dd.dddd dd:dd:dd";
    bool ok = t[p + 20] == QLatin1Char('<');
    for (qsizetype k = 0; ok && k < 19; ++k)
        ok = shape[k] == 'd' ? IsDigit(t[p + 1 + k]) : t[p + 1 + k] == QLatin1Char(shape[k]);
    return ok;
}

} // namespace

// Every lazy step after the date only goes on to the next ">" or "<", so the nearest one at
// each step gives the match when there is one, and when that fails no later choice (nor a
// later date) can succeed.
bool MatchCallRowPlain(QStringView t, QStringView (&g)[14]) {
    qsizetype p = FindChar(t, u'>');
    for (; p >= 0; p = FindChar(t, u'>', p + 1)) {
        if (!RoomForDate(t, p))
            return false;
        if (DateAt(t, p))
            break;
    }
    if (p < 0)
        return false;
    g[1] = t.sliced(p + 1, 19);
    qsizetype pos = p + 21;
    const auto skipTo = [&t, &pos](char16_t c) {
        const qsizetype at = FindChar(t, c, pos);
        pos = at + 1;
        return at >= 0;
    };
    if (!skipTo(u'>'))
        return false;
    for (int n = 2; n <= 13; ++n) {
        if (!skipTo(u'>'))
            return false;
        const qsizetype from = pos;
        if (!skipTo(u'<'))
            return false;
        g[n] = t.sliced(from, pos - 1 - from);
    }
    return true;
}

bool MatchCallRow(QStringView t, QStringView (&g)[14]) {
    TMarks marks;
    if (!marks.Find(t))
        return MatchCallRowPlain(t, g);
    qsizetype p = marks.Next(marks.Gt, 0);
    for (; p >= 0; p = marks.Next(marks.Gt, p + 1)) {
        if (!RoomForDate(t, p))
            return false;
        if (DateAt(t, p))
            break;
    }
    if (p < 0)
        return false;
    g[1] = t.sliced(p + 1, 19);
    // From the "<" after the date on: one ">" passed over, then each group from a ">" to the
    // first "<" after it, the marks taken in order one word of bits at a time.
    const qsizetype start = p + 21;
    bool passed = false, open = false;
    int n = 2;
    qsizetype from = 0;
    for (qsizetype w = start >> 6; w < marks.Words; ++w) {
        const quint64 gt = marks.Gt[w];
        quint64 m = marks.Lt[w] | gt;
        if (w == start >> 6)
            m &= ~quint64(0) << (start & 63);
        for (; m != 0; m &= m - 1) {
            const int b = __builtin_ctzll(m);
            const qsizetype at = (w << 6) + b;
            const bool isGt = (gt >> b) & 1;
            if (!passed) {
                passed = isGt;
            } else if (!open) {
                open = isGt;
                from = at + 1;
            } else if (!isGt) {
                g[n] = t.sliced(from, at - from);
                if (++n == 14)
                    return true;
                open = false;
            }
        }
    }
    return false;
}

TLoader::TLoader() : TLayoutLoader(QStringLiteral("{C22F29D2-F419-46D9-983A-A499577326D6}")) {
    SetLoaderInfo(QStringLiteral("Мегафон: Центр (вариант 2)"), QStringLiteral("03.07.2014"),
                  QString(), QStringLiteral("*.html"),
                  QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

void TLayoutLoader::LoadDetail(const QString &FileName) {
    qsizetype i = 0;
    try {
        TRecodedPage page(FileName);
        const qsizetype count = page.Count();
        Platform::TRegExpr header(QStringLiteral(">Тел. (\\d{10})<"));
        QStringView group[14];
        // The zone and service texts of the few kinds rows repeat.
        struct Kept {
            QString raw, text;
        };
        PlainFields::TMemo<Kept> zones, services;
        const auto html = [](PlainFields::TMemo<Kept> &memo, QStringView raw) -> const QString & {
            return memo
                .Get([raw](const Kept &k) { return k.raw == raw; },
                     [raw] {
                         Kept k{raw.toString(), QString()};
                         k.text = FieldRoutines::HtmlText(k.raw, true);
                         return k;
                     })
                .text;
        };
        Platform::TRegExpr total(
            QStringLiteral(">Всего по абоненту:<.*?>Стоимость:</td><.*?>(.*?)<"));
        const QStringMatcher headerNeeds(QStringLiteral(">Тел"));
        const QStringMatcher totalNeeds(QStringLiteral(">Всего по абоненту:<"));
        QString phone;
        TCallRec &rec = CallRec();
        SetLoadPercent(0);
        QString line;
        while (page.Next(i, line, [this] { return IsProcessing(); })) {
            // Each search only where the line holds the text its expression cannot match
            // without, and so the capital letter that text starts its word with.
            const bool may = HoldsAnyChar(line, u"ТВ");
            if (may && headerNeeds.indexIn(line) >= 0 && header.Exec(line))
                phone = header.Match(1);
            if (may && totalNeeds.indexIn(line) >= 0 && total.Exec(line))
                LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(),
                                CommonMethods::MyStrToCurr(total.Match(1)), LoadPercent());
            if (!MatchCallRow(line, group))
                continue;
            // The texts set for every call keep their room from call to call.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::ZoneVTK,
                         &TCallRec::Service, &TCallRec::ServicePrep, &TCallRec::local_MG_roum>();
            SetText(rec.PhoneNum, phone);
            Center_HTML_var_1::ParseCallDateTime(group[1], rec.CallDateTime);
            FieldRoutines::SetHtmlText(rec.Abonent, group[6], true);
            SetText(rec.AbonentPrep, QStringView(rec.Abonent));
            SetText(rec.Direction, ServiceToDirection(group[2]));
            SetText(rec.ZoneVTK, html(zones, group[4]));
            SetText(rec.Service, html(services, group[10]));
            SetText(rec.ServicePrep, ServiceToServicePrep(group[10]));
            rec.Duration = FieldRoutines::IntegerDuration(group[8]);
            rec.Cost = PlainFields::Cost(group[12]);
            SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        LoadErrors::Raise(FileName, int(i + 1), e, FRaiseGuid);
    }
}

} // namespace Korimo::Loaders::Megafon::Center_HTML_var_2
