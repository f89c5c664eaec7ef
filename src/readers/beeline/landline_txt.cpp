#include "readers/beeline/landline_txt.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/codepagetranslation.h"
#include "import/simpleexpr.h"
#include "platform/codepage/codepage.h"
#include "platform/regexpr/regexpr.h"
#include "platform/rtl/sysutils.h"
#include "readers/beeline/rowrules.h"
#include "readers/plainfields.h"

namespace Korimo::Loaders::BeeLine::LandLine_TXT {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;

namespace {

const RowRules::TDateTimeSites DateTimeSites{
    QStringLiteral("\"%s\" неверная дата и время"),
    QStringLiteral("{CC8D6187-17E5-4287-BBDB-D6B2D063FA35}"),
    QStringLiteral("{4D0A817A-E760-4CAA-A949-D9D41C209CFA}")};

bool Digit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// m:ss or mm:ss in seconds.
quint32 ParseDuration(QStringView Text) {
    // Four or five characters with digits where the minutes and seconds are: read in place.
    if (Text.size() == 4 || Text.size() == 5) {
        const qsizetype m = Text.size() - 5; // where the minutes' tens are, or -1
        const auto d = [&](qsizetype k) { return k < 0 ? 0 : Text[k].unicode() - u'0'; };
        bool digits = true;
        for (const qsizetype k : {m, m + 1, m + 3, m + 4})
            digits = digits && (k < 0 || Digit(Text[k]));
        if (digits)
            return quint32((d(m) * 10 + d(m + 1)) * 60 + d(m + 3) * 10 + d(m + 4));
    }
    try {
        const QString s = Text.size() == 4 ? QLatin1Char('0') + Text.toString() : Text.toString();
        return quint32(Rtl::StrToInt(s.mid(0, 2)) * 60 + Rtl::StrToInt(s.mid(3, 2)));
    } catch (const std::exception &e) {
        throw TxException::CreateFmt(
            QStringLiteral("Неправильное значение длительности звонка: %s"),
            {Rtl::ExceptionMessage(e)}, {QStringLiteral("{B11040BF-E3A9-42FD-8807-E40A9C318E96}")},
            &e);
    }
}

// The call line's expression, matched by hand where it must match as the engine would: a
// date "dd/dd/dddd dd:dd:dd" and six blank-separated columns of 11, 8, 9, 11, 12 and 11
// characters, the first place in the line that has them. The columns are fixed, so the groups
// are slices; a line with surrogate pairs (where the engine counts a pair as one character)
// returns -1 and takes the engine's road.
constexpr qsizetype MatchLength = 19 + 1 + 11 + 1 + 8 + 1 + 9 + 1 + 11 + 1 + 12 + 1 + 11;
constexpr qsizetype GroupFrom[7] = {0, 20, 32, 41, 51, 63, 76};
constexpr qsizetype GroupLength[7] = {19, 11, 8, 9, 11, 12, 11};

bool MatchesAt(QStringView s, qsizetype p) {
    static const char Form[] = "dd/dd/dddd dd:dd:dd";
    for (qsizetype k = 0; k < 19; ++k) {
        const QChar c = s[p + k];
        if (Form[k] == 'd' ? !Digit(c) : c != QLatin1Char(Form[k]))
            return false;
    }
    for (int g = 1; g < 7; ++g)
        if (s[p + GroupFrom[g] - 1] != u' ')
            return false;
    return true;
}

// Where the call line's expression matches (its first character), -1 when it does not match;
// -2 when the line must be matched by the engine.
qsizetype FindCall(QStringView s) {
    if (HasSurrogate(s))
        return -2;
    for (qsizetype p = 0; p + MatchLength <= s.size(); ++p)
        if (MatchesAt(s, p))
            return p;
    return -1;
}

// The 19 characters dd/mm/yyyy hh:nn:ss of digits read at once, written into Into; any
// other text goes through the shared date-time form.
void CallDateTime(QStringView Text, QString &Into) {
    static constexpr int From[14] = {6, 7, 8, 9, 3, 4, 0, 1, 11, 12, 14, 15, 17, 18};
    if (Text.size() == 19) {
        char16_t r[14];
        bool digits = true;
        for (int k = 0; k < 14; ++k) {
            r[k] = Text[From[k]].unicode();
            digits = digits && Digit(QChar(r[k]));
        }
        if (digits) {
            SetText(Into, QStringView(r, 14));
            return;
        }
    }
    Into = RowRules::ParseCallDateTime19(Text.toString(), DateTimeSites);
}

const QString CallService = QStringLiteral("Тел.вызов");

// A text kept as it was last met, with what it gives.
struct TKeptText {
    QString Text, Made;
};

// What Make gives for text: made again only for a text not among the last ones met.
template <typename TKeptMemo, typename Make>
const QString &Kept(TKeptMemo &Memo, QStringView Text, Make &&MakeIt) {
    return Memo
        .Get([&](const TKeptText &k) { return k.Text == Text && k.Text.isNull() == Text.isNull(); },
             [&] {
                 TKeptText k;
                 k.Text = Text.toString();
                 k.Made = MakeIt(k.Text);
                 return k;
             })
        .Made;
}

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("БиЛайн: Стационарные"), QStringLiteral("09.07.2014"), QString(),
                  QStringLiteral("*.txt"), QStringLiteral("*.txt|*.txt|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    RowRules::SetSeparators();
    qsizetype i = 0;
    try {
        RowRules::TFileLines lines(FileName);
        const qsizetype count = lines.Count();
        QString line;
        lines.Next(line); // line 0 is never a call
        Platform::TRegExpr re(
            QStringLiteral("(\\d\\d\\/\\d\\d\\/\\d\\d\\d\\d \\d\\d:\\d\\d:\\d\\d) "
                           "(.{11}) (.{8}) (.{9}) (.{11}) (.{12}) (.{11})"));
        TCallRec &rec = CallRec();
        // Phones, regions and zones repeat from call to call: each is made once.
        PlainFields::TMemo<TKeptText> regions, zones;
        PlainFields::TMemo<TKeptText, 1> phones; // bills list a phone's calls together
        const auto same = [](const QString &t) { return t; };
        QString matched[8]; // the groups of a line the engine matched
        for (i = 1; i < count && IsProcessing() && lines.Next(line); ++i) {
            const qsizetype at = FindCall(line);
            if (at == -1 || (at == -2 && !re.Exec(line)))
                continue;
            if (at == -2)
                for (int n = 1; n <= 7; ++n)
                    matched[n] = CommonMethods::Trim(re.Match(n));
            const auto group = [&](int n) -> QStringView {
                return at >= 0 ? TrimView(QStringView(line).mid(at + GroupFrom[n - 1],
                                                               GroupLength[n - 1]))
                               : QStringView(matched[n]);
            };
            // The texts set for every call keep their room from call to call.
            rec.ClearBut<&TCallRec::CallDateTime, &TCallRec::PhoneNum, &TCallRec::ZonePC,
                         &TCallRec::Abonent, &TCallRec::AbonentPrep, &TCallRec::ZoneVTK,
                         &TCallRec::Direction, &TCallRec::Service, &TCallRec::ServicePrep,
                         &TCallRec::local_MG_roum>();
            CallDateTime(group(1), rec.CallDateTime);
            SetText(rec.PhoneNum, Kept(phones, group(2), same));
            rec.Duration = ParseDuration(group(3));
            rec.Cost = PlainFields::Cost(group(4));
            SetText(rec.ZonePC, Kept(regions, group(5), [](const QString &t) {
                        return TranslateCodePage(QStringView(t), 1, 0);
                    }));
            SetText(rec.Abonent, group(6));
            SetText(rec.AbonentPrep, QStringView(rec.Abonent).right(10));
            SetText(rec.ZoneVTK, Kept(zones, group(7), same));
            SetText(rec.Direction, CC::DIR_OUT);
            SetText(rec.Service, CallService);
            SetText(rec.ServicePrep, CC::SP_CALL);
            SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        throw TxException(LoadErrorText(FileName, int(i + 1)) + Rtl::ExceptionMessage(e),
                          {QStringLiteral("{7F38C88D-D25A-46AD-B21E-4DD0D6E1303E}")}, e);
    }
}

} // namespace Korimo::Loaders::BeeLine::LandLine_TXT
