#include "readers/rostelecom/html.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/lowertext.h"
#include "import/textlines.h"
#include "platform/rtl/outsidetext.h"
#include "readers/plainfields.h"
#include "readers/rostelecom/common.h"
#include "readers/rostelecom/htmlrows.h"
#include "readers/rostelecom/linepattern.h"

#include <algorithm>

namespace Korimo::Loaders::Rostelecom::HTML {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;

namespace {

const QString DurationGuid = QStringLiteral("{3E8B1C27-5A4D-4F96-B0E3-9C7D2A61F845}");

QString ParseCallDateTime(const QString &Text) {
    // dd.mm.yyyy hh:nn:ss of digits alone: the pieces joined at once.
    if (Text.size() == 19 && Text[2] == u'.' && Text[5] == u'.' && Text[10] == u' ' &&
        Text[13] == u':' && Text[16] == u':') {
        const QStringView v(Text);
        const QString t = Common::JoinDigits(
            {v.mid(6, 4), v.mid(3, 2), v.mid(0, 2), v.mid(11, 2), v.mid(14, 2), v.mid(17, 2)});
        if (!t.isNull())
            return t;
    }
    const QString t = Text.mid(6, 4) + Text.mid(3, 2) + Text.mid(0, 2) + Text.mid(11, 2) +
                      Text.mid(14, 2) + Text.mid(17, 2);
    return Common::CheckedCallTime(t, Text,
                                   QStringLiteral("{A5C2E7F1-4B38-4D0A-9F6E-1D83B7C4E290}"));
}

// The call time of a date "dd.mm.yyyy" and a time "hh:nn:ss" into Out, in the room it holds:
// what ParseCallDateTime gives for both joined by a blank.
void SetCallDateTime(QString &Out, QStringView Date, QStringView Time) {
    if (Date.size() == 10 && Time.size() == 8 && Date[2] == u'.' && Date[5] == u'.' &&
        Time[2] == u':' && Time[5] == u':') {
        // Common::JoinDigits of yyyy mm dd hh nn ss, written at once.
        const char16_t *d = Date.utf16(), *c = Time.utf16();
        const char16_t t[14] = {d[6], d[7], d[8], d[9], d[3], d[4], d[0],
                                d[1], c[0], c[1], c[3], c[4], c[6], c[7]};
        bool other = false;
        for (const char16_t k : t)
            other |= unsigned(k - u'0') > 9u;
        if (!other) {
            SetText(Out, QStringView(t, 14));
            return;
        }
    }
    Out = ParseCallDateTime(Date.toString() + QLatin1Char(' ') + Time.toString());
}

// Both take the service text in lower case. The direction its words give; none (the amount
// decides) when they give none.
QString ServiceToDirection(const QString &s) {
    if (FindText(s, u"исх") >= 0 || FindText(s, u"справочная") >= 0)
        return CC::DIR_OUT;
    if (FindText(s, u"вход") >= 0)
        return CC::DIR_IN;
    return QString();
}

QString ServiceToServicePrep(const QString &s) {
    if (FindText(s, u"смс") >= 0 || FindText(s, u"ммс") >= 0 || FindText(s, u"sms") >= 0)
        return CC::SP_SMS;
    if (FindText(s, u"gprs") >= 0 || FindText(s, u"интернет") >= 0)
        return CC::SP_INTERNET;
    return CC::SP_CALL;
}

// An empty duration cell is a call of no seconds.
quint32 ParseSeconds(QStringView Text) {
    return Text.isEmpty() ? 0 : PlainFields::WholeSeconds(Text, DurationGuid);
}

// What a call's service gives; the last few are kept, as calls repeat a handful of them.
struct TServiceKind {
    QString Service, Direction, ServicePrep;
};

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Ростелеком: HTML"), QStringLiteral("10.07.2014"), QString(),
                  QStringLiteral("*.html"), QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    qsizetype i = 0;
    try {
        TTextLines lines;
        lines.LoadFromFile(FileName, false);
        const qsizetype count = lines.Count();
        TLinePattern header(QStringLiteral("абонент Тел. (\\d{10})"));
        TLinePattern total(
            QStringLiteral("Всего по абоненту:<.*?Стоимость:<.*?>.*?>(\\d+\\.\\d+)<"));
        TLinePattern layoutA(RowExpression(TRowLayout::A));
        TLinePattern layoutB(RowExpression(TRowLayout::B));
        TLinePattern layoutC(RowExpression(TRowLayout::C));
        // Only a line with the words can match the header or the total (the header's "."
        // is any character); a line reaches a layout only when it holds the layout's marks
        // (LineMarks finds both).
        for (TLinePattern *layout : {&layoutA, &layoutB, &layoutC})
            layout->SetLookAhead(false);
        QString phone;
        TCallRec &rec = CallRec();
        PlainFields::TMemo<TServiceKind> services;
        // A layout's groups: found along the first choices when they match so (as the
        // expression would find them), else by the layout's expression.
        TRowGroups row;
        // One line's room for the whole file; the expressions search it in place.
        QString line;
        // The service of the last internet row.
        QString internet;
        bool engine = false;
        const auto Row = [&](TRowLayout layout, TLinePattern &re) {
            // The lines the expression searches itself.
            if (!engine && FirstChoiceRow(layout, line, row))
                return true;
            if (!re.Exec(QStringView(line), engine))
                return false;
            for (int k = 1; k <= re.GroupCount(); ++k)
                row.Group[k] = re.MatchView(k);
            return true;
        };
        QByteArrayView raw;
        const bool ansi = lines.Encoding() == Platform::TextEncoding::Windows1251;
        // Common::Percent(i, count), worked out again only when i reaches the first line of
        // the next whole percent (percentNext).
        int percent = 0;
        qsizetype percentNext = 0;
        const auto Percent = [&] {
            if (i >= percentNext) {
                percent = Common::Percent(i, count);
                percentNext = (qint64(percent + 1) * count + 99) / 100;
            }
            return percent;
        };
        for (i = 0; IsProcessing() && lines.Next(raw); ++i) {
            lines.Decode(raw, line);
            engine = TLinePattern::NeedsEngine(line, ansi);
            const TLineMarks marks = LineMarks(line);
            const TLayouts may = marks.May;
            if (marks.Header && header.Exec(QStringView(line), engine)) {
                phone = header.Match(1);
            } else if (marks.Total && total.Exec(QStringView(line), engine)) {
                LoadPlataRecord(phone, CC::SP_TOTAL_PLATA, QString(),
                                CommonMethods::MyStrToCurr(total.Match(1)), 101 - Percent());
            } else if (!may.A && !may.B && !may.C) {
                continue;
            } else if (const bool a = may.A && Row(TRowLayout::A, layoutA);
                       a || (may.B && Row(TRowLayout::B, layoutB))) {
                const QStringView service = row.Group[a ? 4 : 3];
                const QStringView cost = row.Group[7];
                // The texts set for every call keep their room from call to call.
                rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                             &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::Service,
                             &TCallRec::ServicePrep, &TCallRec::local_MG_roum>();
                const Rtl::Currency amount = PlainFields::Cost(cost);
                SetText(rec.PhoneNum, phone);
                SetCallDateTime(rec.CallDateTime, row.Group[1], row.Group[2]);
                SetText(rec.Abonent, row.Group[5]);
                SetText(rec.AbonentPrep, QStringView(rec.Abonent));
                const TServiceKind &kind = services.Get(
                    [&](const TServiceKind &k) {
                        return k.Service.isNull() == service.isNull() &&
                               k.Service.size() == service.size() &&
                               SameChars(reinterpret_cast<const char16_t *>(k.Service.constData()),
                                         service.utf16(), service.size());
                    },
                    [&] {
                        TServiceKind k;
                        k.Service = service.toString();
                        const QString lower = LowerText(k.Service);
                        k.Direction = ServiceToDirection(lower);
                        k.ServicePrep = ServiceToServicePrep(lower);
                        return k;
                    });
                if (!kind.Direction.isNull())
                    SetText(rec.Direction, kind.Direction);
                else
                    SetText(rec.Direction, amount > Rtl::Currency() ? CC::DIR_OUT : CC::DIR_IN);
                SetText(rec.Service, kind.Service);
                SetText(rec.ServicePrep, kind.ServicePrep);
                rec.Duration = ParseSeconds(row.Group[6]);
                rec.Cost = Common::FloatToMoney(cost);
                SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
                LoadCallBack(&rec, Percent() + 1);
            } else if (may.C && Row(TRowLayout::C, layoutC)) {
                // A one-digit hour gets its leading zero.
                QStringView time = row.Group[4];
                char16_t padded[8] = {u'0'};
                if (time.size() == 7) {
                    std::copy(time.utf16(), time.utf16() + 7, padded + 1);
                    time = QStringView(padded, 8);
                }
                const QStringView other = row.Group[2], kind = row.Group[1];
                // The service is let go first, so that its kept text has the room to itself.
                rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                             &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::ServicePrep,
                             &TCallRec::local_MG_roum>();
                SetText(rec.PhoneNum, phone);
                SetCallDateTime(rec.CallDateTime, row.Group[3], time);
                SetText(rec.Abonent, other);
                // The last 10 characters, as Common::Last10.
                SetText(rec.AbonentPrep, other.right(10));
                SetText(rec.Direction, CC::DIR_IN);
                // "<kind> [<other>]", written into the kept text's room.
                const qsizetype size = kind.size() + other.size() + 3;
                if (!internet.isDetached() || internet.capacity() < size)
                    internet = QString(size, Qt::Uninitialized);
                else
                    internet.resize(size);
                char16_t *to = reinterpret_cast<char16_t *>(internet.data());
                to = std::copy(kind.utf16(), kind.utf16() + kind.size(), to);
                *to++ = u' ';
                *to++ = u'[';
                to = std::copy(other.utf16(), other.utf16() + other.size(), to);
                *to = u']';
                rec.Service = internet;
                SetText(rec.ServicePrep, CC::SP_INTERNET);
                rec.Duration = PlainFields::WholeSeconds(row.Group[5], DurationGuid);
                rec.Cost = PlainFields::Cost(row.Group[6]);
                SetText(rec.local_MG_roum, CC::ZONE_LOCAL);
                LoadCallBack(&rec, Percent() + 1);
            }
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Rostelecom::HTML
