#include "core/helpers/popups/PopUpHost.h"
#include "utility/OutputConsole.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <exception>
#include <mutex>

namespace gantrel::core::helpers::popups {

namespace {
struct Sources
{
    std::mutex mutex;
    PopUpHost::AnimationSource animation;
    PopUpHost::RootStackSource rootStack;
};

Sources& sources()
{
    static Sources s;
    return s;
}
} // namespace

void PopUpHost::setAnimationSource(AnimationSource source)
{
    std::lock_guard lock(sources().mutex);
    sources().animation = std::move(source);
}

void PopUpHost::setRootStackSource(RootStackSource source)
{
    std::lock_guard lock(sources().mutex);
    sources().rootStack = std::move(source);
}

PopUpHost::AnimationSource PopUpHost::animationSource()
{
    std::lock_guard lock(sources().mutex);
    return sources().animation;
}

PopUpHost::RootStackSource PopUpHost::rootStackSource()
{
    std::lock_guard lock(sources().mutex);
    return sources().rootStack;
}

bool PopUpHost::animationsOn()
{
    AnimationSource source;
    {
        std::lock_guard lock(sources().mutex);
        source = sources().animation;
    }
    try {
        return source ? source() : true;
    } catch (...) {
        return true;
    }
}

QWidget* PopUpHost::rootStack()
{
    RootStackSource source;
    {
        std::lock_guard lock(sources().mutex);
        source = sources().rootStack;
    }
    try {
        return source ? source() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

void PopUpHost::postToUiThread(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    QMetaObject::invokeMethod(
        app,
        [fn = std::move(fn)] {
            // Nothing escapes into the event loop.
            try {
                fn();
            } catch (const std::exception& e) {
                utility::OutputConsole::error(QStringLiteral("Pop-up failed: ") + QString::fromUtf8(e.what()));
            } catch (...) {
                utility::OutputConsole::error(QStringLiteral("Pop-up failed"));
            }
        },
        Qt::QueuedConnection);
}

bool PopUpHost::onUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

} // namespace gantrel::core::helpers::popups
