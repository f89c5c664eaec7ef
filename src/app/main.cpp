#include "forms/txapplication.h"
#include "reports/registration.h"
#include "shell/program.h"

int main(int argc, char *argv[]) {
    Korimo::TxApplication app(argc, argv);
    Korimo::Reports::RegisterReportWindows();
    return Korimo::Program::Run();
}
