/*
 * A read ends as one Result value, so a refusal travels between threads as text and not as an
 * exception. start puts read inside the job given to the caller's runner and posts the outcome,
 * and done is called from the posted step. The failure text in the Result is the form showFailure
 * takes.
 */
#include "core/controllers/ChosenFileRead.h"

#include "core/controllers/WindowPoster.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/popups/ErrorPopUp.h"
#include "utility/OutputConsole.h"
#include "utility/RegularFile.h"

namespace gantrel::core::controllers {

ChosenFileRead::Result ChosenFileRead::read(const QString& path, qint64 maxSize)
{
    Result result;
    // When the reader throws, bytes stays unset. Test bytes to tell success from refusal, because
    // what() may be an empty text.
    try {
        result.bytes = utility::RegularFile::read(path, maxSize);
    } catch (const std::exception& e) {
        result.failure = QString::fromUtf8(e.what());
    }
    return result;
}

void ChosenFileRead::start(const RunAsync& run, const std::shared_ptr<WindowPoster>& poster, const QString& path,
                           qint64 maxSize, std::function<void(Result)> done)
{
    run([poster, path, maxSize, done = std::move(done)] {
        // Copies of the posted lambda share this one Result, and the move empties it, so done may
        // run only once.
        auto result = std::make_shared<Result>(read(path, maxSize));
        poster->post([done, result] { done(std::move(*result)); });
    });
}

void ChosenFileRead::showFailure(QWidget* container, const helpers::BundlePtr& bundle, const QString& failure)
{
    const auto text = [&bundle](const char* key, const char* fallback) {
        // Keys are ASCII, but a fallback can hold characters beyond Latin-1, such as the ellipsis
        // in the title.
        return helpers::Utilities::getLocalizedString(bundle, QString::fromLatin1(key), QString::fromUtf8(fallback));
    };
    utility::OutputConsole::error(QStringLiteral("The firmware file could not be read: ") + failure);
    helpers::popups::ErrorPopUp::show(
        container, text("online_update.error_title", "SOMETHING WENT WRONG…"),
        text("online_update.error_desc_1", "The Firmware file could not be read.\nPlease try again!")
            + QStringLiteral("\n\n") + failure,
        text("button.ok", "OK"));
}

void ChosenFileRead::showReading(QWidget* root, bool reading)
{
    if (!root)
        return;
    // Calls don't nest: one call with false ends the busy cursor, however many with true came
    // before.
    if (reading)
        root->setCursor(Qt::BusyCursor);
    else
        root->unsetCursor();
}

} // namespace gantrel::core::controllers
