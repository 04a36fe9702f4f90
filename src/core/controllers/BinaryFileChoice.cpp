/*
 * Prepares a chooser limited to *.bin files, passes it to the dialog function supplied by the
 * window, and turns failures into console lines and an empty result.
 */
#include "core/controllers/BinaryFileChoice.h"

#include "core/helpers/Utilities.h"
#include "utility/OutputConsole.h"

#include <exception>

namespace gantrel::core::controllers {

std::optional<QString> BinaryFileChoice::choose(const helpers::BundlePtr& bundle, const FileDialog& dialog, QWidget* owner)
{
    helpers::CustomFileChooser chooser;
    chooser.setTitle(
        helpers::Utilities::getLocalizedString(bundle, QStringLiteral("firmware_update.dialog.select_software_binary"),
                                               QStringLiteral("Select Software Binary")));
    chooser.getExtensionFilters().append(
        helpers::CustomFileChooser::ExtensionFilter(QStringLiteral("BIN"), {QStringLiteral("*.bin")}));
    try {
        try {
            // Cancelling is a normal return and is not retried; only an exception leads to the
            // second attempt.
            return dialog(chooser, owner);
        } catch (const std::exception&) {
            // The remembered folder may have gone: once more from a folder that exists.
            chooser.setInitialDirectory();
            // An exception thrown here leaves the inner handler and reaches the outer catch, so
            // there are two attempts at most.
            return dialog(chooser, owner);
        }
    } catch (const std::exception& e) {
        utility::OutputConsole::toStandardError(QString::fromLocal8Bit(e.what()));
        utility::OutputConsole::toStandardOutput(QStringLiteral("There was an exception opening the File Chooser"));
        return std::nullopt;
    }
}

} // namespace gantrel::core::controllers
