/*
 * Reads call details from HTML pages line by line and passes call rows and subscriber totals to
 * LoadCallBack. LoadDetail carries the phone number from the last heading to the totals and rows
 * after it, so the order of lines matters. Cheap literal searches go before the regular
 * expressions, and FindCallRow cuts a row into seven cells given as positions in the line, not
 * copies. One record and one line buffer serve the whole page, so views of cells must be used
 * before the next line is read.
 */
#include "readers/megafon/ural_html.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/lowertext.h"
#include "import/separators.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/megafon/recodedpage.h"
#include "readers/plainfields.h"

namespace Korimo::Loaders::Megafon::Ural_HTML {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
using RowScan::TGroups;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;

namespace {

bool Has(const QString &s, const char16_t *word) {
    return s.contains(QStringView(word));
}

// The order decides when a service names several kinds: a text with both "mms" and "internet"
// counts as SMS. A text with none of the words is a call.
QString ServiceToServicePrep(const QString &Service) {
    const QString s = LowerText(Service);
    if (Has(s, u"sms") || Has(s, u"mms"))
        return CC::SP_SMS;
    if (Has(s, u"gprs") || Has(s, u"internet"))
        return CC::SP_INTERNET;
    return CC::SP_CALL;
}

// Any service without "вход" counts as outgoing, an empty one included.
QString ServiceToDirection(const QString &Service) {
    return Has(LowerText(Service), u"вход") ? CC::DIR_IN : CC::DIR_OUT;
}

// dd.mm.yyyy h:nn:ss or dd.mm.yyyy hh:nn:ss.
QString ParseCallDateTime(const QString &Text) {
    // Eighteen characters mean a one-digit hour, padded at index 11, just after the date and its
    // blank: "01.02.2014 9:05:07" becomes "01.02.2014 09:05:07".
    QString t = Text;
    if (t.size() == 18)
        t.insert(11, QLatin1Char('0'));
    if (t.size() != 19)
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(Text)},
                                     {QStringLiteral("{E2A74C19-8B3D-4F60-9C25-6D1F8A3B7E04}")});
    // The length check stays outside this try, so its error keeps its own identifier.
    try {
        return RowScan::ParseCallDateTimeLong(t, "{E2A74C19-8B3D-4F60-9C25-6D1F8A3B7E04}",
                                              "{7D3B91E6-2C5F-4A08-B7E1-9F4C6A2D8B35}");
    } catch (const TxException &) {
        // The message names the text as it came.
        throw TxException::CreateFmt(QStringLiteral("%s неверная дата и время"),
                                     {Rtl::OutsideText(Text)},
                                     {QStringLiteral("{7D3B91E6-2C5F-4A08-B7E1-9F4C6A2D8B35}")});
    }
}

// The same written into Out, in the room it holds when the picked characters are digits.
void ParseCallDateTime(QStringView Text, QString &Out) {
    const bool pad = Text.size() == 18;
    if (pad || Text.size() == 19) {
        // Characters 7-10, 4-5, 1-2, 12-13, 15-16 and 18-19 of the 19 ("0" the 12th of 18).
        static const qsizetype picks[14] = {6, 7, 8, 9, 3, 4, 0, 1, 11, 12, 14, 15, 17, 18};
        char16_t digits[14];
        bool plain = true;
        for (int k = 0; k < 14; ++k) {
            const qsizetype i = picks[k];
            // With pad set, index 11 yields the missing "0" and later ones read one place back:
            // "01.02.2014 9:05:07" gives 20140201090507. The separators are not looked at here;
            // FindCallRow has matched them already.
            const char16_t c =
                !pad || i < 11 ? Text[i].unicode() : (i == 11 ? u'0' : Text[i - 1].unicode());
            plain = plain && c >= u'0' && c <= u'9';
            digits[k] = c;
        }
        if (plain) {
            SetText(Out, QStringView(digits, 14));
            return;
        }
    }
    // Any other length, or a picked character that is no digit, goes to the overload above, which
    // raises the errors.
    Out = ParseCallDateTime(Text.toString());
}

// Whether word, a ">" and then a capital letter few lines hold, stands in t: the letter found
// first.
bool HoldsTag(QStringView t, QStringView word) {
    // Searching for word[1] instead of the common ">" leaves few places to compare. The search
    // starts at 1 so that t[q - 1] exists, and word needs at least two characters.
    const char16_t letter = word[1].unicode();
    for (qsizetype q = FindChar(t, letter, 1); q >= 0 && q - 1 + word.size() <= t.size();
         q = FindChar(t, letter, q + 1))
        if (t[q - 1] == QLatin1Char('>') &&
            SameChars(t.utf16() + q + 1, word.utf16() + 2, word.size() - 2))
            return true;
    return false;
}

// Where "</td>" (Last) or "</td><" first stands in t from the place given, -1 when nowhere.
qsizetype FindClose(QStringView t, qsizetype from, bool last) {
    // Unless last is set, a "</td>" counts only with a "<" right after it; one followed by other
    // text stays part of the cell.
    const qsizetype n = t.size(), size = last ? 5 : 6;
    for (qsizetype q = FindChar(t, u'<', from); q >= 0 && q + size <= n;
         q = FindChar(t, u'<', q + 1))
        if (t[q + 1] == QLatin1Char('/') && t[q + 2] == QLatin1Char('t') &&
            t[q + 3] == QLatin1Char('d') && t[q + 4] == QLatin1Char('>') &&
            (last || t[q + 5] == QLatin1Char('<')))
            return q;
    return -1;
}

} // namespace

// ">(\d{2}\.\d{2}\.\d{4} \d{1,2}:\d{2}:\d{2})</td>", ".*?>(.*?)</td><" five times and
// ".*?>(.*?)</td>".
bool FindCallRow(QStringView t, TGroups &g) {
    qsizetype i = 0, len = 0;
    for (;; ++i) {
        i = FindChar(t, u'>', i);
        if (i < 0)
            return false;
        const qsizetype d = i + 1;
        // The size check comes before the fixed offsets are read: it guarantees that t[d + 2], t[d
        // + 5] and t[d + 10] exist.
        if (!RowScan::Digits(t, d, 2) || d + 12 > t.size() || t[d + 2] != QLatin1Char('.') ||
            !RowScan::Digits(t, d + 3, 2) || t[d + 5] != QLatin1Char('.') ||
            !RowScan::Digits(t, d + 6, 4) || t[d + 10] != QLatin1Char(' ') ||
            !RowScan::Digits(t, d + 11, 1))
            continue;
        // The hour has one or two digits, so h, the place of the first colon, moves with it.
        const qsizetype h = RowScan::Digits(t, d + 12, 1) ? d + 13 : d + 12; // after the hour
        // Eleven characters must remain: six of ":mm:ss" and five of "</td>".
        if (h + 11 <= t.size() && t[h] == QLatin1Char(':') && RowScan::Digits(t, h + 1, 2) &&
            t[h + 3] == QLatin1Char(':') && RowScan::Digits(t, h + 4, 2) &&
            t.sliced(h + 6).startsWith(u"</td>")) {
            // This makes 18 for a one-digit hour and 19 for two, the lengths ParseCallDateTime
            // accepts.
            len = h + 6 - d;
            break;
        }
    }
    g.Set(1, i + 1, len);
    qsizetype p = i + 1 + len + 5;
    for (int group = 2; group <= 7; ++group) {
        // The search starts after the previous closing tag, so the next ">" ends the opening tag
        // of this cell.
        p = FindChar(t, u'>', p);
        if (p < 0)
            return false;
        const qsizetype start = p + 1;
        const bool last = group == 7;
        const qsizetype end = FindClose(t, start, last);
        // No later date is tried, since even fewer cells would follow it. Groups set so far stay
        // in g, so a caller may read them only after true.
        if (end < 0)
            return false;
        g.Set(group, start, end - start);
        // The "<" after "</td>" is consumed too; it opens the tag whose ">" the next round seeks.
        // The last cell needs none and may end the line.
        p = end + (last ? 5 : 6);
    }
    return true;
}

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: Урал"), QStringLiteral("04.07.2014"), QString(),
                  QStringLiteral("*.html"), QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('.', ':', '.');
    // Declared outside the try so that the handler can still tell which line failed.
    qsizetype i = 0;
    try {
        TRecodedPage page(FileName);
        const qsizetype count = page.Count();
        Platform::TRegExpr heading(
            QStringLiteral(">Детализация услуг по абонентскому номеру.*?(\\d{10})<"));
        // This literal is how the heading expression begins, so a line without it cannot match and
        // is spared the slower search. The same holds for totalNeeds.
        const QString headingNeeds = QStringLiteral(">Детализация услуг по абонентскому номеру");
        Platform::TRegExpr total(
            QStringLiteral(">Итого по абоненту:<.*?>Стоимость:</td><.*?>(.*?)<"));
        const QString totalNeeds = QStringLiteral(">Итого по абоненту:<");
        // Kept from line to line: totals and rows take the number of the latest heading.
        QString phone;
        TCallRec &rec = CallRec();
        TGroups g;
        // What the service gives, and the zone texts, for the few kinds rows repeat.
        struct ByService {
            QString service, direction, prep;
        };
        struct Kept {
            QString raw, text;
        };
        PlainFields::TMemo<ByService> byService;
        PlainFields::TMemo<Kept> zones;
        SetLoadPercent(0);
        QString line;
        while (page.Next(i, line, [this] { return IsProcessing(); })) {
            if (HoldsTag(line, headingNeeds) && heading.Exec(line))
                phone = heading.Match(1);
            if (HoldsTag(line, totalNeeds) && total.Exec(line)) {
                // A full clear, so that nothing of the previous call row is reported with the
                // total.
                rec.Clear();
                phone = phone.left(10);
                rec.PhoneNum = phone;
                rec.ServicePrep = CC::SP_TOTAL_PLATA;
                rec.Cost = CommonMethods::MyStrToCurr(total.Match(1));
                // A total before any heading belongs to no number and is not passed on; call rows
                // below are passed on even without one.
                if (!phone.isEmpty())
                    LoadCallBack(&rec, LoadPercent());
            }
            if (!FindCallRow(line, g))
                continue;
            // The texts set for every call keep their room from call to call.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::ZoneVTK,
                         &TCallRec::Service, &TCallRec::ServicePrep, &TCallRec::local_MG_roum>();
            if (phone.size() > 10)
                phone.truncate(10);
            SetText(rec.PhoneNum, phone);
            const QStringView view(line);
            // Groups count from 1 and the arrays from 0. The views point into line, which the next
            // page.Next fills anew.
            const auto at = [&view, &g](int group) {
                return view.sliced(g.At[group - 1], g.Len[group - 1]);
            };
            ParseCallDateTime(at(1), rec.CallDateTime);
            const QStringView party = at(4);
            // A cell without "&" holds no entity to replace, so it is set straight from the view
            // without a temporary string.
            if (FindChar(party, u'&') < 0)
                SetText(rec.Abonent, party);
            else
                rec.Abonent = RowScan::ReplaceNbsp(party.toString(), QStringLiteral(" "));
            SetText(rec.AbonentPrep, party);
            // The raw cell is the key, so the service is lowered and classified only when the memo
            // does not hold it yet.
            const ByService &known =
                byService.Get([&at](const ByService &k) { return k.service == at(2); },
                              [&at] {
                                  ByService k;
                                  k.service = at(2).toString();
                                  k.direction = ServiceToDirection(k.service);
                                  k.prep = ServiceToServicePrep(k.service);
                                  return k;
                              });
            SetText(rec.Direction, known.direction);
            SetText(rec.ZoneVTK, zones
                                     .Get([&at](const Kept &k) { return k.raw == at(3); },
                                          [&at] {
                                              Kept k;
                                              // Kept as it came, because the lookup compares raw
                                              // cells; the replaced text could differ from the
                                              // cell.
                                              k.raw = at(3).toString();
                                              k.text =
                                                  RowScan::ReplaceNbsp(k.raw, QStringLiteral(" "));
                                              return k;
                                          })
                                     .text);
            SetText(rec.Service, known.service);
            SetText(rec.ServicePrep, known.prep);
            rec.Duration = FR::IntegerDuration(at(5));
            // Group 7 is not read; it only has to be there for the line to count as a row.
            rec.Cost = PlainFields::Cost(at(6));
            SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
            // Set before the callback, which is given the value through LoadPercent().
            SetLoadPercent(LinePercent(i, count));
            LoadCallBack(&rec, LoadPercent());
        }
    } catch (const std::exception &e) {
        // The index counts from 0, the reported line from 1.
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Ural_HTML
