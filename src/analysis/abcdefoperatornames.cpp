/*
 * Makes one pass over the operator list and rewrites each entry in place by exact match of its
 * name. It is meant for names fresh from the plan: "МТС" set here matches no branch, so a second
 * pass would give that operator the common icon.
 */
#include "analysis/abcdefoperatornames.h"

namespace Korimo::Classes::AbcDefDecoder {

void AdjustOperatorNames(TOperators &Operators) {
    for (TOperator &oper : Operators) {
        const QString &name = oper.OperName;
        // the legal names of older plan editions and the brand names of the embedded plan
        if (name == QLatin1String("MTS") || name == QStringLiteral("Мобильные ТелеСистемы") ||
            name == QStringLiteral("МобильныеТелеСистемы")) {
            oper.OperName = QStringLiteral("МТС");
            oper.Icon = QStringLiteral("oper_mts");
        } else if (name == QStringLiteral("Билайн") ||
                   name == QStringLiteral("Вымпел-Коммуникации")) {
            oper.OperName = QStringLiteral("БиЛайн");
            oper.Icon = QStringLiteral("oper_bee");
        } else if (name == QStringLiteral("МегаФон")) {
            // The name is already in its display spelling, so only the icon is set.
            oper.Icon = QStringLiteral("oper_mgf");
        } else if (name == QStringLiteral("Кемеровская Мобильная Связь") ||
                   name == QStringLiteral("Вотек Мобайл")) {
            // The old name stays in front: "Вотек Мобайл" becomes "Вотек Мобайл (TELE2)".
            oper.OperName = name + QStringLiteral(" (TELE2)");
            oper.Icon = QStringLiteral("oper_tele2");
        } else if (name == QLatin1String("Tele2") || name == QStringLiteral("Т2 Мобайл")) {
            oper.Icon = QStringLiteral("oper_tele2");
        } else {
            oper.Icon = QStringLiteral("oper_common");
        }
    }
}

} // namespace Korimo::Classes::AbcDefDecoder
