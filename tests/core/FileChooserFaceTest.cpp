// File and folder dialogs opened over the program's window show names in their real case: the
// window's capitals-only face does not reach the dialogs' lists and fields.
#include "core/ServiceGantrelApp.h"
#include "core/helpers/CustomDirectoryChooser.h"
#include "core/helpers/CustomFileChooser.h"
#include "support/core/ShellFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QFontInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

namespace gantrel::test {
namespace {

// Opens the program's own file and folder choosers over a styled window and reads the fonts of the
// dialog from inside its modal loop. SetUp gives the owner window the program's style sheet and
// puts a folder and a file in the temporary directory. The test passes each chooser to
// facesWhileOpen, where a timer callback waits for entries, collects the faces and cancels the
// dialog, and then compares every face found.
class FileChooserFaceTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(QDir(tempPath({})).mkpath(QStringLiteral("home2")));
        QFile file(tempPath(QStringLiteral("Report_a.pdf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        m_owner.setStyleSheet(core::ServiceGantrelApp::getStyles().join(QLatin1Char('\n')));
        m_owner.resize(900, 600);
        m_owner.show();
    }
    void TearDown() override
    {
        m_owner.hide();
        ShellFixture::TearDown();
    }

    // Opens a dialog with `open` and, once it shows its entries, records the faces of its views
    // and fields; then cancels it.
    QStringList facesWhileOpen(const std::function<void()>& open)
    {
        QStringList faces;
        bool done = false;
        // Refers to the locals of this call, so `open` must block until the dialog has closed.
        // While no file dialog is the active modal widget, the list of views is empty and the
        // callback just tries again.
        std::function<void()> look = [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            const auto views = dialog ? dialog->findChildren<QAbstractItemView*>() : QList<QAbstractItemView*>{};
            bool listed = false;
            // The sidebar has rows of its own and says nothing about the folder's entries.
            // Counting under rootIndex() takes only the rows of the folder on show, not those at
            // the top of the model.
            for (auto* view : views)
                listed = listed
                         || (view->isVisible() && view->objectName() != QLatin1String("sidebar") && view->model()
                             && view->model()->rowCount(view->rootIndex()) > 0);
            if (!listed) {
                QTimer::singleShot(20, look);
                return;
            }
            // QFontInfo gives the family really used after font matching, where QFont would only
            // repeat the family asked for.
            for (auto* view : views)
                if (view->isVisible())
                    faces << QFontInfo(view->font()).family();
            for (auto* edit : dialog->findChildren<QLineEdit*>())
                if (edit->isVisible())
                    faces << QFontInfo(edit->font()).family();
            const QString dir = qEnvironmentVariable("GANTREL_SCREENSHOT_DIR");
            // Both dialogs save under the same name, so the picture of the later one remains.
            if (!dir.isEmpty())
                dialog->grab().save(dir + QStringLiteral("/file_dialog.png"));
            done = true;
            dialog->reject();
        };
        // Queued before open() because that call blocks; the dialog's own event loop then runs the
        // callback.
        QTimer::singleShot(0, look);
        open();
        EXPECT_TRUE(done);
        return faces;
    }

    QWidget m_owner;
};

} // namespace

TEST_F(FileChooserFaceTest, NamesInFileAndFolderDialogsAreShownInAFaceWithSmallLetters)
{
    const struct
    {
        const char* what;
        std::function<void()> open;
    } cases[] = {
        {"file dialog",
         [&] {
             core::helpers::CustomFileChooser chooser;
             chooser.setTitle(QStringLiteral("Export Config File"));
             EXPECT_FALSE(chooser.showOpenDialog(&m_owner).has_value());
         }},
        {"folder dialog",
         [&] {
             core::helpers::CustomDirectoryChooser chooser(tempPath({}));
             chooser.setTitle(QStringLiteral("Choose Folder"));
             EXPECT_FALSE(chooser.showDialog(&m_owner).has_value());
         }},
    };
    // The window's buttons are set in the capitals-only face, which the dialogs must not take.
    QPushButton command(QStringLiteral("SAVE"), &m_owner);
    // A style sheet's font is applied when a widget is polished, normally at its first show. This
    // button is never shown, so without the call the next check would read an unstyled font.
    command.ensurePolished();
    ASSERT_EQ(QFontInfo(command.font()).family(), "Bebas Neue");
    QDir::setCurrent(tempPath({}));
    for (const auto& c : cases) {
        const QStringList faces = facesWhileOpen(c.open);
        // With an empty list the loop below would check nothing and still pass.
        ASSERT_FALSE(faces.isEmpty()) << c.what;
        for (const QString& face : faces)
            EXPECT_EQ(face, "DejaVu Sans") << c.what;
    }
}

} // namespace gantrel::test
