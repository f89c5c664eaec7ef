#include "forms/txapplication.h"
#include "reports/registration.h"
#include "shell/program.h"

int main(int argc, char *argv[]) {
    // The web engine, loaded with the first lookup window, shares its OpenGL contexts with the
    // windows; this has to be said before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Korimo::TxApplication app(argc, argv);
    Korimo::Reports::RegisterReportWindows();
    return Korimo::Program::Run();
}
