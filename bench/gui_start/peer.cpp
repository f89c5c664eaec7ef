// The bare window gui_start.cpp measures the program against: Qt Widgets alone, one empty
// QWidget shown, ended as the program ends under TARVEXA_QUIT_WHEN_SHOWN.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1024, 700);
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
