#pragma once
// A walk through the Brenna torque calibration in the workbench: shows the calibration page,
// presses START, follows the window screen by screen (AGREE and CONTINUE pressed as a technician
// would) and saves every screen it meets as DIR/calibration-<n>-<screen>.png; the screens a good
// run does not reach are brought to the front one by one and saved too. Quits the program at the
// end (status 1 when the window never reached its result).
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QWidget;

namespace gantrel::test::workbench {

class CalibrationWalk : public QObject
{
public:
    CalibrationWalk(QString shotDir, QObject* parent);
    void start();

private:
    void tick();
    void save(QWidget* widget, const QString& name);
    QWidget* calibrationWindow() const;

    QString m_shotDir;
    QTimer m_timer;
    int m_step = 0;
    int m_ticks = 0;
    int m_shots = 0;
    bool m_agreed = false;
    bool m_confirmed = false;
    QString m_lastScreen;
    QStringList m_seen;
};

} // namespace gantrel::test::workbench
