/*
 * Describes the nine-column call workbook as a column layout and leaves all reading to
 * TSheetLoader.
 */
#include "readers/beeline/xls_var_2.h"

namespace Korimo::Loaders::BeeLine::XLS_var_2 {

using RowRules::TSheetLayout;

namespace {

TSheetLayout Layout() {
    TSheetLayout l;
    l.Name = QStringLiteral("БиЛайн: Excel (вариант 2)");
    l.Duration = 3;
    // Column 4 holds the other party, with column 7 as its second source.
    l.Other = 4;
    l.OtherElse = 7;
    l.Service = 6;
    // The service text is made of column 6, a blank and column 5; the zone is read from column 6
    // alone.
    l.ServiceTail = 5;
    l.Cost = 8;
    l.Volume = 9;
    l.Zone = 6;
    l.DateTimeSites = {QStringLiteral("Направильный формат даты/времени звонка: %s"),
                       QStringLiteral("{FCCE786E-CDA6-4D20-97B1-360A068A5D0B}"),
                       QStringLiteral("{B875DF8B-69AF-45E9-A312-A48DECBE8763}")};
    l.DurationSites = {QStringLiteral("{FBD602E9-9DE8-4ACB-A31A-F5F1E81821F5}"),
                       QStringLiteral("{2C077024-36A5-47B7-8B71-4B2E267D73F0}")};
    return l;
}

} // namespace

TLoader::TLoader() : TSheetLoader(Layout()) {}

} // namespace Korimo::Loaders::BeeLine::XLS_var_2
