#pragma once
// One filtered-torque sample: the frame's torque, the torque filter's output after it (cut
// toward zero to one decimal) and the frame's cadence. An immutable value.
namespace gantrel::quorra::torquesensor {

class RSN
{
public:
    RSN() = default;
    RSN(double torque, double filteredTorque, double cadence)
        : m_torque(torque), m_filteredTorque(filteredTorque), m_cadence(cadence)
    {
    }

    double getTorque() const { return m_torque; }
    double getFilteredTorque() const { return m_filteredTorque; }
    double getCadence() const { return m_cadence; }

    friend bool operator==(const RSN &, const RSN &) = default;

private:
    double m_torque = 0.0;
    double m_filteredTorque = 0.0;
    double m_cadence = 0.0;
};

} // namespace gantrel::quorra::torquesensor
