#include "basic/controllers/brenna/ProfileLibraryPane.h"

#include "basic/controllers/brenna/ProfileNames.h"
#include "core/helpers/CustomFileChooser.h"
#include "core/helpers/popups/Confirmation.h"
#include "core/helpers/riding_behaviour/brenna/CustomizerXMLDataFile.h"
#include "core/helpers/validators/ASCIISerialNumberValidator.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace gantrel::basic::controllers {

using core::helpers::popups::Confirmation;
using core::helpers::riding_behaviour::CustomizerXMLDataFile;
using core::helpers::riding_behaviour::SupportSetting;
using core::helpers::ui::MaterialDialog;

ProfileLibraryPane::ProfileLibraryPane(core::controllers::BaseController& page, Host& host) : m_page(page), m_host(host)
{
}

// ---- the list and its bar ---------------------------------------------------------------------

ProfileLibraryPane::Profile* ProfileLibraryPane::comboProfile(int i) const
{
    return i >= 0 && i < comboCount() ? m_comboProfiles[static_cast<std::size_t>(i)].get() : nullptr;
}

ProfileLibraryPane::Profile* ProfileLibraryPane::selectedProfile() const
{
    auto* combo = control<QComboBox>("profilesComboBox");
    return combo ? comboProfile(combo->currentIndex()) : nullptr;
}

void ProfileLibraryPane::select(int index)
{
    if (auto* combo = control<QComboBox>("profilesComboBox"))
        combo->setCurrentIndex(index);
}

void ProfileLibraryPane::rememberStored(const Profile& profile)
{
    if (!profile.getId())
        return;
    auto copy = std::make_unique<Profile>(profile);
    m_customProfiles[*profile.getId()] = {profile.hashCode(), std::move(copy)};
}

void ProfileLibraryPane::insertComboProfile(int at, std::unique_ptr<Profile> profile)
{
    auto* combo = control<QComboBox>("profilesComboBox");
    const QString shown = profile->toString();
    m_fillingCombo = true;
    m_comboProfiles.insert(m_comboProfiles.begin() + at, std::move(profile));
    combo->insertItem(at, shown);
    m_fillingCombo = false;
}

void ProfileLibraryPane::loadSavedProfiles()
{
    auto* combo = control<QComboBox>("profilesComboBox");
    if (!combo)
        return;
    m_fillingCombo = true;
    combo->clear();
    m_comboProfiles.clear();
    for (auto& p : Profile::loadSavedProfiles()) {
        rememberStored(p);
        combo->addItem(p.toString());
        m_comboProfiles.push_back(std::make_unique<Profile>(std::move(p)));
    }
    combo->setCurrentIndex(-1);
    m_fillingCombo = false;
    connect(combo, &QComboBox::currentIndexChanged, this, [this](int i) { selectionChanged(i); });
    if (auto* field = control<QLineEdit>("profileTextField"))
        m_page.addValidator(field, new core::helpers::validators::ASCIISerialNumberValidator(20));
    showNormalView();
}

void ProfileLibraryPane::selectionChanged(int i)
{
    if (m_fillingCombo)
        return;
    auto* field = control<QLineEdit>("profileTextField");
    if (Profile* p = comboProfile(i)) {
        if (field)
            field->setText(p->getName().value_or(QString()));
        m_host.loadProfile(*p);
        m_host.profileStateChanged();
    } else if (field) {
        field->clear();
    }
    updateBarVisibility();
}

bool ProfileLibraryPane::selectedModified() const
{
    const Profile* selected = selectedProfile();
    if (!selected || !selected->getId())
        return false;
    const auto it = m_customProfiles.find(*selected->getId());
    if (it == m_customProfiles.end())
        return false;
    // The hash only decides quickly that something changed; equal hashes still compare values.
    const Profile& working = m_host.workingProfile();
    if (it->second.first != working.hashCode())
        return true;
    return !it->second.second->hasEqualvalues(working);
}

void ProfileLibraryPane::updateSaveButton()
{
    auto* comboParent = control<QWidget>("profilesComboBoxParent");
    auto* save = control<QPushButton>("saveButton");
    if (!comboParent || !save || comboParent->isHidden())
        return;
    const Profile* selected = selectedProfile();
    if (!selected) {
        save->setEnabled(false);
        return;
    }
    if (!selected->getId() || !m_customProfiles.contains(*selected->getId()))
        return;
    save->setEnabled(selectedModified());
}

void ProfileLibraryPane::updateBarVisibility()
{
    const bool editing = !control<QWidget>("profileTextFieldParent")->isHidden();
    const bool selected = selectedProfile() != nullptr;
    control<QWidget>("editButtonParent")->setVisible(!editing && selected);
    control<QWidget>("deleteButtonParent")->setVisible(!editing && selected);
    control<QWidget>("newButtonParent")->setVisible(!editing);
    control<QWidget>("saveButtonParent")->setVisible(selected || editing);
}

bool ProfileLibraryPane::arrangeBar(const char* second)
{
    auto* bar = control<QWidget>("buttonBar");
    auto* layout = bar ? qobject_cast<QBoxLayout*>(bar->layout()) : nullptr;
    if (!layout)
        return false;
    for (const char* name :
         {"saveButtonParent", "editButtonParent", "cancelButtonParent", "deleteButtonParent", "newButtonParent"})
        layout->removeWidget(control<QWidget>(name));
    for (const char* name : {"saveButtonParent", second, "deleteButtonParent", "newButtonParent"})
        layout->addWidget(control<QWidget>(name));
    return true;
}

void ProfileLibraryPane::showNormalView()
{
    if (!arrangeBar("editButtonParent"))
        return;
    control<QWidget>("cancelButtonParent")->hide();
    control<QWidget>("profileTextFieldParent")->hide();
    control<QWidget>("profilesComboBoxParent")->show();
    const Profile* selected = selectedProfile();
    bool enabled = false;
    if (selected && selected->getId()) {
        const auto it = m_customProfiles.find(*selected->getId());
        enabled = it == m_customProfiles.end() || it->second.first != selected->hashCode()
                  || !it->second.second->hasEqualvalues(*selected);
    }
    control<QPushButton>("saveButton")->setEnabled(enabled);
    updateBarVisibility();
}

void ProfileLibraryPane::showEditView()
{
    if (!arrangeBar("cancelButtonParent"))
        return;
    control<QWidget>("editButtonParent")->hide();
    control<QWidget>("cancelButtonParent")->show();
    control<QWidget>("profileTextFieldParent")->show();
    control<QWidget>("profilesComboBoxParent")->hide();
    control<QPushButton>("saveButton")->setEnabled(true);
    auto* field = control<QLineEdit>("profileTextField");
    if (m_newProfile)
        field->clear();
    updateBarVisibility();
    field->setFocus();
    field->selectAll();
}

void ProfileLibraryPane::newProfile()
{
    m_newProfile = true;
    showEditView();
}

void ProfileLibraryPane::editProfileName()
{
    m_newProfile = false;
    showEditView();
}

void ProfileLibraryPane::saveProfile()
{
    auto* field = control<QLineEdit>("profileTextField");
    auto* combo = control<QComboBox>("profilesComboBox");
    if (!field || !combo || !m_page.validateTextFields({field}))
        return;
    auto p = std::make_unique<Profile>(m_host.workingProfile());
    const Profile* selected = selectedProfile();
    if (!m_newProfile && selected)
        p->setId(selected->getId());
    p->setName(field->text());
    try {
        p->saveToDisk();
    } catch (const std::exception& e) {
        m_host.showError("customizer.store_error", "The profile could not be stored.", QString::fromStdString(e.what()));
        return;
    }
    rememberStored(*p);
    const int current = combo->currentIndex();
    if (m_newProfile || current < 0) {
        insertComboProfile(0, std::move(p));
        if (combo->currentIndex() == 0)
            selectionChanged(0);
        else
            combo->setCurrentIndex(0);
    } else {
        const QString shown = p->toString();
        m_comboProfiles[static_cast<std::size_t>(current)] = std::move(p);
        m_fillingCombo = true;
        combo->setItemText(current, shown);
        m_fillingCombo = false;
        selectionChanged(current);
    }
    m_newProfile = false;
    showNormalView();
}

void ProfileLibraryPane::cancelEdit()
{
    if (auto* field = control<QLineEdit>("profileTextField")) {
        const Profile* selected = selectedProfile();
        field->setText(selected ? selected->getName().value_or(QString()) : QString());
    }
    m_newProfile = false;
    showNormalView();
    m_host.profileStateChanged();
}

void ProfileLibraryPane::deleteProfile()
{
    auto* combo = control<QComboBox>("profilesComboBox");
    Profile* selected = selectedProfile();
    if (!combo || !selected)
        return;
    try {
        selected->deleteFromDisk();
    } catch (const std::exception& e) {
        m_host.showError("customizer.store_error", "The profile could not be deleted.", QString::fromStdString(e.what()));
        return;
    }
    if (selected->getId())
        m_customProfiles.erase(*selected->getId());
    const int at = combo->currentIndex();
    combo->setCurrentIndex(-1);
    m_fillingCombo = true;
    combo->removeItem(at);
    m_comboProfiles.erase(m_comboProfiles.begin() + at);
    m_fillingCombo = false;
    showNormalView();
}

void ProfileLibraryPane::saveProfileFromView()
{
    auto* combo = control<QComboBox>("profilesComboBox");
    Profile* selected = selectedProfile();
    const Profile& working = m_host.workingProfile();
    if (!combo || !selected || selected->hasEqualvalues(working))
        return;
    // The stored object changes only once the store has taken the new values.
    auto updated = std::make_unique<Profile>(*selected);
    updated->setId(selected->getId());
    auto& target = *updated->getSupportSettings();
    for (const auto mode : SupportSetting::kModes) {
        const SupportSetting& from = working.getSupportSettings()->at(mode);
        SupportSetting& to = target.at(mode);
        to.setMaxPower(from.getMaxPower());
        to.setRampUp(from.getRampUp());
        to.setSupportFactor(from.getSupportFactor());
    }
    try {
        updated->saveToDisk();
    } catch (const std::exception& e) {
        m_host.showError("customizer.store_error", "The profile could not be stored.", QString::fromStdString(e.what()));
        return;
    }
    rememberStored(*updated);
    m_comboProfiles[static_cast<std::size_t>(combo->currentIndex())] = std::move(updated);
    control<QPushButton>("saveButton")->setEnabled(false);
}

// ---- import and export ------------------------------------------------------------------------

QList<QCheckBox*> ProfileLibraryPane::exchangeCheckBoxes() const
{
    auto* tiles = control<QWidget>("eximProfilesContaner");
    return tiles ? tiles->findChildren<QCheckBox*>() : QList<QCheckBox*>{};
}

void ProfileLibraryPane::prepareExchangeDialog(MaterialDialog* dialog)
{
    if (!dialog)
        return;
    m_importExportDialog = dialog;
    m_importExportDialog->setOverlayClose(true);
    control<QPushButton>("exportButtonDialog")->setEnabled(false);
    control<QPushButton>("importButtonDialog")->setEnabled(false);
}

void ProfileLibraryPane::showExchangeChoice(bool exporting, const std::vector<const Profile*>& profiles)
{
    control<QWidget>(exporting ? "importButtonDialogContainer" : "exportButtonDialogContainer")->hide();
    control<QWidget>(exporting ? "exportButtonDialogContainer" : "importButtonDialogContainer")->show();
    auto* tiles = control<QWidget>("eximProfilesContaner");
    for (QCheckBox* box : tiles->findChildren<QCheckBox*>())
        delete box;
    std::vector<const Profile*>& chosen = exporting ? m_profiles2Export : m_profiles2Import;
    chosen.clear();
    control<QLabel>("dialogHeaderLabel")
        ->setText(exporting ? text("customizer.popup_export_profile", "") : text("customizer.popup_import_profile", ""));
    auto* grid = static_cast<QGridLayout*>(tiles->layout());
    auto* button = control<QPushButton>(exporting ? "exportButtonDialog" : "importButtonDialog");
    button->setEnabled(false);
    int n = 0;
    for (const Profile* profile : profiles) {
        auto* box = new QCheckBox(profile->getName().value_or(QString()));
        box->setProperty("styleClass", QStringLiteral("MyCheckBox"));
        box->setMinimumSize(100, 30);
        connect(box, &QCheckBox::toggled, this, [profile, button, &chosen](bool on) {
            std::erase(chosen, profile);
            if (on)
                chosen.push_back(profile);
            button->setEnabled(!chosen.empty());
        });
        box->setChecked(true);
        grid->addWidget(box, n / 3, n % 3);
        ++n;
    }
    m_importExportDialog->showDialog();
}

void ProfileLibraryPane::exportProfiles()
{
    if (m_comboProfiles.empty()) {
        // An empty choice with a button that can never be pressed says nothing: say why.
        Confirmation::show(m_host.popUpParent(), text("customizer.popup_attention", "Attention!"),
                           text("customizer.popup_nothing_to_export", "There is no stored profile to export."),
                           text("button.ok", "OK"), nullptr);
        return;
    }
    std::vector<const Profile*> stored;
    stored.reserve(m_comboProfiles.size());
    for (const auto& p : m_comboProfiles)
        stored.push_back(p.get());
    showExchangeChoice(true, stored);
}

void ProfileLibraryPane::exportXMLProfiles()
{
    // One profile is offered under its own name; several under the unit's.
    const QString suggested =
        m_profiles2Export.size() == 1
            ? ProfileNames::suggestedExportFileName(m_profiles2Export.front()->getName().value_or(QString()))
            : core::helpers::CustomFileChooser::defaultFileName(QStringLiteral("Brenna"), m_host.unitSerialNumber(),
                                                                QStringLiteral("xml"), QStringLiteral("profiles"));
    const std::optional<QString> file = m_host.chooseExportFile(suggested);
    if (!file)
        return;
    std::vector<Profile> profiles;
    profiles.reserve(m_profiles2Export.size());
    for (const Profile* p : m_profiles2Export)
        profiles.emplace_back(*p);
    try {
        CustomizerXMLDataFile::exportProfileList(profiles, *file);
    } catch (const std::exception& e) {
        // The dialog stays open with its ticks; an earlier file of that name is left as it was.
        m_host.showError("customizer.export_error", "The profiles could not be exported.",
                         QString::fromStdString(e.what()));
        return;
    }
    m_importExportDialog->close();
}

void ProfileLibraryPane::importProfiles()
{
    const std::optional<QString> file = m_host.chooseImportFile();
    if (!file)
        return;
    std::vector<Profile> read = CustomizerXMLDataFile::importProfileList(*file, m_page.role());
    // The ticks point into the candidates: drop them before the candidates go.
    m_profiles2Import.clear();
    m_importCandidates.clear();
    std::vector<const Profile*> candidates;
    candidates.reserve(read.size());
    for (auto& p : read) {
        m_importCandidates.push_back(std::make_unique<Profile>(std::move(p)));
        candidates.push_back(m_importCandidates.back().get());
    }
    showExchangeChoice(false, candidates);
}

void ProfileLibraryPane::importSelectedProfiles()
{
    auto* combo = control<QComboBox>("profilesComboBox");
    for (const Profile* source : m_profiles2Import) {
        auto p = std::make_unique<Profile>(*source);
        QStringList names;
        for (const auto& e : m_comboProfiles)
            names << e->getName().value_or(QString());
        bool dropped = false;
        for (const auto& e : m_comboProfiles) {
            if (e->getName() != p->getName())
                continue;
            if (e->hasEqualvalues(*p)) {
                dropped = true;
                break;
            }
            p->setName(ProfileNames::findIncrementalName(names, e->getName().value_or(QString())));
        }
        if (dropped)
            continue;
        try {
            p->saveToDisk();
        } catch (const std::exception& e) {
            m_host.showError("customizer.store_error", "The profile could not be stored.",
                             QString::fromStdString(e.what()));
            break;
        }
        rememberStored(*p);
        insertComboProfile(0, std::move(p));
        if (combo->currentIndex() == 0)
            selectionChanged(0);
        else
            combo->setCurrentIndex(0);
    }
    m_profiles2Import.clear();
    control<QPushButton>("importButtonDialog")->setEnabled(false);
    m_importExportDialog->close();
}

void ProfileLibraryPane::cancelImportExport()
{
    m_importExportDialog->close();
    m_profiles2Import.clear();
    m_profiles2Export.clear();
    control<QPushButton>("importButtonDialog")->setEnabled(false);
    control<QPushButton>("exportButtonDialog")->setEnabled(false);
}

} // namespace gantrel::basic::controllers
