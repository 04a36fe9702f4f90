#pragma once
// An in-window overlay dialog: it covers its container (any widget; it becomes the container's
// topmost child), dims it and takes its mouse input, and shows its content as a centred card.
// It has no window of its own and never blocks: show() returns at once. Opening and closing run
// the centre transition (the card grows from / shrinks to the middle) or none.

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QVariantAnimation;

namespace gantrel::core::helpers::ui {

class MaterialDialog : public QWidget
{
    Q_OBJECT
public:
    enum class Transition { None, Center };
    struct Timings
    {
        int transitionMs = 200;
    };
    // A filter for the key events that reach the dialog: those sent to the dialog itself and
    // those its controls leave unhandled (a text box keeps its typing, Enter and Backspace);
    // returns true to consume the event.
    using KeyFilter = std::function<bool(QKeyEvent*)>;

    MaterialDialog(QWidget* container, QWidget* content, Transition transition);
    ~MaterialDialog() override;

    // Default timings of new dialogs (tests shorten them).
    static void setDefaultTimings(Timings timings);
    static Timings defaultTimings();

    void setDialogContainer(QWidget* container);
    QWidget* dialogContainer() const { return m_container; }
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    QWidget* card() const { return m_card; }
    Transition transition() const { return m_transition; }
    void setOverlayClose(bool overlayClose) { m_overlayClose = overlayClose; }
    bool overlayClose() const { return m_overlayClose; }

    // Enter clicks the default button, Escape the cancel button (each once per key press).
    void setDefaultButton(QAbstractButton* button) { m_defaultButton = button; }
    QAbstractButton* defaultButton() const { return m_defaultButton; }
    void setCancelButton(QAbstractButton* button) { m_cancelButton = button; }
    void setKeyFilter(KeyFilter filter) { m_keyFilter = std::move(filter); }

    // Shows the dialog over its container (UI thread).
    void showDialog();
    // Starts closing; closed() follows when the transition has ended.
    void close();
    bool isOpen() const { return m_state == State::Open || m_state == State::Opening; }
    bool isClosing() const { return m_state == State::Closing; }
    bool isFullyOpen() const { return m_state == State::Open; }

    // Removes from the container every child that is exactly a MaterialDialog, at once and
    // without its closed notice.
    static void removeDialogsOf(QWidget* container);

signals:
    void opened();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    enum class State { Hidden, Opening, Open, Closing, Closed };
    void placeCard(double scale);
    void finishClose();
    bool filterKey(QKeyEvent* event);

    QPointer<QWidget> m_container;
    QWidget* m_card;
    QPointer<QWidget> m_content;
    Transition m_transition;
    Timings m_timings;
    bool m_overlayClose = false;
    State m_state = State::Hidden;
    double m_scale = 1.0;
    QVariantAnimation* m_animation = nullptr;
    QPointer<QAbstractButton> m_defaultButton;
    QPointer<QAbstractButton> m_cancelButton;
    KeyFilter m_keyFilter;
};

} // namespace gantrel::core::helpers::ui
