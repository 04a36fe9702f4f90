#pragma once
// What the pop-ups need of the application: the user's animation setting, the main window's
// root stack, and the hand-off to the UI thread. The application hub installs the two sources
// at start (this library sits below it); without them animations are on and there is no root
// stack (showAndBlockAll then shows nothing).

#include <QPointer>
#include <QWidget>

#include <functional>

namespace gantrel::core::helpers::popups {

class PopUpHost
{
public:
    using AnimationSource = std::function<bool()>;
    using RootStackSource = std::function<QWidget*()>;

    static void setAnimationSource(AnimationSource source);
    static void setRootStackSource(RootStackSource source);
    // The sources as set now, so that whoever replaces them can put them back.
    static AnimationSource animationSource();
    static RootStackSource rootStackSource();

    static bool animationsOn();
    // UI thread only.
    static QWidget* rootStack();

    // Runs fn on the UI thread, after the events already posted there (also when called on it).
    static void postToUiThread(std::function<void()> fn);
    static bool onUiThread();
};

} // namespace gantrel::core::helpers::popups
