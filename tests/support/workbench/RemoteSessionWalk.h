#pragma once
// A remote-support session run from the workbench as a technician runs it: the side menu's
// about entry, three clicks on the logo, a name, CONTINUE, the user id read out to the supporter
// (WorkbenchSupporter), the supporter's request, ACCEPT, the supporter's greeting and a reply in
// the chat, while the supporter reads torque-sensor parameters of the simulated bike through the
// session; then the about window is closed, which ends remote support, and the walk waits until
// the program has the bike back (its modules in their applications). Prints what it sees
// ("remote ..." lines), saves each step as DIR/<prefix>-remote-<n>-<step>.png when given a
// folder, and quits the program at the end (status 1 when a step does not come in time).
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QStackedWidget;
class QWidget;

namespace gantrel::test::workbench {

class WorkbenchSupporter;

class RemoteSessionWalk : public QObject
{
public:
    static inline const QString TECHNICIAN_NAME = QStringLiteral("Anna");
    static inline const QString TECHNICIAN_LINE = QStringLiteral("Thanks, the bike is on the stand and switched on.");

    // `settled`: whether the program has the whole bike; `report`: the bike's lines as the
    // program sees it, printed once the session has ended and the bike is settled again.
    RemoteSessionWalk(WorkbenchSupporter& supporter, QString shotDir, QString prefix, std::function<bool()> settled,
                      std::function<QStringList()> report, QObject* parent);
    void start();

private:
    enum class Step { OpenAbout, AboutShown, Panel, UserId, Request, Chat, Greeting, Result, Closed, BikeBack, Done };

    void tick();
    void next(Step step);
    void failStep(const QString& what);
    void save(QWidget* widget, const QString& name);
    QWidget* aboutWindow() const;
    QString shownStep() const;
    int chatLines() const;
    // The relay as the Quorra system's CAN interface shows it: "ACTIVE" (the bus is the
    // supporter's), "TRANSPARENT" (in front of the bus, relay mode off) or "OFF" (not there).
    static QString relayState();

    WorkbenchSupporter& m_supporter;
    QString m_shotDir;
    QString m_prefix;
    std::function<bool()> m_settled;
    std::function<QStringList()> m_report;
    QTimer m_timer;
    Step m_step = Step::OpenAbout;
    int m_ticks = 0;
    int m_shots = 0;
    QPointer<QWidget> m_window;
};

} // namespace gantrel::test::workbench
