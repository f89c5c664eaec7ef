/*
 * Cuts marked text out of bill fields and turns a discount text into one callback per phone number
 * and amount.
 */
#include "readers/mts/common.h"

#include "core/commonconst.h"
#include "core/commonmethods.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/sysutils.h"

#include <QStringList>

namespace Korimo::Loaders::MTS::Common {

using Korimo::Classes::Common::CommonMethods;
namespace CC = Korimo::CommonConst;

QString ExtractText(const QString &Text, const QString &StartMarker, const QString &EndMarker) {
    QString s = Text;
    if (!StartMarker.isEmpty()) {
        // The start goes first, so an end marker standing before it is not taken for the end.
        const qsizetype p = s.indexOf(StartMarker);
        if (p >= 0)
            s.remove(0, p + StartMarker.size());
    }
    if (!EndMarker.isEmpty()) {
        const qsizetype p = s.indexOf(EndMarker);
        if (p >= 0)
            s.truncate(p);
    }
    return CommonMethods::HtmlToStr(s, false).trimmed();
}

void ForEachDiscount(const QString &Discount,
                     const std::function<void(const QString &Phone, Rtl::Currency Amount)> &Apply) {
    QString text = ExtractText(Discount, QString(), QStringLiteral("Скидка"));
    text.replace(QStringLiteral(", "), QStringLiteral("\n"));
    // Gives each amount a line of its own, marked by "$": "A, B -118,00" becomes "A", "B" and
    // "$118,00", and both numbers get that amount.
    text.replace(QStringLiteral("-"), QStringLiteral("\n$"));
    QStringList phones;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (!line.contains(QLatin1Char('$'))) {
            // Trimmed first, so that trailing blanks do not count among the last ten characters.
            phones.append(line.right(10));
            continue;
        }
        QString amount = ExtractText(line, QStringLiteral("$"), QString()).trimmed();
        amount.replace(QLatin1Char(','), QLatin1Char('.'));
        Rtl::FormatSettings().DecimalSeparator = QLatin1Char('.');
        const double v = Rtl::StrToFloatDef(amount, CC::NOT_A_NUMBER);
        if (v != CC::NOT_A_NUMBER) {
            // The tax share, v / NDS_18_DIVIDER, is taken off, and the sign makes the discount
            // negative.
            const Rtl::Currency discount = Rtl::Currency::FromDouble(-(v - v / CC::NDS_18_DIVIDER));
            for (const QString &phone : phones)
                Apply(phone, discount);
        }
        // Cleared even after an unreadable amount, so its numbers do not join the next one.
        phones.clear();
    }
}

} // namespace Korimo::Loaders::MTS::Common
