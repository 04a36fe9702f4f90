#pragma once
// The Brenna configuration page: the unit's configuration record shown read-only, with two
// settings the technician may change (the 12 V connector box and the remote's touch
// sensitivity). SET VALUES writes what changed and re-reads after a pause; a wait overlay
// counts the expected answers against a time-out. Built once and kept.
//
// SET VALUES stays disabled until the view has been filled from a configuration answer since
// the unit connected, so no write is ever built from an empty record; the remote write is sent
// only when the touch slider was moved since the view was last filled.
//
// Threads: everything on the UI thread but the wait worker (waits on the counter, then posts
// the end of the wait) and the re-read worker (sleeps, then queues the read); both are owned
// and joined when the page goes.
#include "basic/controllers/UiTaskQueue.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/brenna/BrennaDeviceRefs.h"
#include "utility/WorkerThread.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace gantrel::core::helpers::ui {
class MaterialDialog;
}

namespace gantrel::basic::controllers {

class ConfigurationDataBasicController : public core::controllers::BaseController,
                                         public core::controllers::BrennaDeviceRefs
{
    Q_OBJECT
public:
    static inline const QString VIEW = QStringLiteral("basic/assets/views/ConfigurationDataBasicView");
    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::ConfigurationDataBasicController");
    // From this software on, the touch sensitivity is a percentage and the wheel length
    // adjustment is written.
    static constexpr double kNewSoftwareVersion = 2.11;

    struct Timings
    {
        std::chrono::milliseconds answerWait;  // how long a wait overlay waits for its answers
        std::chrono::milliseconds rereadDelay; // from SET VALUES to the re-read
    };
    static constexpr Timings kDefaultTimings{std::chrono::milliseconds(5000), std::chrono::milliseconds(3000)};

    static void registerPage();
    static QWidget* buildView();

    ConfigurationDataBasicController();
    explicit ConfigurationDataBasicController(Timings timings);
    ~ConfigurationDataBasicController() override;

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return {}; }
    QString getViewResourcePath() const override { return VIEW; }
    void onLayOut() override;
    void onLoad() override;
    bool onUnLoad() override { return true; }

    // View handlers.
    void btnReadClick();
    void btnWriteClick();

    // Test access.
    QWidget* control(const QString& name) const;
    bool isWaiting() const;
    bool isErrorShown() const;

private:
    // The wait of one overlay: armed with the number of awaited records.
    struct WaitCount
    {
        std::mutex mutex;
        std::condition_variable_any changed;
        int remaining = 0;
    };

    void prepareView();
    void updateButtons(bool connected);
    void connectionStep();
    void resetView();
    void updateConfigurationData();
    void setTouchSliderValue();
    void showWaitingPane(std::chrono::milliseconds timeout, QList<const void*> records);
    void countDownWaiting(const void* record);
    void endWait();
    void showConnectionTimeoutError();
    void runLater(std::function<void()> action, std::chrono::milliseconds delay);
    void setText(const char* name, const QString& text);
    void setToggle(const char* name, std::optional<bool> on);
    bool connected() const;
    bool newSoftware() const;

    const Timings m_timings;
    QHash<QString, QPointer<QLineEdit>> m_fields;
    QHash<QString, QPointer<QAbstractButton>> m_toggles;
    QPointer<QSlider> m_slider;
    QPointer<QLabel> m_indicator;
    QPointer<QPushButton> m_btnWrite;
    QPointer<QToolButton> m_btnRefresh;
    QPointer<QWidget> m_stack;
    QPointer<QWidget> m_waitingPane;
    QPointer<QWidget> m_errorContent;
    QPointer<QLabel> m_errorLabel;
    QPointer<core::helpers::ui::MaterialDialog> m_errorDialog;

    QList<const void*> m_awaited;
    std::shared_ptr<WaitCount> m_waitCount;
    bool m_boxWasOff = false;
    // The view holds a configuration answer received since the unit connected.
    bool m_filled = false;
    // The touch slider moved since the view was last filled.
    bool m_sliderMoved = false;
    bool m_fillingSlider = false;
    bool m_prepared = false;

    UiTaskQueue m_ui{this};
    // Last: joined before the queue they post to goes.
    utility::WorkerThread m_waitWorker;
    utility::WorkerThread m_rereadWorker;
};

} // namespace gantrel::basic::controllers
