#pragma once
// Shared set-up of the pop-up suites: a shown container, short transitions, a small bundle, and
// waiting for posted UI work.

#include "core/helpers/Utilities.h"
#include "core/helpers/popups/PopUpHost.h"
#include "core/helpers/ui/MaterialDialog.h"

#include "support/core/RestoredSources.h"
#include "support/utility/Eventually.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace gantrel::tests {

using ::gantrel::test::eventually;

// MaterialDialogs that are direct children of the container.
inline QList<core::helpers::ui::MaterialDialog*> dialogsIn(QWidget* container)
{
    return container->findChildren<core::helpers::ui::MaterialDialog*>(Qt::FindDirectChildrenOnly);
}

class PopUpFixture : public ::testing::Test
{
protected:
    // Declared first, so it puts the hub's sources back after everything else is gone.
    test::RestoredSources m_restoredSources;
    void SetUp() override
    {
        core::helpers::ui::MaterialDialog::setDefaultTimings({20});
        core::helpers::BundlePtr bundle = core::helpers::MessageBundle::parse(
            "customizer.continue_button=Continue\ncustomizer.cancel_button=Cancel\n");
        core::helpers::Utilities::setBundleSources([bundle] { return bundle; }, [bundle] { return bundle; });
        container.resize(800, 600);
        container.show();
        container.activateWindow();
    }
    // The one open dialog of the container, once it has fully opened.
    core::helpers::ui::MaterialDialog* openDialog(QWidget* in = nullptr)
    {
        QWidget* where = in != nullptr ? in : &container;
        core::helpers::ui::MaterialDialog* found = nullptr;
        eventually([&] {
            const auto dialogs = dialogsIn(where);
            found = dialogs.size() == 1 && dialogs[0]->isFullyOpen() ? dialogs[0] : nullptr;
            return found != nullptr;
        });
        return found;
    }
    static void pressKey(QWidget* dialog, Qt::Key key)
    {
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : dialog;
        QTest::keyClick(target, key);
    }

    QWidget container;
};

} // namespace gantrel::tests
