#include "readers/other/mtt800_common.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/simpleexpr.h"
#include "import/textlines.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/outsidetext.h"
#include "platform/rtl/sysutils.h"
#include "readers/plainfields.h"

namespace Korimo::Loaders::Other::MTT800_Common {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;

namespace {

const QString CallLine = QStringLiteral(
    "([\\d|\\-|:| ]{19})\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)\\s+([\\d|\\.]+)\\s+([\\d|\\.]+)\\s+(\\d*)"
    "\\s+(\\d*)\\s+(.*?)\\s\\s+(.*?)\\s\\s");

// yyyy-mm-dd hh:nn:ss
const PlainFields::TCallTimeLayout CallTime{19, 0,  5,  8,
                                            11, 14, 17, QStringLiteral("%s неверная дата и время")};

bool IsSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
// [\d|\-|:| ]
bool IsTimeChar(char16_t c) {
    return IsDigit(c) || c == u'|' || c == u'-' || c == u':' || c == u' ';
}
// [\d|\.]
bool IsAmountChar(char16_t c) {
    return IsDigit(c) || c == u'|' || c == u'.';
}

} // namespace

const QString &CallLineExpression() {
    return CallLine;
}

bool MatchCallLineInPlace(QStringView line, QStringView (&groups)[11]) {
    const char16_t *s = line.utf16();
    const qsizetype n = line.size();
    qsizetype p = 0;
    const auto run = [&](bool (*in)(char16_t)) {
        const qsizetype from = p;
        while (p < n && in(s[p]))
            ++p;
        return p - from;
    };
    const auto group = [&](int g, qsizetype from) { groups[g] = line.sliced(from, p - from); };
    if (n < 19)
        return false;
    for (; p < 19; ++p)
        if (!IsTimeChar(s[p]))
            return false;
    group(1, 0);
    // Up to group 6 no run can give a character back to what follows it.
    static constexpr bool (*const counts[5])(char16_t) = {IsDigit, IsDigit, IsDigit, IsAmountChar,
                                                          IsAmountChar};
    for (int g = 2; g <= 6; ++g) {
        if (run(IsSpace) == 0)
            return false;
        const qsizetype from = p;
        if (run(counts[g - 2]) == 0)
            return false;
        group(g, from);
    }
    // The two optional numbers, each after blanks taken whole, then blanks taken whole.
    for (int g = 7; g <= 8; ++g) {
        if (run(IsSpace) == 0)
            return false;
        const qsizetype from = p;
        run(IsDigit);
        group(g, from);
    }
    if (run(IsSpace) == 0)
        return false;
    // Group 9 ends at the first two blanks; the blanks after them are taken whole and group 10
    // ends at the next two blanks.
    for (int g = 9; g <= 10; ++g) {
        const qsizetype from = p;
        while (p + 1 < n && !(IsSpace(s[p]) && IsSpace(s[p + 1])))
            ++p;
        if (p + 1 >= n)
            return false;
        group(g, from);
        if (g == 9) {
            ++p;
            run(IsSpace);
        }
    }
    groups[0] = line.first(p + 2);
    return true;
}

void LoadDetail(TCustomLoader &Loader, Korimo::Types::TCallRec &Rec, const QString &FileName,
                bool Incoming) {
    Rtl::TFormatSettings &fs = Rtl::FormatSettings();
    fs.DateSeparator = QLatin1Char('-');
    fs.TimeSeparator = QLatin1Char(':');
    fs.DecimalSeparator = QLatin1Char('.');
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        TSimpleExpr re(CallLine);
        // Call lines make the file: a line is tried at once.
        re.SetLookAhead(false);
        PlainFields::TMemo<QString> zones, zones2;
        const auto kept = [](PlainFields::TMemo<QString> &memo,
                             QStringView text) -> const QString & {
            return memo.Get(
                [text](const QString &s) { return s.isNull() == text.isNull() && s == text; },
                [text] { return text.toString(); });
        };
        const bool *processing = Loader.GetProcessing();
        QByteArrayView raw;
        // One line's room for the whole file; the groups are views of it.
        QString line;
        QStringView groups[11];
        const bool ansi = text.Encoding() != Platform::TextEncoding::Utf8;
        for (i = 0; i < count && *processing; ++i) {
            if (!text.Next(raw))
                break;
            text.Decode(raw, line);
            // Lines the way in place leaves are the expression's.
            if (TSimpleExpr::NeedsEngine(line, ansi) || !MatchCallLineInPlace(line, groups)) {
                if (!re.Exec(QStringView(line)))
                    continue;
                for (int n = 0; n < 11; ++n)
                    groups[n] = re.View(n);
            }
            const auto group = [&groups](int n) { return TrimView(groups[n]); };
            const QStringView first = group(7).right(10), second = group(8).right(10);
            // The texts set for every call keep their room or their shared text.
            Rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::ZonePC,
                         &TCallRec::ZoneVTK, &TCallRec::ServicePrep, &TCallRec::local_MG_roum>();
            SetText(Rec.PhoneNum, Incoming ? second : first);
            Rec.CallDateTime = PlainFields::CallTimeAt(
                group(1), CallTime, QStringLiteral("{E61B9D42-3A7C-4F08-B5D1-92C4A8E37F16}"),
                QStringLiteral("{7D2E4B19-C85A-4A63-9F07-1E6B3D84C5A2}"));
            SetText(Rec.Abonent, Incoming ? first : second);
            SetText(Rec.AbonentPrep, QStringView(Rec.Abonent));
            SetText(Rec.Direction, Incoming ? CC::DIR_IN : CC::DIR_OUT);
            SetText(Rec.ZonePC, kept(zones, group(9)));
            SetText(Rec.ZoneVTK, kept(zones2, group(10)));
            SetText(Rec.ServicePrep, CC::SP_CALL);
            Rec.Duration = PlainFields::WholeSeconds(
                group(2), QStringLiteral("{5B93A0E7-2F1C-4D86-A4B3-C0E97D15F268}"));
            Rec.Cost = PlainFields::Cost(group(5));
            SetText(Rec.local_MG_roum, CC::ZONE_LOCAL);
            Loader.LoadCallBack(&Rec, TCustomLoader::LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        TCustomLoader::ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Other::MTT800_Common
