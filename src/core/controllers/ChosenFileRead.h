#pragma once
// Reads a file the technician chose in an update window, off the UI thread and bounded by the
// shared reader (no FIFO or device, nothing over the caller's cap), and hands the bytes or the
// reason back on the UI thread through the window's poster, so nothing arrives once the window
// is gone. A refusal is shown in an error pop-up over the window and written to the console.
#include "core/helpers/MessageBundle.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace gantrel::core::controllers {

class WindowPoster;

class ChosenFileRead
{
public:
    using RunAsync = std::function<void(std::function<void()>)>;
    struct Result
    {
        std::optional<QByteArray> bytes; // none: the file was refused
        QString failure;                 // why, when refused
    };

    ChosenFileRead() = delete;

    // Any thread; never throws.
    static Result read(const QString& path, qint64 maxSize);
    // Reads through `run` and calls `done` with the result on the poster's window thread.
    static void start(const RunAsync& run, const std::shared_ptr<WindowPoster>& poster, const QString& path,
                      qint64 maxSize, std::function<void(Result)> done);
    // UI thread: the pop-up over `container` and the console line of a refused file.
    static void showFailure(QWidget* container, const helpers::BundlePtr& bundle, const QString& failure);
    // UI thread: the busy cursor over the window's root while its file is read.
    static void showReading(QWidget* root, bool reading);
};

} // namespace gantrel::core::controllers
