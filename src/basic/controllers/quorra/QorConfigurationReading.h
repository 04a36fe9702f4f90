#pragma once
// Reads the Quorra configuration page's motor and display values on the pool and shows them in its fields.
#include "quorra/parameters/Reader.h"

namespace gantrel::basic::controllers {

class QorConfigurationDataController;

// Works on the page's view and devices; the page forwards its read calls here.
class QorConfigurationReading
{
public:
    // Starts the read of a module that runs its application; the result reaches the view on
    // the UI thread, unless the page is gone by then.
    static void readMotorConfiguration(QorConfigurationDataController& owner);
    static void readRemoteConfiguration(QorConfigurationDataController& owner);
    // Fill the fields, the toggles and the support profile from a read (UI thread).
    static void updateMotorParameters(QorConfigurationDataController& page, const quorra::parameters::Reader& reader);
    static void updateRemoteParameters(QorConfigurationDataController& page, const quorra::parameters::Reader& reader);
};

} // namespace gantrel::basic::controllers
