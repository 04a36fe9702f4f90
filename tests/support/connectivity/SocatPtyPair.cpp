#include "support/connectivity/SocatPtyPair.h"

#include <QFileInfo>
#include <QThread>

namespace gantrel::test {

SocatPtyPair::SocatPtyPair()
{
    if (!m_dir.isValid())
        return;
    m_socat.setProgram(QStringLiteral("socat"));
    m_socat.setArguments({QStringLiteral("-d"), QStringLiteral("-d"),
                          QStringLiteral("pty,raw,echo=0,link=") + endA(),
                          QStringLiteral("pty,raw,echo=0,link=") + endB()});
    m_socat.start();
    if (!m_socat.waitForStarted(5000))
        return;
    for (int i = 0; i < 500 && !m_ok; ++i) {
        m_ok = QFileInfo::exists(endA()) && QFileInfo::exists(endB());
        if (!m_ok)
            QThread::msleep(10);
    }
}

SocatPtyPair::~SocatPtyPair()
{
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        if (!m_socat.waitForFinished(3000)) {
            m_socat.kill();
            m_socat.waitForFinished(3000);
        }
    }
}

QString SocatPtyPair::diagnostics()
{
    return QString::fromLocal8Bit(m_socat.readAllStandardError());
}

} // namespace gantrel::test
