#pragma once
// The customizer page on a simulated Torvel unit: the unit answers the riding-behaviour read with
// the values a test gives and keeps what a write sends; the preference store is a temporary file;
// file choices and the browser are stand-ins the test sets.
#include "basic/controllers/DoubleSlider.h"
#include "basic/controllers/brenna/RidingBehaviourController.h"

#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/helpers/MessageBundle.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "support/arvion/TorvelOnSimulatedUnit.h"
#include "support/core/ShellFixture.h"
#include "support/connectivity/SpawnedProcess.h"
#include "support/utility/Eventually.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace gantrel::test {
inline namespace riding_behaviour_page {

using basic::controllers::DoubleSlider;
using basic::controllers::RidingBehaviourController;
using core::helpers::riding_behaviour::CustomizationProfile;
using core::helpers::riding_behaviour::SupportSetting;
using MODE = SupportSetting::MODE;
using Q = basic::controllers::PresetMatching::Quantity;

// Per mode: max power (W), support torque (the unit's number), ramp-up, reactivity.
using UnitValues = std::array<std::array<int, 4>, 3>;

inline QByteArray ridingPayload(const UnitValues& v)
{
    QByteArray p;
    for (const auto& m : v) {
        p.append(static_cast<char>(m[2]));
        p.append(static_cast<char>(m[1] & 0xFF)).append(static_cast<char>(m[1] >> 8));
        p.append(static_cast<char>(m[0] & 0xFF)).append(static_cast<char>(m[0] >> 8));
    }
    for (const auto& m : v)
        p.append(static_cast<char>(m[3]));
    return p;
}

// The values of a profile as the unit holds them.
inline UnitValues unitValuesOf(const CustomizationProfile& p)
{
    UnitValues v{};
    for (std::size_t m = 0; m < 3; ++m) {
        const SupportSetting& s = p.getSupportSettings()->at(SupportSetting::kModes[m]);
        v[m] = {s.getMaxPower(), s.getSupportFactorTorque(), s.getRampUp(), 50};
    }
    return v;
}

class TestRidingPage : public RidingBehaviourController
{
public:
    std::optional<QString> exportChoice;
    std::optional<QString> importChoice;
    QString suggested;
    QStringList opened;

    void attach(const std::shared_ptr<::gantrel::arvion::torvel::Torvel>& torvel, const core::helpers::BundlePtr& bundle)
    {
        m_torvel = torvel;
        m_bundle = bundle;
        m_animationEnabled = false;
    }

protected:
    std::optional<QString> chooseExportFile(const QString& name) override
    {
        suggested = name;
        return exportChoice;
    }
    std::optional<QString> chooseImportFile() override { return importChoice; }
    void openAddress(const QString& address) override { opened << address; }
};

class RidingBehaviourPageFixture : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        core::helpers::ui::MaterialDialog::setDefaultTimings({1});
        RidingBehaviourController::setDefaultTimings(m_timings);
    }
    void TearDown() override
    {
        m_page.reset();
        delete m_view;
        m_view = nullptr;
        m_unit.reset();
        RidingBehaviourController::setDefaultTimings({});
        ShellFixture::TearDown();
    }

    // A connected unit of that software version holding `values`.
    void plug(double version = 2.21, const UnitValues& values = unitValuesOf(CustomizationProfile::MODERATE()))
    {
        ::gantrel::arvion::torvel::usb::USBCommunicator::Timings link;
        link.answer = std::chrono::milliseconds(300);
        m_unit = std::make_unique<arvion::TorvelOnSimulatedUnit>(version, link);
        m_unit->unit().setKeepsRidingBehaviour(true);
        m_unit->unit().setAnswer(3, 6, ridingPayload(values));
    }
    // The unit's values as the model last decoded them.
    void readUnit()
    {
        const std::size_t before = m_unit->unit().receivedFrames(3, 6).size();
        m_unit->torvel().readRidingBehaviourData();
        ASSERT_TRUE(m_unit->unit().waitForFrames(3, 6, before + 1));
        ASSERT_TRUE(eventually([&] { return m_unit->unit().waitUntilSent(std::chrono::milliseconds(50)); }));
    }
    std::shared_ptr<::gantrel::arvion::torvel::Torvel> torvelPointer()
    {
        if (!m_unit)
            return nullptr;
        return std::shared_ptr<::gantrel::arvion::torvel::Torvel>(std::shared_ptr<void>(), &m_unit->torvel());
    }

    // `shown`: the view is shown (and so painted); the thread test keeps Qt's own image workers
    // out of the picture by leaving it hidden.
    TestRidingPage& open(const QString& language = QStringLiteral("en"), bool shown = true)
    {
        RidingBehaviourController::setDefaultTimings(m_timings);
        m_page = std::make_shared<TestRidingPage>();
        m_view = RidingBehaviourController::buildView();
        auto bundle = core::helpers::MessageBundle::fromFile(
            QStringLiteral(":/core/assets/Bundles_") + language + QStringLiteral(".properties"), language);
        core::ViewLoader::resolveTexts(m_view, bundle);
        m_page->attach(torvelPointer(), bundle);
        m_page->bindView(m_view);
        m_page->onLoad();
        m_view->resize(1400, 1000);
        if (shown)
            m_view->show();
        m_page->onLayOut();
        QCoreApplication::processEvents();
        return *m_page;
    }

    template <class T = QWidget>
    T* find(const char* name) const
    {
        return m_view->findChild<T*>(QLatin1String(name));
    }
    DoubleSlider* slider(MODE mode, Q q) const { return m_page->slider(mode, q); }
    int value(MODE mode, Q q) const
    {
        const auto& s = m_page->loadedProfile().getSupportSettings()->at(mode);
        return q == Q::MAX_POWER ? s.getMaxPower() : q == Q::SUPPORT_FACTOR ? s.getSupportFactor() : s.getRampUp();
    }
    // A button of a pop-up shown over the page, once it shows.
    QPushButton* popUpButton(const QString& text) const
    {
        QPushButton* found = nullptr;
        eventually(
            [&] {
                for (auto* b : m_view->findChildren<QPushButton*>())
                    if (b->text() == text && b->isVisible())
                        found = b;
                return found != nullptr;
            },
            std::chrono::milliseconds(3000));
        return found;
    }
    bool popUpShows(const QString& text) const
    {
        for (auto* l : m_view->findChildren<QLabel*>())
            if (l->isVisible() && l->text().contains(text))
                return true;
        return false;
    }
    bool saveEnabled() const { return find<QPushButton>("saveButton")->isEnabled(); }
    bool shown(const char* name) const { return !find(name)->isHidden(); }
    QComboBox* combo() const { return find<QComboBox>("profilesComboBox"); }

    RidingBehaviourController::Timings m_timings{std::chrono::milliseconds(5000), std::chrono::milliseconds(200),
                                                 std::chrono::milliseconds(5000)};
    std::unique_ptr<arvion::TorvelOnSimulatedUnit> m_unit;
    std::shared_ptr<TestRidingPage> m_page;
    QWidget* m_view = nullptr;
};

// A stored profile with the values of `from` under that name.
inline CustomizationProfile storedProfile(const QString& name, const CustomizationProfile& from)
{
    CustomizationProfile p(from);
    p.setName(name);
    p.saveToDisk();
    return p;
}

} // namespace riding_behaviour_page
} // namespace gantrel::test
