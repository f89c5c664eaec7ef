#include "forms/txapplication.h"
#include "shell/program.h"

int main(int argc, char *argv[]) {
    Korimo::TxApplication app(argc, argv);
    return Korimo::Program::Run();
}
