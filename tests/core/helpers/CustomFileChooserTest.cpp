// The save dialog's offered file name: how it is made from family, serial number, date and
// content, and that the dialog opens with it in its file name field.
#include "core/helpers/CustomFileChooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace gantrel::core::helpers {
namespace {

TEST(CustomFileChooserTest, DefaultFileNameJoinsFamilySerialDateAndContent)
{
    const QDate day(2026, 12, 29);
    const struct
    {
        const char* family;
        const char* serial;
        const char* extension;
        const char* content;
        const char* expected;
    } cases[] = {
        {"Brenna", "4711", "pdf", "", "Brenna_4711_2026-12-29.pdf"},
        {"Brenna", "4711", "csv", "fault_memory", "Brenna_4711_2026-12-29_fault_memory.csv"},
        // Unknown serial: left out, not an empty part.
        {"Quorra", "", "xml", "configuration", "Quorra_2026-12-29_configuration.xml"},
        {"Kovanta", "  ", "csv", "event_log", "Kovanta_2026-12-29_event_log.csv"},
        // A serial a file name cannot hold as it is.
        {"Quorra", "AB/12 3:4", "csv", "event_log", "Quorra_AB-12-3-4_2026-12-29_event_log.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CustomFileChooser::defaultFileName(QString::fromUtf8(c.family), QString::fromUtf8(c.serial),
                                                     QString::fromUtf8(c.extension), QString::fromUtf8(c.content), day),
                  QString::fromUtf8(c.expected))
            << c.expected;
}

TEST(CustomFileChooserTest, TheSaveDialogOpensWithTheDefaultName)
{
    QWidget owner;
    owner.show();
    CustomFileChooser chooser;
    chooser.setTitle(QStringLiteral("Save Diagnosis Report"));
    chooser.getExtensionFilters().append({QStringLiteral("PDF"), {QStringLiteral("*.pdf")}});
    QString offered;
    bool seen = false;
    std::function<void()> look = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, look);
            return;
        }
        seen = true;
        for (auto* edit : dialog->findChildren<QLineEdit*>())
            if (edit->isVisible() && !edit->text().isEmpty())
                offered = edit->text();
        dialog->reject();
    };
    QTimer::singleShot(0, look);
    EXPECT_FALSE(chooser.showSaveDialog(&owner, QStringLiteral("Brenna_4711_2026-12-29.pdf")).has_value());
    ASSERT_TRUE(seen);
    EXPECT_EQ(offered, QStringLiteral("Brenna_4711_2026-12-29.pdf"));
}

} // namespace
} // namespace gantrel::core::helpers
