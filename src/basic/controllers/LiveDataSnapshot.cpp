#include "basic/controllers/LiveDataSnapshot.h"

#include "core/helpers/CustomFileChooser.h"
#include "core/helpers/PngImageEncoder.h"
#include "utility/CheckedFileWriter.h"
#include "utility/OutputConsole.h"

#include <QWidget>

namespace gantrel::basic::controllers {

void LiveDataSnapshot::save(QWidget* pane, const QString& proposedName,
                            const std::function<std::optional<QString>(const QString&)>& choose,
                            const QString& failureText)
{
    if (!pane)
        return;
    const QImage image = render(*pane);
    const std::optional<QString> chosen = choose(proposedName);
    if (chosen)
        (void)write(image, *chosen, failureText);
}

QImage LiveDataSnapshot::render(QWidget& pane)
{
    QImage image(pane.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    pane.render(&image);
    return image;
}

std::optional<QString> LiveDataSnapshot::choose(const QString& title, const QString& proposedName, QWidget* owner)
{
    core::helpers::CustomFileChooser chooser;
    chooser.setTitle(title);
    chooser.getExtensionFilters().append({QStringLiteral("PNG"), {QStringLiteral("*.png")}});
    chooser.setInitialDirectory();
    return chooser.showSaveDialog(owner, proposedName);
}

bool LiveDataSnapshot::write(const QImage& image, const QString& path, const QString& failureText)
{
    core::helpers::PngImageEncoder encoder(image);
    const std::optional<QByteArray> png = encoder.encodePng();
    if (png && utility::CheckedFileWriter::write(path, *png))
        return true;
    if (auto console = utility::OutputConsole::instance())
        console->printError(failureText);
    return false;
}

} // namespace gantrel::basic::controllers
