#pragma once
// The Quorra configuration page's writes: SET VALUES with read-back, the battery clock, the file export.
#include <QString>
#include <QStringList>

#include <optional>

namespace gantrel::basic::controllers {

class QorConfigurationDataController;
class QorConfigurationWriteSequence;

// Works on the page's view and devices; the page forwards its buttons here and keeps the
// overridable choices (the export file) for this class to call.
class QorConfigurationWriting
{
public:
    static QorConfigurationWriteSequence& writeSequence(QorConfigurationDataController& owner);
    static void showWriteOutcome(QorConfigurationDataController& page, const QStringList& errors, bool written);
    static void btnWriteClick(QorConfigurationDataController& page);
    static void btnSetTimeClick(QorConfigurationDataController& page);
    static void exportConfigurationFileClick(QorConfigurationDataController& page);
    static void dialog_extra_config_input_accept(QorConfigurationDataController& page);
    static void dialog_extra_config_input_skip(QorConfigurationDataController& page);
    static void saveConfigFile(QorConfigurationDataController& page, int updateSource,
                               const std::optional<QString>& bikeName, const std::optional<QString>& oemFieldName1,
                               const std::optional<QString>& oemFieldValue1, const std::optional<QString>& oemFieldName2,
                               const std::optional<QString>& oemFieldValue2, bool keySerialNumber,
                               std::optional<int> productionFacility, const std::optional<QString>& iotMinVersion);
};

} // namespace gantrel::basic::controllers
