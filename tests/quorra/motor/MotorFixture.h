#pragma once
// A motor module under test on a simulated bike with a simulated motor (production data in its
// table, test keys installed for the authenticated requests and test frames), plus collectors
// for what the motor publishes under its keys.
#include "support/quorra/ModuleOnBike.h"
#include "support/quorra/SimulatedMotor.h"

#include "quorra/VersionUtil.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorProperty.h"

#include <memory>

namespace gantrel::test::quorra {

// What the motor publishes under one key, in order.
template <typename T>
using Collected = Published<T>;

inline std::uint32_t motorVersion(const char *text)
{
    return static_cast<std::uint32_t>(gantrel::quorra::VersionUtil::constructVersion(
        gantrel::quorra::ModuleType::MOTOR_G4, QString::fromLatin1(text)));
}

class MotorFixture : public ModuleOnBike<gantrel::quorra::motor::Motor, SimulatedMotor>
{
protected:
    using Motor = gantrel::quorra::motor::Motor;
    using MotorProperty = gantrel::quorra::motor::MotorProperty;

    // A bike with a simulated motor and the motor module bound to it. With `production` the
    // simulated motor holds production data; the module is left once it is connected.
    void build(SimulatedMotor::Options options = {}, bool production = true)
    {
        ModuleOnBike::build(
            [&](Motor &) {
                if (production)
                    m_sim->setProductionData(QStringLiteral("1234567890123456"));
                beforeBinding();
            },
            options);
    }
    // Drops the motor and the bike. Keys are process-wide: the fixture's subscriptions go first.
    void drop()
    {
        if (m_module)
            m_module->removeAllSubscribers(this);
        m_module.reset();
        m_bike.reset();
    }
    // Subscriptions a test wants before the first state change.
    virtual void beforeBinding() {}

    std::shared_ptr<Motor> &m_motor = m_module;
};

} // namespace gantrel::test::quorra
