#pragma once

// A small registry and detail, in a temporary base folder or on the test server, and the
// numbering-plan decoder of the run, for the summary tests; every summary test runs on both
// backends and expects the same summaries from the same data.

#include "analysis/abcdefdecoder.h"
#include "analysis/phonesvod.h"
#include "analysis/phonesvodcollection.h"
#include "platform/db/query.h"
#include "storage/datbaseconnections.h"
#include "storage/tbase.h"
#include "testkit/backends.h"
#include "testkit/detailkit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace SvodTest {

using TRow = TestKit::TDetailCall;

// Employee A (limit type "F", 100), employee B (type "N"), a partner and a known number.
extern const char *const PhoneA;
extern const char *const PhoneB;

class SvodFixture : public TestKit::TBackendTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The detail "Тест" with rows, chosen in Base.
    void MakeDetail(const std::vector<TRow> &rows);
    // The fixture's thirty rows.
    void MakeStandardDetail();
    // Opens the registry and the detail stream (the direct one, or a query) and builds every
    // phone's summary and the total into Svods.
    void Build(Korimo::Classes::CalcPhoneSvod::TPhoneSvodCollection &svods,
               Rtl::Currency nds = Rtl::Currency(1), bool useTotalPlata = false,
               const QStringList &servTypes = {},
               const Korimo::Classes::CalcPhoneSvod::TSvodSettings &settings = {},
               bool throughQuery = false);

    QString BaseDir;
    Korimo::DataModules::DatBaseConnections::TfrmDM DM;
    Korimo::Classes::TBase Base{&DM};
    std::unique_ptr<Korimo::Classes::AbcDefDecoder::TAbcDefDecoder> Decoder;
};

Rtl::Currency Money(const char *text);

} // namespace SvodTest
