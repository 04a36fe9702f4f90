#pragma once
// Changes the program's language as the technician does: the settings window is opened on the
// main window's bundle, the language is chosen and SAVE is clicked (which closes the window).
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/controllers/SettingsController.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace gantrel::test {

inline void switchLanguage(const QString& code)
{
    auto main = core::ServiceGantrelApp::getMainController();
    ASSERT_TRUE(main);
    auto settings = std::make_shared<core::controllers::SettingsController>();
    std::unique_ptr<QWidget> root(
        core::ServiceGantrelApp::getLoader()->load(settings->getViewResourcePath(), settings.get(), main->getBundle()));
    settings->onLayOut();
    auto* language = root->findChild<QComboBox*>(QStringLiteral("cbLanguage"));
    ASSERT_TRUE(language);
    const int index = language->findData(code);
    ASSERT_GE(index, 0) << code.toStdString();
    language->setCurrentIndex(index);
    testing::internal::CaptureStdout();
    settings->clickonSave();
    testing::internal::GetCapturedStdout(); // "Settings Saved"
    ASSERT_EQ(core::ServiceGantrelApp::getLocale(), code);
    QCoreApplication::processEvents(); // whatever the save queued (a rebuilt window) runs now
}

} // namespace gantrel::test
