#pragma once
// The snapshot of a live-data page, shared by the pages of every family: the picture of the
// tile pane, the save dialog for it and the PNG file written from it. Each page keeps its own
// file name, dialog title and failure text and passes them in.
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace gantrel::basic::controllers {

class LiveDataSnapshot
{
public:
    LiveDataSnapshot() = delete;

    // The save of a page's snapshot: the picture is taken first, so that it shows the values of
    // the moment of the click, then `choose` asks for the file, then the picture is written
    // there. Nothing happens without a pane or when the choice is cancelled.
    static void save(QWidget* pane, const QString& proposedName,
                     const std::function<std::optional<QString>(const QString&)>& choose, const QString& failureText);
    // The whole pane, also the parts scrolled out of view, on white.
    static QImage render(QWidget& pane);
    // The save dialog for a PNG file over `owner`; none when it was cancelled.
    static std::optional<QString> choose(const QString& title, const QString& proposedName, QWidget* owner);
    // Encodes the picture as PNG and writes it to `path`; on failure `failureText` goes to the
    // console as an error and false comes back.
    static bool write(const QImage& image, const QString& path, const QString& failureText);
};

} // namespace gantrel::basic::controllers
