#include "core/txapplication.h"

#include <QMainWindow>

int main(int argc, char *argv[]) {
    Korimo::TxApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tarvexa"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
