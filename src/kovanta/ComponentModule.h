#pragma once
// What the battery, torque sensor, VCU, connector bracket, integration cable and drive unit do
// alike on top of the module core: each time the component comes up in its application, read
// its serial number in the background (one retry after a pause when the read fails); keep the
// serial number of every completed read that holds it; restart the component into its
// application or bootloader by executing its Reset or Go2Bl parameter, or, while it runs its
// bootloader, through the module's bootloader client. A subclass decodes its own frames.
#include "kovanta/KovantaModule.h"
#include "kovanta/parameters/ExecutableParameter.h"
#include "kovanta/parameters/ReadableParameter.h"

#include <atomic>
#include <chrono>
#include <functional>

namespace gantrel::kovanta {

class ComponentModule : public KovantaModule
{
public:
    // Timing of the production-data read started on entering APP_CONNECTED.
    struct ProductionDataOptions
    {
        std::chrono::milliseconds retryPause{1200}; // after a failed first read
        // The pause itself; false when the task was asked to stop. Empty: an interruptible
        // sleep of the task's thread (tests pass one of their own).
        std::function<bool(std::chrono::milliseconds)> sleep;
    };

    // The component's three common parameters from its catalogue.
    struct Catalogue
    {
        const parameters::ReadableParameter &serial;
        const parameters::ExecutableParameter &reset;
        const parameters::ExecutableParameter &go2Bl;
    };

    // Reads the serial number; blocks until answered or given up (run it on a worker). True
    // when the request was answered; the completed read is published on PARAMETERS, from
    // where the module takes the serial number of every read that holds one.
    virtual bool readProductionData();

    // Into the bootloader (toBootloader) or the application. While the component runs its
    // bootloader: into the bootloader does nothing, into the application goes through the
    // bootloader client. Otherwise Go2Bl or Reset is executed without waiting for the answer,
    // which sends nothing unless the module is APP_CONNECTED. Reports nothing: the change
    // shows in the heart-beats.
    void restart(bool toBootloader) override;

    // Tests: set before the module is used.
    void setProductionDataOptions(ProductionDataOptions options) { m_productionData = std::move(options); }

protected:
    ComponentModule(Key key, DeviceRole role, Property<ModuleState> &connectivityStateProperty,
                    Property<HeartBeat> &heartBeatProperty, Property<parameters::Parameters> &parametersProperty,
                    Catalogue catalogue);

    // On APP_CONNECTED starts the production-data task as a module task.
    void handleStateChange(ModuleState oldState, ModuleState newState) override;
    // Whether restart() treats the component as running its bootloader: the last heart-beat's
    // bootloader flag.
    virtual bool runsBootloader() const { return isBootloaderMode(); }
    // Leaves the bootloader for the application: the module's bootloader client.
    virtual void restartBootloader() { getBootloader().restart(); }

private:
    void runProductionDataTask();
    void takeSerialNumber(const parameters::Parameters &parameters);

    const Catalogue m_catalogue;
    ProductionDataOptions m_productionData;
    std::atomic<bool> m_takingSerialNumbers{false}; // the PARAMETERS subscription is made
};

} // namespace gantrel::kovanta
