/*
 * Supplies TSheetLoader with the column layout of a six-column call workbook; the reading itself
 * is done there.
 */
#include "readers/beeline/xls_var_3.h"

namespace Korimo::Loaders::BeeLine::XLS_var_3 {

using RowRules::TSheetLayout;

namespace {

TSheetLayout Layout() {
    TSheetLayout l;
    l.Name = QStringLiteral("БиЛайн: Excel (вариант 3)");
    l.Duration = 4;
    // OtherElse stays 0, so column 3 is the sole source of the other party.
    l.Other = 3;
    // ServiceTail stays 0 as well: column 5 alone is the service text, and it also decides the
    // zone.
    l.Service = 5;
    l.Cost = 6;
    // No volume column: internet rows take the duration of column 4 too.
    l.Zone = 5;
    l.DateTimeSites = {QStringLiteral("Направильный формат даты/времени звонка: %s"),
                       QStringLiteral("{21F12AB8-13D9-4CFE-9F55-0B26092CF188}"),
                       QStringLiteral("{0D0C18D3-953B-4E74-9FB5-C9583162C7DF}")};
    l.DurationSites = {QStringLiteral("{EDECB963-E577-477A-AD27-8407720927A5}"),
                       QStringLiteral("{BB9C81C7-CB86-4D40-8AEB-55C0D281DA4B}")};
    return l;
}

} // namespace

TLoader::TLoader() : TSheetLoader(Layout()) {}

} // namespace Korimo::Loaders::BeeLine::XLS_var_3
