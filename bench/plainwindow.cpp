// The peer of the start-up benchmark: a plain Qt window program that shows a
// main window and quits, as the programmer software does when timed.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setCentralWidget(new QLabel("plain window"));
    w.resize(800, 600);
    w.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
