// The summary build both summary benchmarks time: every phone's summary and the total over a
// folder written by "bench_summary_build generate".
#pragma once

#include "analysis/phonesvodcollection.h"
#include "analysis/svodbuild.h"
#include "analysis/svodreestr.h"
#include "benchkit.h"
#include "platform/db/query.h"
#include "storage/datbaseconnections.h"
#include "storage/tbase.h"

#include <QElapsedTimer>
#include <QString>

namespace BenchKit {

// The detail's name in the generated folder.
inline const QString SummaryDetailName = QStringLiteral("bench");

// The wall and CPU seconds of one timed piece.
struct TTimed {
    double Seconds = 0;
    double Cpu = 0;
};

// One build of every phone's summary and the total into Svods, timed.
__attribute__((noinline)) inline TTimed
RunSummaryBuild(Korimo::DataModules::DatBaseConnections::TfrmDM &dm, Korimo::Classes::TBase &tbase,
                Korimo::Classes::CalcPhoneSvod::TPhoneSvodCollection &svods) {
    using namespace Korimo::Classes::CalcPhoneSvod;
    QElapsedTimer timer;
    timer.start();
    const double cpu = CpuSeconds();
    {
        // The registry as the report reads it: once, into its table.
        Platform::TADOQuery reestr(dm.ADOConnectionReestr);
        const auto table = TSvodReestr::Read(dm.ADOConnectionReestr, 10);
        if (!table)
            OpenSvodReestr(reestr, 10);
        auto detail = OpenSvodRows(dm.ADOConnectionDetail, tbase, QStringLiteral("20260501"),
                                   QStringLiteral("20260531"));
        TSvodBuildParams params;
        params.NDS_FACTOR = Rtl::Currency::FromRaw(11800);
        params.Reestr = table.get();
        BuildPhoneSvods(svods, reestr, *detail, params);
    }
    return {double(timer.nsecsElapsed()) / 1e9, CpuSeconds() - cpu};
}

} // namespace BenchKit
