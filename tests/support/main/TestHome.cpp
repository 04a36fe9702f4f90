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

int removeEntry(const char* path, const struct stat*, int, FTW*) { return ::remove(path); }

} // namespace

TestHome::TestHome()
{
    // Plain POSIX calls: this runs before any Qt object exists (also from static initializers).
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
}

TestHome::~TestHome()
{
    if (!m_path.isEmpty())
        ::nftw(m_path.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace gantrel::test
