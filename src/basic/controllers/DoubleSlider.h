#pragma once
// A horizontal slider that holds a double: a drag gives hundredths, setValue keeps the exact
// value it is given (within the range). valueChangedDouble fires on every change of the value,
// from the user or from code; a value equal to the current one changes nothing.
#include <QSlider>

namespace gantrel::basic::controllers {

class DoubleSlider : public QSlider
{
    Q_OBJECT
public:
    static constexpr int kScale = 100;

    explicit DoubleSlider(QWidget* parent = nullptr);

    double doubleValue() const { return m_value; }
    double doubleMinimum() const { return m_min; }
    double doubleMaximum() const { return m_max; }
    // A minimum above the value moves the value up to it (and a maximum below it down).
    void setDoubleMinimum(double minimum);
    void setDoubleMaximum(double maximum);
    void setDoubleValue(double value);

signals:
    void valueChangedDouble(double value);

private:
    void applyPosition(int position);
    void syncPosition();

    double m_value = 0.0;
    double m_min = 0.0;
    double m_max = 100.0;
    bool m_syncing = false;
};

} // namespace gantrel::basic::controllers
