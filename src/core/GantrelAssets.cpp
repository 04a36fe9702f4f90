#include "core/GantrelAssets.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QThread>

#include <future>
#include <mutex>
#include <system_error>
#include <utility>

namespace gantrel::core {

namespace {

struct Assets
{
    std::recursive_mutex mutex;
    bool loaded = false;
    // The faces the style sheets name, registered on a worker at start, and then the window
    // icon's picture, read there (see prefetch); the icon is made from it on first use.
    std::shared_future<QImage> load;
    QIcon icon;
    QStringList styles;
};

Assets& assets()
{
    static Assets a;
    return a;
}

// Registers the faces the style sheets name, then reads the window icon's picture. The first
// registration makes fontconfig scan the system's fonts, several milliseconds at start;
// QFontDatabase is thread-safe, so this runs on a worker while the rest of the start goes on.
QImage loadAssetsOnWorker()
{
    for (const char* file : {"/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf",
                             "/usr/share/fonts/opentype/bebas-neue/BebasNeue-Bold.otf",
                             "/usr/share/fonts/opentype/bebas-neue/BebasNeue-Book.otf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    // In the pixel format of the window system's pixmaps: the icon made from it on the UI thread
    // then shares these pixels instead of keeping a converted copy beside them.
    return QImage(QStringLiteral(":/core/assets/icons/multiresolution_regular_new.png"))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Waits for the work prefetch started. Runs as a post routine too, so the worker is done
// before the application object it uses goes.
void waitForAssetLoads()
{
    std::shared_future<QImage> load;
    {
        std::lock_guard lock(assets().mutex);
        load = assets().load;
    }
    if (load.valid())
        load.wait();
}

QString colourised(QString qss)
{
    // Named colours of the main style sheet; roles refer to the base colours.
    static const std::pair<const char*, const char*> kColours[] = {
        {"@page-component-background", "#FFFFFF"},
        {"@header-background", "#FFFFFF"},
        {"@page-background", "#ECEFF1"},
        {"@auxiliary-color", "#007FFF"},
        {"@text-color", "#0A1119"},
        {"@auvel-color", "#16D013"},
        {"@merren-color", "#0A06C6"},
        {"@braxo-color", "#D91CAA"},
        {"@velko-blue", "#007FFF"},
        {"@velko-black", "#0A1119"},
        {"@velko-grey", "#ECEFF1"},
        {"@velko-white", "#FFFFFF"},
    };
    for (const auto& [name, value] : kColours)
        qss.replace(QString::fromLatin1(name), QString::fromLatin1(value));
    return qss;
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

void GantrelAssets::prefetch()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    std::lock_guard lock(assets().mutex);
    if (assets().load.valid())
        return;
    // Without a thread to be had the work runs on the first thread that waits for it.
    try {
        assets().load = std::async(std::launch::async, loadAssetsOnWorker).share();
    } catch (const std::system_error&) {
        assets().load = std::async(std::launch::deferred, loadAssetsOnWorker).share();
    }
    qAddPostRoutine(waitForAssetLoads);
}

void GantrelAssets::load()
{
    std::lock_guard lock(assets().mutex);
    if (assets().loaded)
        return;
    assets().loaded = true;
    prefetch();
    assets().styles = {colourised(readText(QStringLiteral(":/core/assets/stylesheet/fonts.qss"))),
                       colourised(readText(QStringLiteral(":/core/assets/stylesheet/main.qss")))};
}

QIcon GantrelAssets::stageIcon()
{
    std::lock_guard lock(assets().mutex);
    // Pixmaps are made on the UI thread only.
    const QCoreApplication* app = QCoreApplication::instance();
    if (assets().icon.isNull() && assets().load.valid() && app && QThread::currentThread() == app->thread())
        assets().icon = QIcon(QPixmap::fromImage(assets().load.get()));
    return assets().icon;
}

QStringList GantrelAssets::styles()
{
    waitForAssetLoads(); // the style sheets name the faces loaded there
    std::lock_guard lock(assets().mutex);
    return assets().styles;
}

} // namespace gantrel::core
