#pragma once
// Two linked pseudo-terminals made by socat: bytes written to one end's slave come out of the
// other's. For serial tests where both sides are programs that open a port by path (the tool
// on one end, a peer such as python-can on the other).
#include "support/connectivity/SpawnedProcess.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace gantrel::test {

class SocatPtyPair
{
public:
    // Starts socat; ok() tells whether both ends appeared.
    SocatPtyPair();
    ~SocatPtyPair();
    SocatPtyPair(const SocatPtyPair&) = delete;
    SocatPtyPair& operator=(const SocatPtyPair&) = delete;

    bool ok() const { return m_ok; }
    QString endA() const { return m_dir.filePath(QStringLiteral("a")); }
    QString endB() const { return m_dir.filePath(QStringLiteral("b")); }
    // socat's diagnostics, for a failure message.
    QString diagnostics();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SpawnedProcess> m_socat;
    bool m_ok = false;
};

} // namespace gantrel::test
