#include "core/helpers/quorra/QorGearRatio.h"

#include "utility/TextForms.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gantrel::core::helpers {

namespace {

using quorra::motor::GearHubType;

constexpr double kLargestGearRatio = 6.0;
constexpr double kSmallestGearRatio = 0.48;

// Truncates toward zero to a signed 32-bit integer the way a Java (int) cast does:
// NaN gives 0, values beyond the range saturate at its ends.
std::int32_t truncateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

double cutToThreeDecimals(double value)
{
    return truncateToInt32(value * 1000.0) / 1000.0;
}

} // namespace

QorGearRatio::QorGearRatio(std::int32_t maxChainRing, std::int32_t minChainRing, std::int32_t maxCassette,
                           std::int32_t minCassette, double maxHubGearRatio, double minHubGearRatio)
    : m_maxChainRing(maxChainRing)
    , m_minChainRing(minChainRing)
    , m_maxCassette(maxCassette)
    , m_minCassette(minCassette)
    , m_maxHubGearRatio(maxHubGearRatio)
    , m_minHubGearRatio(minHubGearRatio)
{
}

void QorGearRatio::setGearHubType(GearHubType gearHubType)
{
    m_gearHubType = gearHubType;
    if (gearHubType == GearHubType::NONE) {
        m_maxHubGearRatio = 0.0;
        m_minHubGearRatio = 0.0;
        return;
    }
    m_minChainRing = 0;
    m_minCassette = 0;
    if (gearHubType != GearHubType::OTHER) {
        m_maxHubGearRatio = quorra::motor::maxHubGearRatio(gearHubType);
        m_minHubGearRatio = quorra::motor::minHubGearRatio(gearHubType);
    }
}

bool QorGearRatio::validate()
{
    if (m_maxChainRing < 1 || m_maxCassette < 1)
        return false;

    double maxRatio = 0.0;
    double minRatio = 0.0;
    if (!m_gearHubType || *m_gearHubType == GearHubType::NONE) {
        const std::int32_t smallestCog = m_minCassette >= 1 ? m_minCassette : m_maxCassette;
        const std::int32_t smallestRing = m_minChainRing >= 1 ? m_minChainRing : m_maxChainRing;
        maxRatio = static_cast<double>(m_maxChainRing) / smallestCog;
        minRatio = static_cast<double>(smallestRing) / m_maxCassette;
    } else {
        const double base = static_cast<double>(m_maxChainRing) / m_maxCassette;
        maxRatio = base * m_maxHubGearRatio;
        minRatio = base * m_minHubGearRatio;
    }

    m_maxGearRatio = std::min(cutToThreeDecimals(maxRatio), kLargestGearRatio);
    m_minGearRatio = std::max(cutToThreeDecimals(minRatio), kSmallestGearRatio);
    return true;
}

QString QorGearRatio::toString() const
{
    using utility::TextForms;
    const QString hub = m_gearHubType ? quorra::motor::toString(*m_gearHubType) : QStringLiteral("null");
    return QStringLiteral("GearRatio{maxChainRing=") + QString::number(m_maxChainRing) + QStringLiteral(", minChainRing=")
           + QString::number(m_minChainRing) + QStringLiteral(", maxCassette=") + QString::number(m_maxCassette)
           + QStringLiteral(", minCassette=") + QString::number(m_minCassette) + QStringLiteral(", maxHubGearRatio=")
           + TextForms::doubleText(m_maxHubGearRatio) + QStringLiteral(", minHubGearRatio=")
           + TextForms::doubleText(m_minHubGearRatio) + QStringLiteral(", gearHubType=") + hub
           + QStringLiteral(", maxGearRatio=") + TextForms::doubleText(m_maxGearRatio)
           + QStringLiteral(", minGearRatio=") + TextForms::doubleText(m_minGearRatio) + QLatin1Char('}');
}

} // namespace gantrel::core::helpers
