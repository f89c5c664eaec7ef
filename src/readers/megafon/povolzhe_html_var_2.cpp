#include "readers/megafon/povolzhe_html_var_2.h"

#include "core/callrec.h"
#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "core/txexception.h"
#include "import/charscan.h"
#include "import/lowertext.h"
#include "import/separators.h"
#include "import/textlines.h"
#include "platform/rtl/sysutils.h"
#include "readers/megafon/fieldroutines.h"
#include "readers/megafon/rowscan.h"
#include "readers/plainfields.h"

#include <QVarLengthArray>

#include <algorithm>
#include <vector>

namespace Korimo::Loaders::Megafon::Povolzhe_HTML_var_2 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
using Korimo::Types::SetText;
using Korimo::Types::TCallRec;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;

namespace {

const QString PhoneWord =
    QStringLiteral("&#1058;&#1077;&#1083;&#1077;&#1092;&#1086;&#1085;"); // Телефон

QString ServiceToDirection(QStringView Text) {
    return Text == u"1" || Text == u"8" || Text == u"51" ? CC::DIR_OUT : CC::DIR_IN;
}

// An empty type a call, "S" a message; the region texts of that cell are calls too.
QString ServiceToServicePrep(QStringView Type) {
    if (Type == u"S")
        return CC::SP_SMS;
    return CC::SP_CALL;
}

QString ServiceToZone(const QString &Type, const QString &Direction) {
    const QString t = LowerText(Type);
    const QString d = LowerText(Direction);
    QString zone = CC::ZONE_LOCAL;
    if (d.contains(QStringLiteral("междугор")) || d.contains(QStringLiteral("междунар")))
        zone = CC::ZONE_MG;
    else if (d.contains(QStringLiteral("роуминг")) || d.contains(QStringLiteral("роум.")))
        zone = CC::ZONE_ROUM;
    // A call in another region.
    if (zone == CC::ZONE_LOCAL && !t.isEmpty() && t != QStringLiteral("мо") &&
        t != QStringLiteral("моск./моск.обл"))
        zone = CC::ZONE_ROUM;
    return zone;
}

bool IsRowStart(const QString &line) {
    return line.startsWith(
               QLatin1String("<TD colspan=\"2\" class=\"text_left\" valign=\"top\"><nobr>")) ||
           line.startsWith(
               QLatin1String("<td width=\"105px\" valign=\"top\" align=\"left\"><nobr>"));
}

bool IsRowEnd(const QString &line) {
    // "</tr>" in any letter case at the first character.
    static const QString end = QStringLiteral("</tr>");
    return line.size() >= 5 && QStringView(line).first(5).compare(end, Qt::CaseInsensitive) == 0;
}

// The row cut after each "/td>" that "<td" follows, as replacing "/td><td" by "/td>\n<td"
// and splitting at the line breaks cuts it (a row of lines holds no line break).
using TCells = QVarLengthArray<QStringView, 12>;

void SplitCells(QStringView row, TCells &cells) {
    cells.clear();
    qsizetype from = 0;
    for (qsizetype at = FindText(row, u"/td><td"); at >= 0;
         at = FindText(row, u"/td><td", at + 7)) {
        cells.append(row.sliced(from, at + 4 - from));
        from = at + 4;
    }
    cells.append(row.sliced(from));
}

// CommonMethods::GetStringParam of a view: the trimmed text after the first Open up to the
// first Close that begins at least one character later, as a view of src; a null view
// without them.
QStringView StringParam(QStringView src, QStringView open, QStringView close) {
    const qsizetype b = FindText(src, open);
    if (b < 0)
        return QStringView();
    const qsizetype start = b + open.size();
    const qsizetype end = FindText(src, close, start + 1);
    if (end < 0)
        return QStringView();
    qsizetype from = start, to = end;
    while (from < to && src[from].unicode() <= 0x20)
        ++from;
    while (to > from && src[to - 1].unicode() <= 0x20)
        --to;
    return src.sliced(from, to - from);
}

// The lines of the file with a look-ahead for the rows spread over several of them: a ring
// of decoded lines, each keeping its room from line to line.
class TLineQueue {
public:
    explicit TLineQueue(TTextLines &text) : FText(text) {}
    // Line `ahead` lines after the current one (0: the next line to take), valid until the
    // next call; null past the end.
    const QString *Peek(std::size_t ahead) {
        while (FCount <= ahead) {
            QByteArrayView raw;
            if (!FText.Next(raw))
                return nullptr;
            if (FCount == FRing.size()) {
                std::rotate(FRing.begin(), FRing.begin() + std::ptrdiff_t(FHead), FRing.end());
                FHead = 0;
                FRing.resize(std::max<std::size_t>(8, 2 * FRing.size()));
            }
            FText.Decode(raw, FRing[(FHead + FCount) % FRing.size()]);
            ++FCount;
        }
        return &FRing[(FHead + ahead) % FRing.size()];
    }
    // The next line into line, whose room goes back to the ring.
    bool Take(QString &line) {
        if (!Peek(0))
            return false;
        line.swap(FRing[FHead]);
        FHead = (FHead + 1) % FRing.size();
        --FCount;
        return true;
    }

private:
    TTextLines &FText;
    std::vector<QString> FRing;
    std::size_t FHead = 0, FCount = 0;
};

} // namespace

TLoader::TLoader() {
    SetLoaderInfo(QStringLiteral("Мегафон: Поволжье (вариант 2)"), QStringLiteral("04.07.2014"),
                  QString(), QStringLiteral("*.html"),
                  QStringLiteral("*.HTM;*.HTML|*.HTM;*.HTML|*.*|*.*"));
}

void TLoader::LoadDetail(const QString &FileName) {
    SetSeparators('.', ':', '.');
    qsizetype i = 0;
    try {
        TTextLines text;
        text.LoadFromFile(FileName, false);
        const qsizetype count = text.Count();
        TLineQueue lines(text);

        QString phone;
        Korimo::Types::TCallRec &rec = CallRec();
        QString line, row;
        TCells cells;
        // The zones of the few (type, direction) pairs rows repeat.
        struct KeptZone {
            QString type, direction, zone;
        };
        PlainFields::TMemo<KeptZone> zones;
        for (i = 0; i < count; ++i) {
            if (!IsProcessing())
                break;
            if (!lines.Take(line))
                break;
            if (FindText(line, PhoneWord) >= 0)
                phone = CommonMethods::GetStringParam(line, PhoneWord, QStringLiteral("</td>"));
            if (!IsRowStart(line))
                continue;
            // The texts set for every call keep their room from call to call.
            rec.ClearBut<&TCallRec::PhoneNum, &TCallRec::CallDateTime, &TCallRec::Abonent,
                         &TCallRec::AbonentPrep, &TCallRec::Direction, &TCallRec::Service,
                         &TCallRec::ServicePrep, &TCallRec::local_MG_roum>();
            // The row's lines up to its end, or up to the next row's start when its end is
            // missing; they stay to be read as lines of their own.
            row.resize(0);
            row.append(line);
            for (std::size_t k = 0;; ++k) {
                const QString *next = lines.Peek(k);
                if (!next || IsRowEnd(*next) || IsRowStart(*next))
                    break;
                row.append(*next);
            }
            SplitCells(row, cells);
            if (cells.size() != 9)
                throw TxException(
                    QStringLiteral("Неправильный формат: Строка вызова должна содержать 9 полей!"),
                    {QStringLiteral("{8F4B2D61-C3A7-4E95-B018-6D2E9A5C7F34}")});
            const auto cell = [&cells](int k) { return StringParam(cells[k], u">", u"<"); };
            const QStringView when = StringParam(cells[0], u"<nobr>", u"</nobr>");
            const QStringView party = cell(1);
            const QStringView type = cell(2);
            const QStringView direction = cell(3);
            QStringView quantity = cell(4);
            if (quantity.isEmpty())
                quantity = u"0";
            QStringView cost = cell(8);
            if (cost.isEmpty())
                cost = u"0.00";
            phone = phone.left(10);
            SetText(rec.PhoneNum, phone);
            RowScan::ParseCallDateTimeLong(when, rec.CallDateTime,
                                           "{2C7E9A14-5B3F-4D80-A6E2-9F1D4B8C3A75}",
                                           "{D5A38F07-1E6C-4B29-8D74-3A9C2F6E1B58}");
            if (party.isEmpty()) // the decoding's own empty text
                rec.Abonent = CommonMethods::Decode_WideHtml(party.toString());
            else
                CommonMethods::Decode_WideHtml(party, rec.Abonent);
            SetText(rec.AbonentPrep, QStringView(rec.Abonent));
            SetText(rec.Direction, ServiceToDirection(direction));
            SetText(rec.Service, type);
            SetText(rec.ServicePrep, ServiceToServicePrep(type));
            rec.Cost = Rtl::StrToCurr(cost.toString());
            SetText(rec.local_MG_roum,
                    zones
                        .Get(
                            [&](const KeptZone &z) {
                                return z.type == type && z.direction == direction;
                            },
                            [&] {
                                const QString t = type.toString(), d = direction.toString();
                                return KeptZone{t, d, ServiceToZone(t, d)};
                            })
                        .zone);
            if (FindChar(quantity, u'.') >= 0)
                SetText(rec.ServicePrep, CC::SP_INTERNET);
            if (rec.ServicePrep == CC::SP_INTERNET) {
                const QString q = quantity.toString();
                rec.Duration = FR::ScaledDuration(Rtl::StrToCurr(q), 1048576, q);
            } else
                rec.Duration = FR::IntegerDuration(quantity);
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Povolzhe_HTML_var_2
