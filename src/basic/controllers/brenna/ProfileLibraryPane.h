#pragma once
// The customizer page's library of stored profiles: the profile list and its bar (new, rename,
// save, delete), the names a user gives, whether the selected profile differs from the working
// values, and the exchange dialog that exports stored profiles to an XML file or imports them.
#include "basic/controllers/brenna/PageControls.h"
#include "core/helpers/riding_behaviour/brenna/CustomizationProfile.h"
#include "core/helpers/ui/MaterialDialog.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QWidget;

namespace gantrel::basic::controllers {

class ProfileLibraryPane : public QObject
{
    Q_OBJECT
public:
    using Profile = core::helpers::riding_behaviour::CustomizationProfile;

    // What the pane asks of its page.
    class Host
    {
    public:
        // The values the page's sliders show.
        virtual Profile& workingProfile() = 0;
        // A stored profile was chosen: the page shows its values.
        virtual void loadProfile(const Profile& profile) = 0;
        // A profile was chosen or an edit ended: the page checks its presets and save button again.
        virtual void profileStateChanged() = 0;
        // Where pop-ups over the page go.
        virtual QWidget* popUpParent() const = 0;
        virtual void showError(const QString& key, const QString& fallback, const QString& detail) = 0;
        // File choices; none when cancelled.
        virtual std::optional<QString> chooseExportFile(const QString& suggestedName) = 0;
        // The connected unit's serial number for the offered file name; empty while unknown.
        virtual QString unitSerialNumber() const { return QString(); }
        virtual std::optional<QString> chooseImportFile() = 0;

    protected:
        ~Host() = default;
    };

    // The page gives its view, bundle, role and text-field validation.
    ProfileLibraryPane(core::controllers::BaseController& page, Host& host);

    // Fills the list from the store, nothing selected, and shows the bar.
    void loadSavedProfiles();
    // Takes the exchange dialog (none: the view has no exchange content).
    void prepareExchangeDialog(core::helpers::ui::MaterialDialog* dialog);

    // Profile bar.
    void newProfile();
    void editProfileName();
    void saveProfile();
    void deleteProfile();
    void cancelEdit();
    // Stores the working values into the selected profile when they differ (before a write).
    void saveProfileFromView();
    // Selects a list entry (-1: none).
    void select(int index);
    // Enables the save button while the selected stored profile differs from the working values.
    void updateSaveButton();

    // Exchange dialog.
    void exportProfiles();
    void importProfiles();
    void exportXMLProfiles();
    void importSelectedProfiles();
    void cancelImportExport();

    // The stored profile of a list entry.
    Profile* comboProfile(int index) const;
    int comboCount() const { return static_cast<int>(m_comboProfiles.size()); }
    Profile* selectedProfile() const;
    core::helpers::ui::MaterialDialog* importExportDialog() const { return m_importExportDialog; }
    const std::vector<const Profile*>& profiles2Export() const { return m_profiles2Export; }
    const std::vector<const Profile*>& profiles2Import() const { return m_profiles2Import; }
    QList<QCheckBox*> exchangeCheckBoxes() const;

private:
    template <class T>
    T* control(const char* name) const
    {
        return m_controls.control<T>(name);
    }
    QString text(const char* key, const char* fallback) const { return m_controls.text(key, fallback); }

    // Puts the bar's buttons in their order, `second` after save; false when the view has no bar.
    bool arrangeBar(const char* second);
    void showNormalView();
    void showEditView();
    void selectionChanged(int index);
    void updateBarVisibility();
    // Whether the selected stored profile's values differ from the working profile.
    bool selectedModified() const;
    void rememberStored(const Profile& profile);
    void insertComboProfile(int index, std::unique_ptr<Profile> profile);
    // Shows the exchange dialog for an export or an import with one ticked box per profile,
    // three to a row; the chosen list follows the ticks.
    void showExchangeChoice(bool exporting, const std::vector<const Profile*>& profiles);

    core::controllers::BaseController& m_page;
    const PageControls m_controls{m_page};
    Host& m_host;

    std::vector<std::unique_ptr<Profile>> m_comboProfiles; // parallel to the combo's items
    // Per stored id: the value hash (fast path) and the values when last loaded or saved.
    std::map<QString, std::pair<std::int32_t, std::unique_ptr<Profile>>> m_customProfiles;
    bool m_newProfile = false;
    bool m_fillingCombo = false;

    std::vector<const Profile*> m_profiles2Export;
    std::vector<const Profile*> m_profiles2Import;
    std::vector<std::unique_ptr<Profile>> m_importCandidates;
    QPointer<core::helpers::ui::MaterialDialog> m_importExportDialog;
};

} // namespace gantrel::basic::controllers
