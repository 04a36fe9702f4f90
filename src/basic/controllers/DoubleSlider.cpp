#include "basic/controllers/DoubleSlider.h"

#include <algorithm>
#include <cmath>

namespace gantrel::basic::controllers {

DoubleSlider::DoubleSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setPageStep(kScale);
    setSingleStep(kScale);
    setTickPosition(QSlider::NoTicks);
    syncPosition();
    connect(this, &QSlider::valueChanged, this, [this](int position) {
        if (!m_syncing)
            applyPosition(position);
    });
}

void DoubleSlider::setDoubleMinimum(double minimum)
{
    m_min = minimum;
    m_max = std::max(m_max, m_min);
    syncPosition();
    if (m_value < m_min)
        setDoubleValue(m_min);
}

void DoubleSlider::setDoubleMaximum(double maximum)
{
    m_max = maximum;
    m_min = std::min(m_min, m_max);
    syncPosition();
    if (m_value > m_max)
        setDoubleValue(m_max);
}

void DoubleSlider::setDoubleValue(double value)
{
    const double bounded = std::clamp(value, m_min, m_max);
    if (bounded == m_value)
        return;
    m_value = bounded;
    syncPosition();
    emit valueChangedDouble(m_value);
}

void DoubleSlider::applyPosition(int position)
{
    const double value = std::clamp(static_cast<double>(position) / kScale, m_min, m_max);
    if (value == m_value)
        return;
    m_value = value;
    emit valueChangedDouble(m_value);
}

void DoubleSlider::syncPosition()
{
    m_syncing = true;
    setRange(static_cast<int>(std::lround(m_min * kScale)), static_cast<int>(std::lround(m_max * kScale)));
    setValue(static_cast<int>(std::lround(m_value * kScale)));
    m_syncing = false;
}

} // namespace gantrel::basic::controllers
