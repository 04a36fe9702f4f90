#pragma once
// The "Select Software Binary" choice of the update windows: a *.bin file through the window's
// file dialog, tried once more from an existing folder when the remembered one fails.
#include "core/helpers/CustomFileChooser.h"
#include "core/helpers/MessageBundle.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace gantrel::core::controllers {

class BinaryFileChoice
{
public:
    using FileDialog = std::function<std::optional<QString>(helpers::CustomFileChooser& chooser, QWidget* owner)>;

    BinaryFileChoice() = delete;
    // The chosen file; none when the user chose nothing or the dialog could not be opened (a
    // console line says so).
    static std::optional<QString> choose(const helpers::BundlePtr& bundle, const FileDialog& dialog, QWidget* owner);
};

} // namespace gantrel::core::controllers
