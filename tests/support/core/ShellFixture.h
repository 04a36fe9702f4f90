#pragma once
// Test fixture for shell suites: a temporary preference store and a fresh application hub.

#include "core/ServiceGantrelApp.h"
#include "core/helpers/Preferences.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace gantrel::test {

class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        core::helpers::Preferences::setStoreFileForTesting(m_dir.filePath(QStringLiteral("preferences.ini")));
        core::ServiceGantrelApp::resetForTesting();
    }
    void TearDown() override
    {
        core::ServiceGantrelApp::resetForTesting();
        core::helpers::Preferences::setStoreFileForTesting(QString());
    }
    QString storeFile() const { return m_dir.filePath(QStringLiteral("preferences.ini")); }
    QString tempPath(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

} // namespace gantrel::test
