// Entry point of the BASIC edition.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("VELKO Gantrel v2.29"));
    window.showMaximized();
    return app.exec();
}
