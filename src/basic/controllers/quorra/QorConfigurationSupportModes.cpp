#include "basic/controllers/quorra/QorConfigurationSupportModes.h"

// The page's header shows its dialogs: their type comes first.
#include "core/helpers/ui/MaterialDialog.h"

#include "basic/controllers/quorra/QorConfigurationDataController.h"
#include "basic/controllers/quorra/QorConfigurationRules.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/ui/MaterialIcon.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QUuid>

namespace gantrel::basic::controllers {

using SupportSetting = core::helpers::riding_behaviour::QorSupportSetting;
using Profile = QorConfigurationDataController::Profile;

// Names specific to this file: it compiles in unity batches with other sources.
namespace {

// The nine sliders in row order (max power, support factor, ramp-up), mode by mode.
constexpr const char* kSupportSliderNames[9] = {
    "auvelMaxPowerSlider",      "merrenMaxPowerSlider",      "braxoMaxPowerSlider",
    "auvelSupportFactorSlider", "merrenSupportFactorSlider", "braxoSupportFactorSlider",
    "auvelRampUpSlider",        "merrenRampUpSlider",        "braxoRampUpSlider"};
// Slider ranges per row, as the support settings bound them.
constexpr int kSupportSliderRange[3][2] = {{60, 350}, {90, 420}, {0, 100}};

} // namespace

void QorConfigurationSupportModes::prepareRidingBehaviorView(QorConfigurationDataController& page)
{
    page.m_sliders.clear();
    page.m_sliderLabels.clear();
    for (int i = 0; i < 9; ++i) {
        auto* slider = page.control<QSlider>(kSupportSliderNames[i]);
        QString labelName = QLatin1String(kSupportSliderNames[i]);
        labelName.replace(QLatin1String("Slider"), QLatin1String("Label"));
        auto* label = page.m_viewRoot ? page.m_viewRoot->findChild<QLabel*>(labelName) : nullptr;
        page.m_sliders.append(slider);
        page.m_sliderLabels.append(label);
        if (!slider)
            continue;
        slider->setRange(kSupportSliderRange[i / 3][0], kSupportSliderRange[i / 3][1]);
        slider->setPageStep(1);
        slider->setTickPosition(QSlider::NoTicks);
        static constexpr const char* kModeClasses[] = {"auvel-slider", "merren-slider", "braxo-slider"};
        slider->setProperty("styleClass", QLatin1String(kModeClasses[i % 3]));
        QObject::connect(slider, &QSlider::valueChanged, &page, [&page, i](int value) { sliderChanged(page, i, value); });
    }
    // Each row title carries an information icon with the row's help.
    for (const char* row : {"maxPower", "supportRelation", "rampUp"}) {
        auto* title = page.control<QLabel>((QLatin1String(row) + QLatin1String("RowTitle")).toLatin1().constData());
        if (!title || !title->parentWidget() || !title->parentWidget()->layout())
            continue;
        const QString iconName = QLatin1String(row) + QLatin1String("InfoIcon");
        if (title->parentWidget()->findChild<QWidget*>(iconName))
            continue;
        auto* icon = new core::helpers::ui::MaterialIcon(QStringLiteral("INFO"), QColor(0x5F, 0x6B, 0x75), 16,
                                                         title->parentWidget());
        icon->setObjectName(iconName);
        icon->setToolTip(title->toolTip());
        auto* layout = static_cast<QBoxLayout*>(title->parentWidget()->layout());
        layout->addWidget(icon);
        layout->addStretch(1);
    }
    // The maker's presets and the user's stored profiles.
    auto fill = [](QComboBox* combo, const std::vector<Profile>& profiles) {
        const QSignalBlocker block(combo);
        combo->clear();
        for (std::size_t i = 0; i < profiles.size(); ++i)
            combo->addItem(profiles[i].toString(), static_cast<int>(i));
        combo->setCurrentIndex(-1);
    };
    page.m_defaultProfiles = Profile::getDefaultProfiles(page.role());
    page.m_storedProfiles = Profile::loadSavedProfiles();
    if (auto* combo = page.control<QComboBox>("velkoProfilesComboBox")) {
        fill(combo, page.m_defaultProfiles);
        QObject::connect(combo, &QComboBox::activated, &page, [&page, combo](int) {
            const int i = combo->currentData().toInt();
            profileChosen(page, i >= 0 && i < static_cast<int>(page.m_defaultProfiles.size()) ? &page.m_defaultProfiles[i]
                                                                                              : nullptr);
        });
    }
    if (auto* combo = page.control<QComboBox>("storedProfilesComboBox")) {
        fill(combo, page.m_storedProfiles);
        QObject::connect(combo, &QComboBox::activated, &page, [&page, combo](int) {
            const int i = combo->currentData().toInt();
            profileChosen(page, i >= 0 && i < static_cast<int>(page.m_storedProfiles.size()) ? &page.m_storedProfiles[i]
                                                                                             : nullptr);
        });
    }
    if (auto* combo = page.control<QComboBox>("storedProfilesComboBox")) {
        // The stored list shows only while it has entries, whoever changes it.
        auto follow = [combo] { combo->setVisible(combo->count() > 0); };
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            QObject::connect(combo->model(), signal, combo, follow);
        QObject::connect(combo->model(), &QAbstractItemModel::modelReset, combo, follow);
        follow();
    }
    page.setMotorPowerSliders();
}

void QorConfigurationSupportModes::profileChosen(QorConfigurationDataController& page, const Profile* chosen)
{
    // Compared by value: two different settings can share a hash.
    if (!chosen || !chosen->getSettings() || chosen->getSettings() == page.m_powerProfile->getSettings())
        return;
    page.m_powerProfile = std::make_unique<Profile>(*chosen);
    page.setMotorPowerSliders();
    page.setSupportValuesUnknown(false);
}

void QorConfigurationSupportModes::setSupportValuesUnknown(QorConfigurationDataController& page, bool unknown,
                                                           bool noMotor)
{
    page.m_supportValuesUnknown = unknown;
    if (auto* notice = page.control<QLabel>("supportValuesNotReadLabel")) {
        // The notice names its cause: a read that gave no values, or no motor at all.
        notice->setText(noMotor ? core::helpers::Utilities::getLocalizedString(
                            page.m_bundle, QStringLiteral("qor_config.support_values_no_motor"),
                            QStringLiteral("No motor answers: the sliders show the factory default until "
                                           "the motor's own values are read."))
                                : core::helpers::Utilities::getLocalizedString(
                                    page.m_bundle, QStringLiteral("qor_config.support_values_not_read"),
                                    QStringLiteral("The support values could not be read from the motor. The sliders "
                                                   "show the factory default; SET VALUES would write these over the "
                                                   "bike's values.")));
        notice->setVisible(unknown);
    }
}

void QorConfigurationSupportModes::showFactoryDefaultWithoutMotor(QorConfigurationDataController& page)
{
    page.m_powerProfile = std::make_unique<Profile>(Profile::FACTORY_DEFAULT());
    page.setMotorPowerSliders();
    page.setSupportValuesUnknown(true, true);
}

void QorConfigurationSupportModes::sliderChanged(QorConfigurationDataController& page, int index, int value)
{
    if (QLabel* label = page.m_sliderLabels.value(index))
        label->setText(QString::number(value) + (index / 3 == 2 ? QStringLiteral(" %") : QStringLiteral(" WATT")));
    if (page.m_isSliderChangedDynamically)
        return;
    auto& settings = page.m_powerProfile->getSettings();
    if (!settings)
        return;
    const auto mode = SupportSetting::kModes[index % 3];
    auto it = settings->find(mode);
    if (it == settings->end())
        return;
    switch (index / 3) {
    case 0:
        it->second.setMaxPower(value);
        break;
    case 1:
        it->second.setSupportFactor(value);
        break;
    default:
        it->second.setRampUp(value);
        break;
    }
    page.manipulationConsequences();
}

void QorConfigurationSupportModes::setMotorPowerSliders(QorConfigurationDataController& page)
{
    const auto& settings = page.m_powerProfile->getSettings();
    if (!settings)
        return;
    page.m_isSliderChangedDynamically = true;
    bool moved = false;
    for (int i = 0; i < 9; ++i) {
        auto it = settings->find(SupportSetting::kModes[i % 3]);
        if (it == settings->end())
            continue;
        const int value = i / 3 == 0   ? it->second.getMaxPower()
                          : i / 3 == 1 ? it->second.getSupportFactor()
                                       : it->second.getRampUp();
        if (QSlider* s = page.m_sliders.value(i)) {
            moved = moved || s->value() != value;
            s->setValue(value);
        }
    }
    page.m_isSliderChangedDynamically = false;
    // Moved sliders re-match the preset list once, over the complete new values.
    if (moved)
        page.manipulationConsequences();
}

void QorConfigurationSupportModes::manipulationConsequences(QorConfigurationDataController& page)
{
    auto* combo = page.control<QComboBox>("velkoProfilesComboBox");
    if (!combo || !page.m_powerProfile)
        return;
    // Matched by value: different settings can share a hash.
    const auto& settings = page.m_powerProfile->getSettings();
    int match = -1;
    for (int i = 0; i < combo->count() && match < 0; ++i) {
        const int k = combo->itemData(i).toInt();
        if (k >= 0 && k < static_cast<int>(page.m_defaultProfiles.size())
            && page.m_defaultProfiles[k].getSettings() == settings)
            match = i;
    }
    if (combo->currentIndex() != match)
        combo->setCurrentIndex(match);
}

void QorConfigurationSupportModes::sliderMoved(QorConfigurationDataController& page, int index, double value)
{
    if (QSlider* s = page.m_sliders.value(index))
        s->setValue(static_cast<int>(QorConfigurationRules::roundHalfUp(value)));
}

void QorConfigurationSupportModes::reloadStoredProfiles(QorConfigurationDataController& page)
{
    auto* combo = page.control<QComboBox>("storedProfilesComboBox");
    if (!combo)
        return;
    const int current = combo->currentData().toInt();
    // A null id stands for "none selected": stored profiles carry generated ids.
    const QUuid selectedId = combo->currentIndex() >= 0 && current < static_cast<int>(page.m_storedProfiles.size())
                                 ? page.m_storedProfiles[current].getId().value_or(QUuid())
                                 : QUuid();
    page.m_storedProfiles = Profile::loadSavedProfiles();
    const QSignalBlocker block(combo);
    combo->clear();
    int reselect = -1;
    for (std::size_t i = 0; i < page.m_storedProfiles.size(); ++i) {
        combo->addItem(page.m_storedProfiles[i].toString(), static_cast<int>(i));
        // The same stored profile is the one with the same id.
        if (!selectedId.isNull() && page.m_storedProfiles[i].getId() == selectedId)
            reselect = static_cast<int>(i);
    }
    combo->setCurrentIndex(reselect);
}

} // namespace gantrel::basic::controllers
