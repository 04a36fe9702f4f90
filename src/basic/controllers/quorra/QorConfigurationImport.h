#pragma once
// Import of a Quorra configuration file into the configuration page's view: the file is read and
// checked whole first, so a file that fails leaves every control as it was; a good file fills
// the fields, the toggles, the gearing, the remote control and the extra-parameter dialog in the
// file's order, with the controls' own reactions running as for the user's input. Nothing is
// written to the bike. UI thread only.
#include "core/data/quorra/QuorraXMLDataFile.h"
#include "core/settings/Settings.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace gantrel::basic::controllers {

class QorConfigurationImport
{
public:
    using Profile = core::helpers::riding_behaviour::QorCustomizationProfile;
    using Values = core::data::QuorraXMLDataFile::Values;

    struct Hooks
    {
        // The file's profile becomes the working profile (called before any control changes).
        std::function<void(const Profile&)> adoptProfile;
        // After the toggles: match the preset list and move the sliders (only with a profile).
        std::function<void()> showProfile;
        // Sets the kick-overrun toggle as the page's own change (no notice).
        std::function<void(bool)> setOverrun;
    };

    QorConfigurationImport(QWidget* root, std::shared_ptr<core::settings::Settings> settings, Hooks hooks);

    // Reads, checks and applies the file. A failure prints its message and the import's error
    // line and changes nothing; the answer tells whether the view was filled.
    bool importFile(const QString& path);

    // The reason the parsed tables cannot be imported, or none.
    static std::optional<QString> check(const Values& configuration, const Values& extra);

    static inline const QString FAILURE_LINE = QStringLiteral("There was an exception opening the File Chooser");

private:
    void applyConfiguration(const Values& values);
    void applyExtra(const Values& values);
    template <class T>
    T* find(const char* name) const;
    void setText(const char* name, const QString& text) const;
    void setChecked(const char* name, bool on) const;
    QString speedText(double kmh) const;

    QPointer<QWidget> m_root;
    std::shared_ptr<core::settings::Settings> m_settings;
    Hooks m_hooks;
};

} // namespace gantrel::basic::controllers
