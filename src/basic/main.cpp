// Entry point of the BASIC edition.

#include "basic/BasicMainController.h"
#include "core/ServiceGantrelApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    using gantrel::core::ServiceGantrelApp;
    // Hardware rendering is Qt's default on Linux; the renderer order asked for elsewhere
    // (Direct3D, OpenGL ES 2, software) has no switch here.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gantrel"));
    QApplication::setOrganizationName(QStringLiteral("VELKO"));

    ServiceGantrelApp::setup(gantrel::core::GantrelVariant::BASIC, gantrel::core::auth::AuthRoles::BASIC);
    auto mainController = gantrel::basic::BasicMainController::getInstance();

    return ServiceGantrelApp::start(mainController, ServiceGantrelApp::StartOptions{});
}
