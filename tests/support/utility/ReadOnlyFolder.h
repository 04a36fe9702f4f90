#pragma once
// A folder nothing can be written into while the object lives, for root too. Root gets a
// read-only bind mount of the folder over itself, made in a mount namespace of the test's own,
// so that a test that dies leaves nothing mounted on the machine; any other user gets the
// folder's write permission taken away. A test body that makes one starts with
//   GANTREL_TAKE_OVER(gantrel::test::ReadOnlyFolder::whereTheyHold());
// which, for root, runs the test again in such a namespace (or, where none can be made, as the
// user "nobody"), and skips only where neither is possible.
#include "support/utility/IsolatedRerun.h"

#include <QFileDevice>
#include <QString>

namespace gantrel::test {

class ReadOnlyFolder
{
public:
    // RunHere when read-only folders hold in this process; otherwise the verdict of the test run
    // again where they do.
    static IsolatedRerun::Outcome whereTheyHold();

    explicit ReadOnlyFolder(const QString& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // True when nothing can be created in the folder; otherwise error() says why.
    bool holds() const { return m_holds; }
    const QString& error() const { return m_error; }

private:
    QString m_path;
    bool m_mounted = false;
    bool m_permissionsTaken = false;
    QFileDevice::Permissions m_permissions;
    bool m_holds = false;
    QString m_error;
};

} // namespace gantrel::test
