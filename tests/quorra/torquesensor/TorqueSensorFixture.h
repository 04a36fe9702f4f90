#pragma once
// A torque-sensor module under test on a simulated bike with a simulated sensor whose unlock
// code is made up per test (handed to the module through a private deployment file), short
// command timings, and collectors for what the module publishes.
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/Published.h"
#include "support/quorra/QuorraModuleFixture.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/SimulatedTorqueSensor.h"

#include "quorra/Challenge.h"
#include "quorra/QuorraKeys.h"
#include "quorra/torquesensor/TSProperty.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace gantrel::test::quorra {

class TorqueSensorFixture : public ::testing::Test
{
protected:
    using TorqueSensor = gantrel::quorra::torquesensor::TorqueSensor;
    using TSProperty = gantrel::quorra::torquesensor::TSProperty;
    using TSParametersMS = gantrel::quorra::torquesensor::TSParametersMS;
    using Item = TSParametersMS::TSParCmdReq;
    using ModuleState = gantrel::quorra::ModuleState;
    using Bytes = std::vector<std::uint8_t>;

    static constexpr gantrel::quorra::QuorraModule::Timings kFast{.batchWaitPerRequestMs = 60,
                                                                  .singleReadTimeoutMs = 150};
    // READ_PARAMETER 400 ms, WRITE_PARAMETER 200 ms, the others 60 ms.
    static constexpr TorqueSensor::CommandTimings kCommandTimings{
        .timeoutScale = 0.2, .lockAnswerTimeoutMs = 60, .lateAnswerGraceMs = 150, .essentialReadDelayMs = 20};

    void SetUp() override
    {
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        ASSERT_TRUE(m_dir.isValid());
        for (auto &b : m_accessCode)
            b = static_cast<std::uint8_t>(QRandomGenerator::global()->bounded(1, 256));
        const QByteArray hex = QByteArray(reinterpret_cast<const char *>(m_accessCode.data()), 4).toHex().toUpper();
        writeDeployment(TorqueSensor::ACCESS_CODE_SECRET.toUtf8() + "=" + hex + "\n");
    }
    void TearDown() override
    {
        if (m_sensor)
            m_sensor->removeAllSubscribers(this);
        m_sensor.reset();
        m_bike.reset();
        utility::Secrets::setFilePathForTesting(utility::Secrets::defaultFilePath());
        gantrel::quorra::Challenge::global().resetForTesting();
        gantrel::quorra::QuorraKeys::resetForTesting();
        utility::OutputConsole::resetForTesting();
    }

    void writeDeployment(const QByteArray &text)
    {
        const QString path = m_dir.filePath(QStringLiteral("deployment.properties"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        utility::Secrets::setFilePathForTesting(path);
    }

    SimulatedTorqueSensor::Options sensorOptions(int typeCode = 6) const
    {
        SimulatedTorqueSensor::Options o;
        o.typeCode = typeCode;
        o.accessCode = m_accessCode;
        return o;
    }

    // Every item of the parameter set with a value of its own (the hardware id is 21A12345).
    static void fillItems(SimulatedTorqueSensor &sensor)
    {
        for (const Item *item : Item::values()) {
            if (item == &Item::NA)
                continue;
            Bytes value(item->valueLength());
            for (std::size_t i = 0; i < value.size(); ++i)
                value[i] = static_cast<std::uint8_t>(item->id() + i);
            sensor.setItem(item->id(), value);
        }
        sensor.setItem(Item::HW_ID_1.id(), {0x41, 0x31, 0x32, 0x33});
        sensor.setItem(Item::HW_ID_2.id(), {0x34, 0x35, 0x32, 0x31});
        sensor.setItem(Item::DTC_INHIBIT.id(), {0x01, 0x00});
    }

    // A bike with one simulated sensor and the module bound to it, left in APP_CONNECTED. With
    // `awaitEssential` the essential read has published its set and the records are cleared.
    void build(int typeCode = 6, bool filled = true, bool awaitEssential = true)
    {
        m_bike = std::make_unique<SimulatedQuorraBike>();
        m_sim = &m_bike->add<SimulatedTorqueSensor>(sensorOptions(typeCode));
        if (filled)
            fillItems(*m_sim);
        m_sensor = gantrel::quorra::QuorraModule::create<TorqueSensor>();
        m_sensor->setTimings(kFast);
        m_sensor->setCommandTimings(kCommandTimings);
        m_sensor->registerSubscriber<TSParametersMS>(this, TSProperty::PARAMETERS_MS(),
                                                     [this](const TSParametersMS &s) { m_sets.add(s); });
        m_sensor->setCANIf(m_bike->toolEnd());
        ASSERT_TRUE(eventually([&] { return m_sensor->isAppConnected(); }));
        m_sensor->waitUntilQuiet();
        if (awaitEssential) {
            ASSERT_TRUE(eventually([&] { return m_sets.size() >= 1; }));
            m_sets.clear();
            m_sim->clearRequests();
            m_console->clear();
        }
    }

    std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
    QTemporaryDir m_dir;
    std::array<std::uint8_t, 4> m_accessCode{};
    std::unique_ptr<SimulatedQuorraBike> m_bike;
    SimulatedTorqueSensor *m_sim = nullptr;
    std::shared_ptr<TorqueSensor> m_sensor;
    Published<TSParametersMS> m_sets;
};

// The module with its frame hook reachable, to feed decoded frames straight in.
class FrameFedTorqueSensor : public gantrel::quorra::torquesensor::TorqueSensor
{
public:
    using TorqueSensor::TorqueSensor;
    using TorqueSensor::handleQorCANMessage;
};

} // namespace gantrel::test::quorra
