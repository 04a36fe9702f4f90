#pragma once
// The speech-bubble tooltip: a rounded text box with a pointer at its lower left, shown 10 ms
// after the pointer rests on its target, with its window's bottom-left corner at the pointer,
// for at most 60 seconds.

#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace gantrel::core::helpers::ui {

class BubbleTooltip : public QLabel
{
    Q_OBJECT
public:
    struct Timings
    {
        int showDelayMs = 10;
        int showDurationMs = 60000;
    };
    // The bubble's outline in a 24 x 23 box: a rectangle with a pointer at its lower left.
    static inline const QString kShapePath = QStringLiteral("M24 1h-24v16.981h4v5.019l7-5.019h13z");

    explicit BubbleTooltip(const QString& text);
    BubbleTooltip(const QString& text, Timings timings);

    // Shows the bubble for this target (replacing any earlier one).
    void install(QWidget* target);
    const Timings& timings() const { return m_timings; }
    // Shows the bubble with its bottom-left corner at the global point.
    void showAt(const QPoint& globalPoint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Timings m_timings;
    QPointer<QWidget> m_target;
    QTimer m_showTimer;
    QTimer m_hideTimer;
    QPoint m_anchor;
};

} // namespace gantrel::core::helpers::ui
