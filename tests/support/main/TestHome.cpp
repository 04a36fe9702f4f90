#include "support/main/TestHome.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gantrel::test {

namespace {

// Names the home a TestHome made, for the test programs it starts.
constexpr char kVariable[] = "GANTREL_TEST_HOME";

int removeEntry(const char* path, const struct stat*, int, FTW*)
{
    return ::remove(path);
}

} // namespace

TestHome::TestHome()
{
    // Plain POSIX calls: this runs before any Qt object exists (also from static initializers).
    // A test program started by another one (a death test's re-run, an isolated re-run) keeps
    // the home it was given: its starter removes it, and the child may end without cleaning up.
    const char* inherited = std::getenv(kVariable);
    const char* home = std::getenv("HOME");
    struct stat st
    {
    };
    if (inherited && home && std::strcmp(inherited, home) == 0 && ::stat(home, &st) == 0 && S_ISDIR(st.st_mode))
        return;
    const char* tmp = std::getenv("TMPDIR");
    QByteArray pattern = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/gantrel-test-home-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "TestHome: no private home can be made in %s: %s; the real one is used\n",
                     pattern.constData(), std::strerror(errno));
        return;
    }
    m_path = pattern;
    const struct
    {
        const char* variable;
        const char* folder;
    } folders[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", "/.config"},
        {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CACHE_HOME", "/.cache"},
        {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_RUNTIME_DIR", "/runtime"},
    };
    ::mkdir((m_path + "/.local").constData(), 0700);
    for (const auto& f : folders) {
        const QByteArray path = m_path + f.folder;
        ::mkdir(path.constData(), 0700); // the runtime folder must be the user's alone
        ::setenv(f.variable, path.constData(), 1);
    }
    ::setenv(kVariable, m_path.constData(), 1);
}

TestHome::~TestHome()
{
    if (!m_path.isEmpty())
        ::nftw(m_path.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace gantrel::test
