/*
 * Reads Volga call statements whose fields sit at fixed character positions, using one loader
 * driven by a layout table. LoadDetail takes the file line by line: a heading line sets the phone
 * and the section kind, which then hold for the call lines below it until another heading. The
 * kind selects one of the layout's two column sets, Cut takes the fields out, and the filled
 * record goes to LoadCallBack. The layouts are function statics because each loader keeps only a
 * reference to its own.
 */
#include "readers/megafon/povolzhe_fixed.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "import/separators.h"
#include "import/simpleexpr.h"
#include "import/textlines.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/megafon/rowscan.h"
#include "readers/plainfields.h"

#include <QStringMatcher>

namespace Korimo::Loaders::Megafon::Povolzhe_Fixed {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;

namespace {

const QString Local = QStringLiteral("LOCAL");

// The tail ends in "+7/" so that the ten characters after a match are the phone. Its two blanks
// after the full stop are part of the searched text.
QList<THeading> HtmlHeadings() {
    const QString tail = QStringLiteral(".  Телефон: +7/");
    return {
        {QStringLiteral("Ведомость разговоров") + tail, Local},
        {QStringLiteral("Ведомость разговоров при роуминге") + tail, CC::ZONE_ROUM},
        {QStringLiteral("Ведомость разговоров при международном роуминге") + tail, CC::ZONE_ROUM},
        {QStringLiteral("Ведомость разговоров на территории России вне Поволжья") + tail,
         CC::ZONE_ROUM},
        {QStringLiteral("Ведомость международных разговоров") + tail, CC::ZONE_MG},
    };
}

// In TSectionColumns order: date, party, letter, code, duration, cost, zone. The HTML and MHT
// layouts share it, so a change here moves both.
const TSectionColumns HtmlOther = {{1, 19}, {21, 12}, {34, 3},  {40, 3},
                                   {46, 8}, {58, 6},  {64, 100}};

// The result is a view into line, valid until the next line is decoded over it. {21, 12} takes
// indexes 20 to 31, or fewer on a short line.
QStringView Cut(QStringView line, TCut c) {
    if (c.Length == 0)
        return QStringView();
    // Trimmed in place; null where the line ends before the column.
    return TrimView(line.mid(c.Start - 1, c.Length));
}

// The code as an integer; lenient: a code that is no number counts as 1.
int CodeValue(QStringView code, bool lenient) {
    quint32 small = 0;
    if (SmallCount(code, small))
        return int(small);
    int v = 0;
    // The strict conversion's error reaches the catch in LoadDetail and ends the load.
    if (!lenient)
        return Rtl::StrToInt(code.toString());
    return Rtl::TryStrToInt(code.toString(), v) ? v : 1;
}

// Rtl::StrToCurr of the text; plain money read in place while "." is the decimal point.
Rtl::Currency CostValue(QStringView text, bool point) {
    // The direct read needs "." as the decimal separator and a text without a comma; whatever it
    // declines goes through StrToCurr.
    Rtl::Currency value;
    if (point && !text.contains(QLatin1Char(',')) && PlainFields::Money(text, value))
        return value;
    return Rtl::StrToCurr(text.toString());
}

// The letter is tested before the code, so "S" with code 35 is still SMS. The match is
// case-sensitive.
QString ServiceToServiceText(QStringView Letter, int Code) {
    if (Letter == QLatin1String("S"))
        return QStringLiteral("SMS");
    if (Code == 8 || Code == 9)
        return QStringLiteral("SMS");
    if (Code == 35)
        return QStringLiteral("GPRS");
    return QStringLiteral("Телеф.");
}

// Compares with the exact texts ServiceToServiceText returns; change both together, or the call
// falls through to SP_CALL.
QString ServiceToServicePrep(const QString &Service) {
    if (Service == QLatin1String("SMS"))
        return CC::SP_SMS;
    if (Service == QLatin1String("GPRS"))
        return CC::SP_INTERNET;
    return CC::SP_CALL;
}

} // namespace

// The initial kind is empty, so call lines before the first heading use the other column set. The
// trailing {} gives local sections no zone column.
const TFixedLayout &HtmlLayout() {
    static const TFixedLayout layout = {
        QStringLiteral("Мегафон: Поволжье (вариант 1)"),
        QStringLiteral("*.html"),
        QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"),
        HtmlHeadings(),
        QString(),
        false,
        0,
        true,
        true,
        {{1, 19}, {22, 11}, {34, 2}, {38, 2}, {42, 10}, {79, 100}, {}},
        HtmlOther,
    };
    return layout;
}

// Differs from the HTML layout in its strict code and in the local duration, which starts at 44
// instead of 42; both end at column 51.
const TFixedLayout &MhtLayout() {
    static const TFixedLayout layout = {
        QStringLiteral("Мегафон: Поволжье (MHT-формат)"),
        QStringLiteral("*.mht"),
        QStringLiteral("*.mht|*.mht|*.*|*.*"),
        HtmlHeadings(),
        QString(),
        false,
        0,
        false,
        true,
        {{1, 19}, {22, 11}, {34, 2}, {38, 2}, {44, 8}, {79, 100}, {}},
        HtmlOther,
    };
    return layout;
}

// Starts as local, so calls before any heading are read with the local columns. Dates start at
// column 5, right after the four-blank indent.
const TFixedLayout &TextLayout() {
    static const TFixedLayout layout = {
        QStringLiteral("Мегафон: Поволжье (TXT-формат)"),
        QStringLiteral("*.txt"),
        QStringLiteral("*.TXT|*.TXT|*.*|*.*"),
        {{QStringLiteral("Ведомость разговоров. Телефон +7/"), Local},
         {QStringLiteral(" Ведомость разговоров при роуминге. Телефон +7/"), CC::ZONE_ROUM}},
        Local,
        true,
        4,
        false,
        false,
        {{5, 19}, {25, 16}, {42, 2}, {45, 5}, {51, 7}, {91, 100}, {}},
        {{5, 19}, {25, 17}, {43, 5}, {49, 2}, {51, 8}, {62, 10}, {73, 100}},
    };
    return layout;
}

TFixedColumnsLoader::TFixedColumnsLoader(const TFixedLayout &Layout) : FLayout(Layout) {
    SetLoaderInfo(Layout.Name, QStringLiteral("04.07.2014"), QString(), Layout.Mask, Layout.Filter);
}

void TFixedColumnsLoader::LoadDetail(const QString &FileName) {
    SetSeparators('.', ':', '.');
    const TFixedLayout &l = FLayout;
    // Declared outside the try so that the catch can report the line reached.
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        // A cheap filter before the heading search. Every heading text must contain this word, or
        // its sections would never be recognised.
        const QStringMatcher headingNeeds(QStringLiteral("Ведомость"));
        const QString indent(l.DateIndent, QLatin1Char(' '));
        QString phone;
        QString kind = l.InitialKind;
        TCallRec &rec = CallRec();
        // Read once for the whole file, after SetSeparators.
        const bool point = Rtl::FormatSettings().DecimalSeparator == QLatin1Char('.');
        // One line's room for the whole file.
        QString line;
        QByteArrayView raw;
        for (i = 0; i < count; ++i) {
            if (!IsProcessing())
                break;
            if (!text.Next(raw))
                break;
            text.Decode(raw, line);
            if (headingNeeds.indexIn(line) >= 0) {
                // There is no break, so if several headings match one line, the last in the list
                // wins.
                for (const THeading &h : l.Headings) {
                    const qsizetype at = line.indexOf(h.Text);
                    if (at < 0)
                        continue;
                    kind = h.Kind;
                    // The text layout's phone ends the line, blanks after it aside.
                    phone = l.PhoneAtLineEnd ? CommonMethods::Trim(line).right(10)
                                             : line.mid(at + h.Text.size(), 10);
                }
            }
            if (!RowScan::LongDateTime(line, l.DateIndent) ||
                (l.DateIndent > 0 && !line.startsWith(indent)))
                continue;
            const bool local = kind == Local;
            const TSectionColumns &c = local ? l.Local : l.Other;
            // The texts set for every call keep their room from call to call.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::ZonePC,
                         &TCallRec::Service, &TCallRec::ServicePrep, &TCallRec::local_MG_roum>();
            // Every field spared by ClearBut must be set below on each pass, otherwise the
            // previous call's value would remain.
            SetText(rec.PhoneNum, phone);
            RowScan::ParseCallDateTimeLong(Cut(line, c.Date), rec.CallDateTime,
                                           "{0D6E3A92-4B17-4C85-A9F2-5E8B1C7D3A60}",
                                           "{93C1F7B4-2A6D-4E08-8B35-C4D9E1A7F256}");
            SetText(rec.Abonent, Cut(line, c.Party));
            SetText(rec.AbonentPrep, QStringView(rec.Abonent));
            const QStringView letter = Cut(line, c.Letter);
            const int code = CodeValue(Cut(line, c.Code), l.LenientCode);
            // Codes 1 and 8 are outgoing, the rest incoming. Message code 9 is therefore incoming,
            // and an unreadable code under the lenient layout is outgoing.
            SetText(rec.Direction, code == 1 || code == 8 ? CC::DIR_OUT : CC::DIR_IN);
            SetText(rec.ZonePC, Cut(line, c.Zone));
            SetText(rec.Service, ServiceToServiceText(letter, code));
            SetText(rec.ServicePrep, ServiceToServicePrep(rec.Service));
            const QStringView duration = Cut(line, c.Duration);
            quint32 seconds = 0;
            if (SmallCount(duration, seconds))
                rec.Duration = seconds;
            else if (l.DecimalDuration) {
                // The fraction is dropped, not rounded: "75.90" gives 75. The range check still
                // receives the original text.
                const QString d = duration.isEmpty() ? QStringLiteral("0") : duration.toString();
                rec.Duration =
                    RowScan::DurationInRange(Rtl::StrToCurr(d).Trunc(), duration.toString(),
                                             "{6A2F0C85-D3B9-4E71-9C46-1B8E5F2A7D03}");
            } else
                rec.Duration = FieldRoutines::IntegerDuration(duration.toString());
            rec.Cost = CostValue(Cut(line, c.Cost), point);
            // A long-distance call of the local section; the section stays local.
            SetText(rec.local_MG_roum,
                    local && (letter == QLatin1String("m") || letter == QLatin1String("M"))
                        ? CC::ZONE_MG
                        : kind);
            // The same record is passed for each call and overwritten by the next one.
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        // The catch surrounds the loop, so the first failing line ends the file, while calls
        // already handed over stay delivered. The index is zero-based, hence the added 1.
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Povolzhe_Fixed
