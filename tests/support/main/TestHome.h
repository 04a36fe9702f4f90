#pragma once
// A home of the test program's own: HOME and the XDG folders (config, data, cache, state,
// runtime) point into a fresh folder in the temporary folder for the life of the object, so
// nothing a test or the code under test does (preferences, file dialog history, ~/.velko, the
// children it starts) lands in the user's real home. Made first in main, before any Qt
// application object reads the environment; the folder is removed again when it goes. A test
// program started from one that has its home (a death test, an isolated re-run) shares it.
#include <QByteArray>

namespace gantrel::test {

class TestHome
{
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    // The private home this object made; empty when it shares its starter's or none could be
    // made (the environment is then left alone and a line on stderr says why).
    const QByteArray& path() const { return m_path; }

private:
    QByteArray m_path;
};

} // namespace gantrel::test
