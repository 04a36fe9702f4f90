#pragma once
// The BASIC edition's start-up: fixes edition and role, makes the edition's main controller and
// runs the application until the main window closes. The program's main() is a call of run();
// a test-support program runs the same start-up with a controller of its own.

#include "core/ServiceGantrelApp.h"
#include "core/auth/AuthRoles.h"

#include <functional>
#include <memory>

namespace gantrel::basic {

class BasicMainController;

class BasicEdition
{
public:
    struct Options
    {
        core::auth::AuthRoles role = core::auth::AuthRoles::BASIC;
        // Makes the main controller once the edition is set up; empty: the process-wide
        // BasicMainController.
        std::function<std::shared_ptr<BasicMainController>()> mainController;
        core::ServiceGantrelApp::StartOptions start;
    };

    // Needs a QApplication; returns the exit status.
    static int run(const Options& options);
};

} // namespace gantrel::basic
