/*
 * Passes the shared corporate bill reader one filled variant, with charges and calls switched on,
 * so that reading the bill stays in the base class.
 */
#include "readers/ukraine/mts_csv.h"

namespace Korimo::Loaders::Ukraine::MTS_CSV {

namespace {

MtsCommon::TVariant Variant() {
    MtsCommon::TVariant v;
    v.Name = QStringLiteral("МТС: Украина (корп.)");
    v.ContractPrefix = QStringLiteral("К:");
    v.ReadsCharges = true;
    v.GuidNoDetailConnection = QStringLiteral("{3C0EE88E-EE46-47B1-B9CC-7A4D87AE04A3}");
    return v;
}

} // namespace

TLoader::TLoader() : TMtsCorporateLoader(Variant()) {}

} // namespace Korimo::Loaders::Ukraine::MTS_CSV
