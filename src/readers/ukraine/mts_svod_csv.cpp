/*
 * Passes the shared corporate bill reader a variant with ReadsCharges off, so just the contracts'
 * totals are read; the prefix and GUID differ too.
 */
#include "readers/ukraine/mts_svod_csv.h"

namespace Korimo::Loaders::Ukraine::MTS_SVOD_CSV {

namespace {

MtsCommon::TVariant Variant() {
    MtsCommon::TVariant v;
    v.Name = QStringLiteral("МТС: Украина (корп.) свод");
    v.ContractPrefix = QStringLiteral("№ ");
    v.ReadsCharges = false;
    v.GuidNoDetailConnection = QStringLiteral("{818490B9-CA43-441D-94A5-C3DB4D64F813}");
    return v;
}

} // namespace

TLoader::TLoader() : TMtsCorporateLoader(Variant()) {}

} // namespace Korimo::Loaders::Ukraine::MTS_SVOD_CSV
