#pragma once
// Controller of the settings window: language, distance and temperature units, and for the
// OEM roles three default folders. Save writes through Settings and, when a stored value
// changed, has the application rebuild the main window.

#include "core/controllers/BaseController.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QUrl>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace gantrel::core::controllers {

class SettingsController : public BaseController
{
    Q_OBJECT
public:
    enum class Folder { CONFIGS, FIRMWARES, EXPORTS };

    QString getPageTitle() const override { return QString(""); }
    QString getViewResourcePath() const override;
    void bindView(QWidget* root) override;
    void onLayOut() override;
    void onLoad() override {}
    bool onUnLoad() override { return true; }

    void initializeComboBox(QComboBox* box, int position);
    void initializeLanguage(const QString& language);
    void clickonSave();
    void clickCancel();
    // Opens the folder chooser for one folder (the ". . ." buttons).
    void chooseLocation(Folder folder);
    // Accepts a chosen folder for the label, or explains why not; false when refused.
    bool acceptLocation(Folder folder, const QString& chosen);
    void resetLocation(Folder folder);

    // The language code a combo text means ("german" in it means "de").
    static QString languageFromText(const QString& text);
    std::optional<QUrl> locationOf(Folder folder) const;
    // Whether clickonSave asked for a reload (tests).
    bool reloadRequested() const { return m_reloadRequested; }

private:
    QLabel* labelOf(Folder folder) const;
    void setLocation(Folder folder, const std::optional<QUrl>& url);
    QString text(const char* key) const;

    QPointer<QComboBox> m_cbLanguage;
    QPointer<QComboBox> m_cbDistanceUnits;
    QPointer<QComboBox> m_cbTempUnits;
    QPointer<QWidget> m_oemEOLSettingsBox;
    QPointer<QLabel> m_configsDirectoryLocation;
    QPointer<QLabel> m_firmwaresDirectoryLocation;
    QPointer<QLabel> m_exportsDirectoryLocation;
    bool m_reloadRequested = false;
};

} // namespace gantrel::core::controllers
