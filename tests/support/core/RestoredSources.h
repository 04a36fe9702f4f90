#pragma once
// Keeps the text, role and pop-up sources the application hub installs once at start, and puts
// them back when it goes: a test that replaces or clears them leaves them as it found them, so a
// later test of the same program finds the hub's texts.
#include "core/helpers/Utilities.h"
#include "core/helpers/popups/PopUpHost.h"

namespace gantrel::test {

class RestoredSources
{
public:
    RestoredSources() = default;
    RestoredSources(const RestoredSources&) = delete;
    RestoredSources& operator=(const RestoredSources&) = delete;
    ~RestoredSources()
    {
        using core::helpers::Utilities;
        using core::helpers::popups::PopUpHost;
        Utilities::setBundleSources(m_bundles.first, m_bundles.second);
        Utilities::setRoleSource(m_role);
        PopUpHost::setAnimationSource(m_animation);
        PopUpHost::setRootStackSource(m_rootStack);
    }

private:
    std::pair<core::helpers::Utilities::BundleSource, core::helpers::Utilities::BundleSource> m_bundles =
        core::helpers::Utilities::bundleSources();
    core::helpers::Utilities::RoleSource m_role = core::helpers::Utilities::roleSource();
    core::helpers::popups::PopUpHost::AnimationSource m_animation = core::helpers::popups::PopUpHost::animationSource();
    core::helpers::popups::PopUpHost::RootStackSource m_rootStack = core::helpers::popups::PopUpHost::rootStackSource();
};

} // namespace gantrel::test
