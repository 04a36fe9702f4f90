/*
 * Starts socat with two pty links inside a temporary directory, waits for both to appear, and on
 * destruction stops socat before the directory is removed.
 */
#include "support/connectivity/SocatPtyPair.h"

#include <QFileInfo>
#include <QThread>

namespace gantrel::test {

SocatPtyPair::SocatPtyPair()
{
    if (!m_dir.isValid())
        return;
    m_socat = std::make_unique<SpawnedProcess>(QStringLiteral("socat"),
                                               QStringList{QStringLiteral("-d"), QStringLiteral("-d"),
                                                           QStringLiteral("pty,raw,echo=0,link=") + endA(),
                                                           QStringLiteral("pty,raw,echo=0,link=") + endB()});
    if (!m_socat->started())
        return;
    // Gives socat up to about 5 s (500 rounds of 10 ms), and stops early when it exits.
    for (int i = 0; i < 500 && !m_ok && m_socat->running(); ++i) {
        m_ok = QFileInfo::exists(endA()) && QFileInfo::exists(endB());
        if (!m_ok)
            QThread::msleep(10);
    }
}

SocatPtyPair::~SocatPtyPair()
{
    if (m_socat && m_socat->running()) {
        // SIGTERM lets socat end by itself; kill() does nothing if it has already been reaped.
        m_socat->terminate();
        if (!m_socat->waitForExit(std::chrono::seconds(3)))
            m_socat->kill();
    }
}

// Takes the text out of the process's buffer, so a second call returns only newer output.
QString SocatPtyPair::diagnostics()
{
    return m_socat ? QString::fromLocal8Bit(m_socat->takeErrors()) : QStringLiteral("socat did not start");
}

} // namespace gantrel::test
