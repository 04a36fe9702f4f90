#pragma once
// The shell's window icon and style sheets, with the faces the style sheets name.
//
// Threads: the faces and the icon's picture are read on a worker; the icon is made on the UI
// thread; the style sheets may be read from any thread.

#include <QIcon>
#include <QStringList>

namespace gantrel::core {

// Process-wide; the core resources are registered by the caller before the first call.
class GantrelAssets
{
public:
    // Starts registering the faces, and then reading the window icon's picture, on a worker.
    // Nothing without a GUI application, nothing after the first call.
    static void prefetch();
    // Reads the two style sheets (first call only), after starting the prefetch.
    static void load();
    // Made from the prefetched picture on the UI thread's first call; null before.
    static QIcon stageIcon();
    // The two style sheets, fonts first, then main, as QSS text with the named colours filled in;
    // waits for the faces they name.
    static QStringList styles();
};

} // namespace gantrel::core
