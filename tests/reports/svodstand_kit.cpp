/*
 * Runs the report's pages over a plain widget: builds go to the composition, which calls back
 * through this host.
 */
#include "svodstand_kit.h"

namespace SvodStandKit {

TStand::TStand(const Korimo::Forms::TWindowContext &Context, THooks Hooks)
    : FContext(Context), FReport(Context.DM, Context.Base, Context.Settings),
      FPages(FReport, *this, *this, std::move(Hooks)) {
    resize(1000, 640);
}

TStand::~TStand() {
    // Runs before the members are destroyed, so the pages still exist while the report is cleared.
    FReport.Clear();
}

void TStand::CreateReport(const QString &DateBegin, const QString &DateEnd,
                          TSvodStringList Departments, TSvodStringList ByPhones,
                          TSvodStringList ByServTypes, bool AddNDS, int BaseCallsCount) {
    FPages.CreateReport(DateBegin, DateEnd, std::move(Departments), std::move(ByPhones),
                        std::move(ByServTypes), AddNDS, BaseCallsCount);
}

void TStand::BeginWork() {
    // Only the outermost call resets the stop; nested work keeps it.
    if (FWorkDepth++ == 0)
        FWorkStopped = false;
}

void TStand::EndWork() {
    --FWorkDepth;
}

} // namespace SvodStandKit
