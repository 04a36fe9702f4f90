#pragma once
// A follow-up of the update windows: whether it applies to the update that just finished
// (shouldRun), what it does (the runnable, also run by run()), and for a follow-up offered on a
// success pane the label of its button and the hint shown above the buttons.
#include <QString>

#include <functional>
#include <utility>

namespace gantrel::core::helpers {

class Action
{
public:
    Action() = default;
    Action(QString buttonText, QString hint, std::function<void()> runnable)
        : m_buttonText(std::move(buttonText)), m_hint(std::move(hint)), m_runnable(std::move(runnable))
    {
    }
    virtual ~Action() = default;

    virtual bool shouldRun() const = 0;
    virtual void run()
    {
        if (m_runnable)
            m_runnable();
    }

    const QString& getButtonText() const { return m_buttonText; }
    const QString& getHint() const { return m_hint; }
    const std::function<void()>& getRunnable() const { return m_runnable; }

private:
    QString m_buttonText;
    QString m_hint;
    std::function<void()> m_runnable;
};

} // namespace gantrel::core::helpers
