#pragma once
// The smallest and largest overall gear ratio of a bike with a Quorra motor, computed from its
// chain rings, rear cogs and an optional gear hub.
#include "quorra/motor/GearHubType.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace gantrel::core::helpers {

class QorGearRatio
{
public:
    // Each pair is given ordered (the larger entry as max); 0 stands for an empty entry.
    QorGearRatio(std::int32_t maxChainRing, std::int32_t minChainRing, std::int32_t maxCassette,
                 std::int32_t minCassette, double maxHubGearRatio, double minHubGearRatio);

    // Stores the hub and adjusts the inputs to it: NONE clears the hub ratios; any hub means a
    // single chain ring and a single rear cog, and a hub from the table brings its own ratios
    // (OTHER keeps the ratios the user typed).
    void setGearHubType(quorra::motor::GearHubType gearHubType);

    // True when the set is usable; the results are then computed, cut to three decimals and
    // clamped to [0.48, 6.0]. False leaves the results as they were.
    bool validate();

    QString toString() const;

    std::int32_t getMaxChainRing() const { return m_maxChainRing; }
    std::int32_t getMinChainRing() const { return m_minChainRing; }
    std::int32_t getMaxCassette() const { return m_maxCassette; }
    std::int32_t getMinCassette() const { return m_minCassette; }
    double getMaxHubGearRatio() const { return m_maxHubGearRatio; }
    double getMinHubGearRatio() const { return m_minHubGearRatio; }
    // No value until setGearHubType is called.
    std::optional<quorra::motor::GearHubType> getGearHubType() const { return m_gearHubType; }
    double getMaxGearRatio() const { return m_maxGearRatio; }
    double getMinGearRatio() const { return m_minGearRatio; }

    void setMaxChainRing(std::int32_t value) { m_maxChainRing = value; }
    void setMinChainRing(std::int32_t value) { m_minChainRing = value; }
    void setMaxCassette(std::int32_t value) { m_maxCassette = value; }
    void setMinCassette(std::int32_t value) { m_minCassette = value; }
    void setMaxHubGearRatio(double value) { m_maxHubGearRatio = value; }
    void setMinHubGearRatio(double value) { m_minHubGearRatio = value; }

private:
    std::int32_t m_maxChainRing = 0;
    std::int32_t m_minChainRing = 0;
    std::int32_t m_maxCassette = 0;
    std::int32_t m_minCassette = 0;
    double m_maxHubGearRatio = 0.0;
    double m_minHubGearRatio = 0.0;
    std::optional<quorra::motor::GearHubType> m_gearHubType;
    double m_maxGearRatio = 0.0;
    double m_minGearRatio = 0.0;
};

} // namespace gantrel::core::helpers
