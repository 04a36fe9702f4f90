#pragma once
// A Kovanta module of any role for tests of the module core: keys of its own per role (the three
// core rows and a FRAME key on the role's status message, whose raw bytes it publishes), and a
// record of its state-change hooks and restarts.
#include "kovanta/KovantaModule.h"

#include <QByteArray>

#include <mutex>
#include <utility>
#include <vector>

namespace gantrel::test::kovanta {

class TestKovantaModule : public gantrel::kovanta::KovantaModule
{
public:
    struct Keys
    {
        gantrel::kovanta::Property<gantrel::kovanta::ModuleState> state;
        gantrel::kovanta::Property<gantrel::kovanta::HeartBeat> heartBeat;
        gantrel::kovanta::Property<gantrel::kovanta::parameters::Parameters> parameters;
        gantrel::kovanta::Property<QByteArray> frame;
    };
    // The role's keys, made once per process.
    static Keys &keys(gantrel::kovanta::DeviceRole role);
    // The role's status message.
    static Messages statusMessage(gantrel::kovanta::DeviceRole role);

    TestKovantaModule(Key key, gantrel::kovanta::DeviceRole role);

    gantrel::kovanta::Property<QByteArray> &frameKey() const { return keys(getDeviceRole()).frame; }

    void restart(bool toBootloader) override;
    std::vector<bool> restarts() const;
    std::vector<std::pair<gantrel::kovanta::ModuleState, gantrel::kovanta::ModuleState>> stateChanges() const;

    using gantrel::kovanta::KovantaModule::setSerialNumber;

protected:
    void handleEDCANMessage(const gantrel::kovanta::ProcessedMessage &message) override;
    void handleStateChange(gantrel::kovanta::ModuleState oldState, gantrel::kovanta::ModuleState newState) override;

private:
    mutable std::mutex m_mutex;
    std::vector<bool> m_restarts;
    std::vector<std::pair<gantrel::kovanta::ModuleState, gantrel::kovanta::ModuleState>> m_changes;
};

} // namespace gantrel::test::kovanta
