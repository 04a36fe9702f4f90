#include "basic/BasicEdition.h"

#include "basic/BasicFamilies.h"
#include "basic/BasicMainController.h"
#include "core/ServiceGantrelApp.h"

#include <QApplication>

namespace gantrel::basic {

int BasicEdition::run(const Options& options)
{
    using core::ServiceGantrelApp;
    // Hardware rendering is Qt's default on Linux; the renderer order asked for elsewhere
    // (Direct3D, OpenGL ES 2, software) has no switch here.
    QApplication::setApplicationName(QStringLiteral("Gantrel"));
    QApplication::setOrganizationName(QStringLiteral("VELKO"));

    ServiceGantrelApp::prefetchAssets(); // while the families, the controller and the settings load
    BasicFamilies::install();
    ServiceGantrelApp::setup(core::GantrelVariant::BASIC, options.role);
    std::shared_ptr<BasicMainController> mainController = options.mainController ? options.mainController()
                                                                                 : BasicMainController::getInstance();

    const int status = ServiceGantrelApp::start(std::move(mainController), options.start);
    BasicMainController::release();
    return status;
}

} // namespace gantrel::basic
