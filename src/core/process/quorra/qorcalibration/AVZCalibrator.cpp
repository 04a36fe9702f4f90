#include "core/process/quorra/qorcalibration/AVZCalibrator.h"

#include "quorra/torquesensor/TorqueSensor.h"
#include "utility/InterruptedError.h"
#include "utility/OutputConsole.h"
#include "utility/TextForms.h"
#include "utility/ThisThread.h"

#include <cmath>
#include <mutex>
#include <vector>

namespace gantrel::core::helpers::qor_ms_ts_calibration {

using utility::OutputConsole;
using utility::TextForms;

namespace {

QString num(double v)
{
    return TextForms::doubleText(v);
}

const QString kTag = QStringLiteral("AVZCalibrator: ");

// Appends from bus threads; read by the calibrating thread once the subscriptions are gone.
template <typename T>
struct SampleList
{
    std::mutex mutex;
    std::vector<T> values;
    void add(const T& v)
    {
        std::lock_guard lock(mutex);
        values.push_back(v);
    }
    std::vector<T> take()
    {
        std::lock_guard lock(mutex);
        return std::move(values);
    }
};

} // namespace

AVZCalibrator::AVZCalibrator(std::shared_ptr<ZeroOffsetSensor> sensor) : AVZCalibrator(std::move(sensor), Timings{}) {}

AVZCalibrator::AVZCalibrator(std::shared_ptr<ZeroOffsetSensor> sensor, Timings timings)
    : m_sensor(std::move(sensor)), m_timings(timings), m_console(OutputConsole::instance())
{
}

void AVZCalibrator::logError(const QString& text) const
{
    m_console ? m_console->printError(kTag + text) : OutputConsole::error(kTag + text);
}

void AVZCalibrator::logMessage(const QString& text) const
{
    m_console ? m_console->printMessage(kTag + text) : OutputConsole::message(kTag + text);
}

void AVZCalibrator::logWarning(const QString& text) const
{
    m_console ? m_console->printWarning(kTag + text) : OutputConsole::warning(kTag + text);
}

double AVZCalibrator::roundToCurvePrecision(double x)
{
    return std::floor(x * 100000.0 + 0.5) / 100000.0;
}

double AVZCalibrator::nominalCurve(double t)
{
    const double n = 0.000527298 * t * t + (0.028107 * t - 0.94334);
    return static_cast<double>(static_cast<float>(roundToCurvePrecision(n)));
}

double AVZCalibrator::getLinearInterpolation(Pair p, Pair q, double x)
{
    if (p.t == q.t)
        return p.value;
    const double m = (q.value - p.value) / (q.t - p.t);
    return (p.value - m * p.t) + m * x;
}

double AVZCalibrator::interpolateTable(const DTCLog& table, double t)
{
    for (std::size_t i = 0; i + 1 < DTCLog::LutSize; ++i) {
        const double a = tableTemperature(i);
        const double b = tableTemperature(i + 1);
        if (a <= t && t <= b)
            return getLinearInterpolation({a, table.dtcLutValues[i]}, {b, table.dtcLutValues[i + 1]}, t);
    }
    constexpr std::size_t last = DTCLog::LutSize - 1;
    return getLinearInterpolation({tableTemperature(0), table.dtcLutValues[0]},
                                  {tableTemperature(last), table.dtcLutValues[last]}, t);
}

double AVZCalibrator::calculateNewOffset(const DTCLog& table, double averageFilteredTorque, double temperature)
{
    const double x = interpolateTable(table, temperature) + averageFilteredTorque - nominalCurve(temperature);
    return std::floor(x * 10.0 + 0.5) / 10.0;
}

std::array<float, DTCLog::LutSize> AVZCalibrator::btcTable(double offset)
{
    std::array<float, DTCLog::LutSize> values{};
    for (std::size_t i = 0; i < DTCLog::LutSize; ++i) {
        const double t = tableTemperature(i);
        const double v = ((-0.94334 + offset) + 0.028107 * t) + 0.000527298 * t * t;
        values[i] = static_cast<float>(roundToCurvePrecision(v));
    }
    return values;
}

void AVZCalibrator::pause(std::chrono::milliseconds duration)
{
    if (!utility::ThisThread::sleepFor(duration))
        throw Interrupted{};
}

std::optional<DTCLog> AVZCalibrator::readBtcStatus()
{
    for (int attempt = 1; attempt <= ReadTries; ++attempt) {
        if (auto log = m_sensor->readDtc())
            return log;
        if (attempt < ReadTries)
            pause(m_timings.readRetryPause);
    }
    return std::nullopt;
}

std::optional<RsnLog> AVZCalibrator::collectRsn()
{
    auto statuses = std::make_shared<SampleList<double>>();
    auto samples = std::make_shared<SampleList<quorra::torquesensor::RSN>>();
    m_sensor->subscribeStatus(this, [statuses](double t) { statuses->add(t); });
    m_sensor->subscribeRsn(this, [samples](const quorra::torquesensor::RSN& s) { samples->add(s); });
    const bool complete = utility::ThisThread::sleepFor(m_timings.samplingWindow);
    m_sensor->removeSampleSubscribers(this);
    if (!complete)
        throw Interrupted{};
    return RsnLog::of(samples->take(), statuses->take());
}

std::optional<DTCLog> AVZCalibrator::setBtc(double offset)
{
    m_sensor->writeDtc(btcTable(offset));
    pause(m_timings.afterWritePause);
    const auto start = std::chrono::steady_clock::now();
    while (true) {
        m_heartBeatLatch.arm();
        try {
            m_heartBeatLatch.awaitResultInterruptible(m_timings.heartBeatWait);
        } catch (const utility::InterruptedError&) {
            throw Interrupted{};
        }
        if (m_sensor->isAppConnected() || std::chrono::steady_clock::now() - start >= m_timings.backTotalWait)
            break;
    }
    if (!m_sensor->isAppConnected())
        return std::nullopt;
    return readBtcStatus();
}

void AVZCalibrator::startMonitor()
{
    m_sensor->subscribeHeartBeat(this, [this] { m_heartBeatLatch.release(true); });
}

void AVZCalibrator::stopMonitor()
{
    m_sensor->removeMonitorSubscribers(this);
}

CalibrationLog AVZCalibrator::calibrateAVZ(int maxAttempts, double p2pThreshold)
{
    using R = CalibrationResult;
    CalibrationLog log;
    log.p2pThreshold = p2pThreshold;
    log.maxAttempts = maxAttempts;

    if (!m_sensor || !m_sensor->isAppConnected()) {
        logError(QStringLiteral("Sensor not connected"));
        log.result = R::SENSOR_NOT_CONNECTED;
        return log;
    }
    if (m_sensor->moduleType() != quorra::ModuleType::TORQUE_SENSOR) {
        logError(QStringLiteral("Incompatible sensor type"));
        log.result = R::INCOMPATIBLE_SENSOR_TYPE;
        return log;
    }

    startMonitor();
    try {
        log.dtcBefore = readBtcStatus();
        if (!log.dtcBefore) {
            logError(QStringLiteral("could not read BTC status"));
            log.result = R::FAILED_TS_COMMUNICATION;
            stopMonitor();
            return log;
        }
        const bool btcOn = quorra::torquesensor::TorqueSensor::BTCStatus::btcStatus(
                               log.dtcBefore->dtcInhibit, log.dtcBefore->dtcLutValues[0],
                               log.dtcBefore->dtcLutValues[DTCLog::LutSize - 1])
                           == quorra::torquesensor::TorqueSensor::BTCStatus::ON;
        logMessage(QStringLiteral("BTC status before calibration is ") + (btcOn ? "ON" : "OFF"));

        log.rsnBefore = collectRsn();
        if (!log.rsnBefore) {
            logError(QStringLiteral("could not read RSN before calibration"));
            log.result = R::FAILED_TS_COMMUNICATION;
            stopMonitor();
            return log;
        }
        const RsnLog& before = *log.rsnBefore;
        double offset = calculateNewOffset(*log.dtcBefore, before.averageFilteredTorque, before.temperature);
        logMessage(QStringLiteral("initial RSN average: ") + num(before.averageFilteredTorque)
                   + QStringLiteral(" actual offset: ") + num(offset));

        bool write = true;
        if (btcOn) {
            if (std::abs(before.averageFilteredTorque) > BtcOnZeroLimit) {
                log.result = R::FAILED_AVERAGE_HIGH;
            } else if (std::abs(before.maxFilteredTorque - before.minFilteredTorque) > p2pThreshold) {
                logWarning(QStringLiteral("P2P is high: ") + num(before.maxFilteredTorque) + QStringLiteral("  -  ")
                           + num(before.minFilteredTorque));
                log.result = R::FAILED_P2P_HIGH;
                stopMonitor();
                return log;
            } else {
                logMessage(QStringLiteral("calibration already good"));
                log.result = R::SUCCESS;
                write = false;
            }
        }

        if (write) {
            for (int attempt = 1; attempt <= maxAttempts; ++attempt) {
                if (!m_sensor->isAppConnected())
                    break;
                log.calibrationAttempted = true;
                log.attempt = attempt;
                auto dtcNew = setBtc(offset);
                if (!dtcNew) {
                    logError(QStringLiteral("could not set BTC"));
                    log.result = R::FAILED;
                    stopMonitor();
                    return log;
                }
                log.dtcAfter = dtcNew;
                auto rsnNew = collectRsn();
                if (!rsnNew) {
                    logError(QStringLiteral("could not read RSN after calibration"));
                    log.result = R::FAILED_TS_COMMUNICATION;
                    stopMonitor();
                    return log;
                }
                log.rsnAfter = rsnNew;
                if (std::abs(rsnNew->averageFilteredTorque) > log.zeroThreshold) {
                    logWarning(QStringLiteral("average torque is high: ") + num(rsnNew->averageFilteredTorque));
                    offset = calculateNewOffset(*dtcNew, rsnNew->averageFilteredTorque, rsnNew->temperature);
                    logWarning(QStringLiteral("correcting BTC offset to: ") + num(offset));
                    log.result = R::FAILED_AVERAGE_HIGH;
                    continue;
                }
                if (std::abs(rsnNew->maxFilteredTorque - rsnNew->minFilteredTorque) > p2pThreshold) {
                    logWarning(QStringLiteral("P2P is high: ") + num(rsnNew->maxFilteredTorque)
                               + QStringLiteral("  -  ") + num(rsnNew->minFilteredTorque));
                    log.result = R::FAILED_P2P_HIGH;
                } else {
                    logMessage(QStringLiteral("calibration successful"));
                    log.result = R::SUCCESS;
                }
                break;
            }
        }
    } catch (const Interrupted&) {
        logError(QStringLiteral("interrupted"));
        log.result = R::INTERRUPTED;
        // Once a table was written, the attempt and what was read after it stay in the log,
        // so the report shows that the sensor was changed.
        if (!log.calibrationAttempted) {
            log.attempt = 1;
            log.dtcAfter.reset();
            log.rsnAfter.reset();
        }
    }

    if (log.result != R::SUCCESS)
        logError(QStringLiteral("calibration failed with result: ") + toString(log.result));
    stopMonitor();
    return log;
}

} // namespace gantrel::core::helpers::qor_ms_ts_calibration
