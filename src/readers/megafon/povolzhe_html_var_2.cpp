#include "readers/megafon/povolzhe_html_var_2.h"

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

#include <QStringMatcher>
#include <QVarLengthArray>

#include <deque>

namespace Korimo::Loaders::Megafon::Povolzhe_HTML_var_2 {

using Korimo::Classes::Common::CommonMethods;
using Korimo::Classes::Exceptions::TxException;
namespace CC = Korimo::CommonConst;
namespace FR = FieldRoutines;

namespace {

const QString PhoneWord =
    QStringLiteral("&#1058;&#1077;&#1083;&#1077;&#1092;&#1086;&#1085;"); // Телефон

QString ServiceToDirection(const QString &Text) {
    return Text == QLatin1String("1") || Text == QLatin1String("8") || Text == QLatin1String("51")
               ? CC::DIR_OUT
               : CC::DIR_IN;
}

// An empty type a call, "S" a message; the region texts of that cell are calls too.
QString ServiceToServicePrep(const QString &Type) {
    if (Type == QLatin1String("S"))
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
// first Close that begins at least one character later; the null string without them.
QString StringParam(QStringView src, QStringView open, QStringView close) {
    const qsizetype b = FindText(src, open);
    if (b < 0)
        return QString();
    const qsizetype start = b + open.size();
    const qsizetype end = FindText(src, close, start + 1);
    if (end < 0)
        return QString();
    return CommonMethods::Trim(src.sliced(start, end - start).toString());
}

// The lines of the file with a look-ahead for the rows spread over several of them.
class TLineQueue {
public:
    explicit TLineQueue(TTextLines &text) : FText(text) {}
    // Line `ahead` lines after the current one (0: the next line to take); false past the end.
    bool Peek(std::size_t ahead, QString &line) {
        while (FAhead.size() <= ahead) {
            QByteArrayView raw;
            if (!FText.Next(raw))
                return false;
            FAhead.push_back(FText.Decode(raw));
        }
        line = FAhead[ahead];
        return true;
    }
    bool Take(QString &line) {
        if (!Peek(0, line))
            return false;
        FAhead.pop_front();
        return true;
    }

private:
    TTextLines &FText;
    std::deque<QString> FAhead;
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
        const QStringMatcher phoneNeeds(PhoneWord);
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
            if (phoneNeeds.indexIn(line) >= 0)
                phone = CommonMethods::GetStringParam(line, PhoneWord, QStringLiteral("</td>"));
            if (!IsRowStart(line))
                continue;
            rec.Clear();
            // The row's lines up to its end, or up to the next row's start when its end is
            // missing; they stay to be read as lines of their own.
            row.resize(0);
            row.append(line);
            QString next;
            for (std::size_t k = 0; lines.Peek(k, next) && !IsRowEnd(next) && !IsRowStart(next);
                 ++k)
                row.append(next);
            SplitCells(row, cells);
            if (cells.size() != 9)
                throw TxException(
                    QStringLiteral("Неправильный формат: Строка вызова должна содержать 9 полей!"),
                    {QStringLiteral("{8F4B2D61-C3A7-4E95-B018-6D2E9A5C7F34}")});
            const auto cell = [&cells](int k) { return StringParam(cells[k], u">", u"<"); };
            const QString when = StringParam(cells[0], u"<nobr>", u"</nobr>");
            const QString party = CommonMethods::Decode_WideHtml(cell(1));
            const QString type = cell(2);
            const QString direction = cell(3);
            QString quantity = cell(4);
            if (quantity.isEmpty())
                quantity = QStringLiteral("0");
            QString cost = cell(8);
            if (cost.isEmpty())
                cost = QStringLiteral("0.00");
            phone = phone.left(10);
            rec.PhoneNum = phone;
            rec.CallDateTime =
                RowScan::ParseCallDateTimeLong(when, "{2C7E9A14-5B3F-4D80-A6E2-9F1D4B8C3A75}",
                                               "{D5A38F07-1E6C-4B29-8D74-3A9C2F6E1B58}");
            rec.Abonent = party;
            rec.AbonentPrep = party;
            rec.Direction = ServiceToDirection(direction);
            rec.Service = type;
            rec.ServicePrep = ServiceToServicePrep(type);
            rec.Cost = Rtl::StrToCurr(cost);
            rec.local_MG_roum =
                zones
                    .Get(
                        [&](const KeptZone &z) {
                            return z.type == type && z.direction == direction;
                        },
                        [&] {
                            return KeptZone{type, direction, ServiceToZone(type, direction)};
                        })
                    .zone;
            if (quantity.contains(QLatin1Char('.')))
                rec.ServicePrep = CC::SP_INTERNET;
            if (rec.ServicePrep == CC::SP_INTERNET)
                rec.Duration = FR::ScaledDuration(Rtl::StrToCurr(quantity), 1048576, quantity);
            else
                rec.Duration = FR::IntegerDuration(quantity);
            LoadCallBack(&rec, LinePercent(i, count));
        }
    } catch (const std::exception &e) {
        ShowLoadError(FileName, int(i + 1), e);
    }
}

} // namespace Korimo::Loaders::Megafon::Povolzhe_HTML_var_2
