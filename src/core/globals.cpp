#include "core/globals.h"

#include "core/commonmethods.h"

#include <QCoreApplication>

namespace Korimo {

QString WorkDir;
int CompareDigits = 10;
int RoundCost = 4;
int CorrectCostCode = -1;
Rtl::Currency CorrectCostFactor = Rtl::Currency(1);
Platform::TMemIniFile *IniFile = nullptr;

} // namespace Korimo

namespace {

// Runs when the application object is created, before any window exists.
void InitProgramWide() {
    Korimo::Classes::Common::CommonMethods::InitCommandLine(QCoreApplication::arguments().mid(1),
                                                            QCoreApplication::applicationDirPath());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InitProgramWide)
