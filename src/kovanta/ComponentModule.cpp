#include "kovanta/ComponentModule.h"

#include "kovanta/parameters/Reader.h"
#include "utility/ThisThread.h"

#include <variant>

namespace gantrel::kovanta {

ComponentModule::ComponentModule(Key key, DeviceRole role, Property<ModuleState> &connectivityStateProperty,
                                 Property<HeartBeat> &heartBeatProperty,
                                 Property<parameters::Parameters> &parametersProperty, Catalogue catalogue)
    : KovantaModule(key, role, connectivityStateProperty, heartBeatProperty, parametersProperty), m_catalogue(catalogue)
{
}

bool ComponentModule::readProductionData()
{
    parameters::Reader reader;
    reader.add(m_catalogue.serial);
    parameters::Parameters read(reader);
    if (!readParameters(read))
        return false;
    // The subscription below takes it too; this covers a read that completes before the first
    // state change made it.
    takeSerialNumber(read);
    return true;
}

void ComponentModule::takeSerialNumber(const parameters::Parameters &read)
{
    const parameters::Value value = read.getReadValue(m_catalogue.serial);
    if (const auto *text = std::get_if<QString>(&value))
        setSerialNumber(*text);
}

void ComponentModule::handleStateChange(ModuleState oldState, ModuleState newState)
{
    KovantaModule::handleStateChange(oldState, newState);
    if (newState != ModuleState::APP_CONNECTED)
        return;
    // Subscribed here rather than at construction, so that a module that is only made starts
    // no thread; no read completes before the first entry into APP_CONNECTED, and that entry
    // clears the serial number anyway.
    if (!m_takingSerialNumbers.exchange(true))
        registerSubscriber<parameters::Parameters>(
            this, getParametersProperty(), [this](const parameters::Parameters &read) { takeSerialNumber(read); });
    runTask([this] { runProductionDataTask(); });
}

void ComponentModule::runProductionDataTask()
{
    if (readProductionData() || utility::ThisThread::isInterrupted())
        return;
    const bool slept = m_productionData.sleep ? m_productionData.sleep(m_productionData.retryPause)
                                              : utility::ThisThread::sleepFor(m_productionData.retryPause);
    if (!slept || utility::ThisThread::isInterrupted())
        return;
    readProductionData();
}

void ComponentModule::restart(bool toBootloader)
{
    if (runsBootloader()) {
        if (!toBootloader)
            restartBootloader();
        return;
    }
    executeParameter(toBootloader ? m_catalogue.go2Bl : m_catalogue.reset, parameters::Value{}, false, 0);
}

} // namespace gantrel::kovanta
