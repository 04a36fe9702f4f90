#include "core/controllers/SettingsController.h"
#include "utility/OutputConsole.h"

#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/controllers/MainController.h"
#include "core/helpers/CustomDirectoryChooser.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/popups/ErrorPopUp.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <iostream>

namespace gantrel::core::controllers {

using Folder = SettingsController::Folder;

QString SettingsController::getViewResourcePath() const
{
    return ViewLoader::VIEW_PREFIX + QStringLiteral("SettingsView");
}

QString SettingsController::text(const char* key) const
{
    const QString k = QString::fromLatin1(key);
    return helpers::Utilities::getLocalizedString(m_bundle, k, k);
}

void SettingsController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    m_cbLanguage = root->findChild<QComboBox*>(QStringLiteral("cbLanguage"));
    m_cbDistanceUnits = root->findChild<QComboBox*>(QStringLiteral("cbDistanceUnits"));
    m_cbTempUnits = root->findChild<QComboBox*>(QStringLiteral("cbTempUnits"));
    m_oemEOLSettingsBox = root->findChild<QWidget*>(QStringLiteral("oemEOLSettingsBox"));
    m_configsDirectoryLocation = root->findChild<QLabel*>(QStringLiteral("configsDirectoryLocation"));
    m_firmwaresDirectoryLocation = root->findChild<QLabel*>(QStringLiteral("firmwaresDirectoryLocation"));
    m_exportsDirectoryLocation = root->findChild<QLabel*>(QStringLiteral("exportsDirectoryLocation"));
    if (!m_cbLanguage || !m_cbDistanceUnits || !m_cbTempUnits)
        throw ViewLoadError("SettingsView lacks its combo boxes");
    auto wire = [&](const char* name, auto handler) {
        if (auto* b = root->findChild<QPushButton*>(QString::fromLatin1(name)))
            connect(b, &QPushButton::clicked, this, handler);
    };
    wire("btnSave", [this] { clickonSave(); });
    wire("btnCancel", [this] { clickCancel(); });
    wire("btnConfigsLocation", [this] { chooseLocation(Folder::CONFIGS); });
    wire("btnFirmwaresLocation", [this] { chooseLocation(Folder::FIRMWARES); });
    wire("btnExportsLocation", [this] { chooseLocation(Folder::EXPORTS); });
    wire("resetConfigsDirectoryLocationIcon", [this] { resetLocation(Folder::CONFIGS); });
    wire("resetFirmwaresDirectoryLocationIcon", [this] { resetLocation(Folder::FIRMWARES); });
    wire("resetExportsDirectoryLocationIcon", [this] { resetLocation(Folder::EXPORTS); });
}

void SettingsController::onLayOut()
{
    m_cbLanguage->clear();
    for (const char* code : {"en", "de"})
        m_cbLanguage->addItem(text((std::string("settings.language.") + code).c_str()), QString::fromLatin1(code));
    m_cbDistanceUnits->clear();
    m_cbDistanceUnits->addItems({text("settings.distance_unit.metric"), text("settings.distance_unit.imperial")});
    m_cbTempUnits->clear();
    m_cbTempUnits->addItems({text("settings.temperature_unit.celsius"), text("settings.temperature_unit.fahrenheit")});
    const auto settings = getSettings();
    initializeComboBox(m_cbDistanceUnits, settings && settings->getDistanceUnits() == 1 ? 1 : 0);
    initializeComboBox(m_cbTempUnits, settings && settings->getTempUnits() == 1 ? 1 : 0);
    initializeLanguage(m_bundle && !m_bundle->language().isEmpty() ? m_bundle->language() : QStringLiteral("en"));

    const auto r = role();
    const bool folders = r == auth::AuthRoles::OEM || r == auth::AuthRoles::OEM_PRODUCTION
                         || r == auth::AuthRoles::VELKO_SUPERUSER;
    if (m_oemEOLSettingsBox) {
        m_oemEOLSettingsBox->setVisible(folders);
        m_oemEOLSettingsBox->setEnabled(r != auth::AuthRoles::OEM_PRODUCTION);
    }
    if (!folders || !settings)
        return;
    setLocation(Folder::CONFIGS, settings->getConfigsLocation());
    setLocation(Folder::FIRMWARES, settings->getFirmwaresLocation());
    setLocation(Folder::EXPORTS, settings->getExportsLocation());
}

void SettingsController::initializeComboBox(QComboBox* box, int position)
{
    if (box)
        box->setCurrentIndex(position);
}

void SettingsController::initializeLanguage(const QString& language)
{
    int index = m_cbLanguage->findData(language);
    if (index < 0) {
        // A language outside the two choices (Chinese) still shows and is kept.
        m_cbLanguage->addItem(text((QStringLiteral("settings.language.") + language).toLatin1().constData()), language);
        index = m_cbLanguage->count() - 1;
    }
    m_cbLanguage->setCurrentIndex(index);
}

QString SettingsController::languageFromText(const QString& text)
{
    return text.toLower().contains(QLatin1String("german")) ? QStringLiteral("de") : QStringLiteral("en");
}

void SettingsController::clickonSave()
{
    utility::OutputConsole::toStandardOutput(QStringLiteral("Settings Saved"));
    const auto settings = getSettings();
    if (settings) {
        const std::size_t before = settings->hash();
        const auto distanceBefore = settings->getDistanceSystem();
        const auto temperatureBefore = settings->getTemperatureSystem();
        const QString language = m_cbLanguage->currentData().toString();
        settings->setLanguage(language.isEmpty() ? languageFromText(m_cbLanguage->currentText()) : language);
        settings->set_distance_units(m_cbDistanceUnits->currentIndex());
        settings->set_temp_units(m_cbTempUnits->currentIndex());
        const auto r = role();
        if (r == auth::AuthRoles::OEM || r == auth::AuthRoles::VELKO_SUPERUSER) {
            settings->setConfigsLocation(locationOf(Folder::CONFIGS));
            settings->setFirmwaresLocation(locationOf(Folder::FIRMWARES));
            settings->setExportsLocation(locationOf(Folder::EXPORTS));
        }
        settings->persistNow();
        if (settings->hash() != before) {
            m_reloadRequested = true;
            auto main = ServiceGantrelApp::getMainController();
            // Values already shown are in the old units, so a unit change builds the pages
            // again; a change of language (or folder) relabels them and keeps what they read.
            const bool unitsChanged = settings->getDistanceSystem() != distanceBefore
                                      || settings->getTemperatureSystem() != temperatureBefore;
            if (main && main->getLoadedSystem()) {
                if (unitsChanged)
                    ServiceGantrelApp::reload(*main->getLoadedSystem(), false);
                else
                    ServiceGantrelApp::relabel();
            }
        }
    }
    clickCancel();
}

void SettingsController::clickCancel()
{
    if (m_viewRoot && m_viewRoot->window())
        m_viewRoot->window()->close();
}

QLabel* SettingsController::labelOf(Folder folder) const
{
    switch (folder) {
    case Folder::CONFIGS:
        return m_configsDirectoryLocation;
    case Folder::FIRMWARES:
        return m_firmwaresDirectoryLocation;
    case Folder::EXPORTS:
        return m_exportsDirectoryLocation;
    }
    return nullptr;
}

std::optional<QUrl> SettingsController::locationOf(Folder folder) const
{
    QLabel* label = labelOf(folder);
    if (!label)
        return std::nullopt;
    const QVariant data = label->property("folderUrl");
    return data.isValid() && !data.toUrl().isEmpty() ? std::optional<QUrl>(data.toUrl()) : std::nullopt;
}

void SettingsController::setLocation(Folder folder, const std::optional<QUrl>& url)
{
    QLabel* label = labelOf(folder);
    if (!label)
        return;
    label->setTextFormat(Qt::PlainText);
    label->setProperty("folderUrl", url ? QVariant(*url) : QVariant());
    label->setText(url ? QString::fromLatin1(url->toEncoded()) : QString(""));
}

void SettingsController::resetLocation(Folder folder)
{
    setLocation(folder, std::nullopt);
}

bool SettingsController::acceptLocation(Folder folder, const QString& chosen)
{
    const QFileInfo info(chosen);
    const bool ok = info.isDir() && (folder == Folder::EXPORTS ? info.isWritable() : info.isReadable());
    if (ok) {
        setLocation(folder, QUrl(helpers::CustomDirectoryChooser::folderUriText(chosen)));
        return true;
    }
    helpers::popups::ErrorPopUp::show(
        m_viewRoot, text("settings.bad_selection"),
        text(folder == Folder::EXPORTS ? "settings.location_not_writable" : "settings.location_not_readable"),
        QStringLiteral("OK"));
    return false;
}

void SettingsController::chooseLocation(Folder folder)
{
    try {
        helpers::CustomDirectoryChooser chooser;
        if (const auto current = locationOf(folder); current && current->isLocalFile())
            chooser.setInitialDirectory(current->toLocalFile());
        chooser.setTitle(text(folder == Folder::CONFIGS     ? "settings.select_configs_location"
                              : folder == Folder::FIRMWARES ? "settings.select_firmwares_location"
                                                            : "settings.select_exports_location"));
        const auto chosen = chooser.showDialog(ServiceGantrelApp::getPrimaryStage());
        if (chosen)
            acceptLocation(folder, *chosen);
    } catch (const std::exception& e) {
        helpers::popups::ErrorPopUp::show(m_viewRoot, text("settings.unexpected_error"),
                                          text("settings.unexpected_error_occurred") + QStringLiteral(": ")
                                              + QString::fromLocal8Bit(e.what()),
                                          QStringLiteral("OK"));
    }
}

} // namespace gantrel::core::controllers
