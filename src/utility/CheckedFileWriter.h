#pragma once
// The one way the program replaces a file: the bytes go to a temporary file beside the target,
// every write is checked, the data is flushed to disk and only then renamed over the target.
// A failure (a full disk, a read-only folder, a missing folder) leaves the old file as it was,
// removes the temporary file, is printed on the console and is returned to the caller.
// Temporary files of this target that an interrupted write (a killed process, a power cut) left
// behind are removed by the next write once they are LEFTOVER_AGE old.
//
// Safe from any thread; two writers of the same path at once leave one of the two contents.

#include <QByteArray>
#include <QString>

#include <chrono>

namespace gantrel::utility {

class CheckedFileWriter
{
public:
    enum class Access {
        Default,   // a new file gets the usual mode (0666 less the umask); a replaced one keeps its mode
        OwnerOnly, // read and write for the owner only (0600), whatever the old file had
    };

    // How long a temporary file must have been left untouched before a later write removes it:
    // a younger one may belong to a write still running in another thread or process (a large
    // file flushed to slow media), which must not lose its file before it is renamed.
    static constexpr std::chrono::seconds LEFTOVER_AGE{600};

    // Replaces (or creates) the file at path with bytes. On failure returns false and, when
    // error is given, the reason ("Cannot write <path>: <cause>"), which is also printed.
    // A path that is a symbolic link replaces the file it points to, not the link.
    static bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                      Access access = Access::Default);
};

} // namespace gantrel::utility
