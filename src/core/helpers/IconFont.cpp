#include "core/helpers/IconFont.h"

#include <QFontDatabase>
#include <QHash>

namespace gantrel::core::helpers {

namespace {

struct GlyphRow
{
    const char* name;
    char16_t code;
};

// Code points of the glyphs the views use (Material Icons, filled set).
constexpr GlyphRow kGlyphs[] = {
    {"QR_CODE_2", 0xe00a},
    {"BAR_CHART", 0xe26b},
    {"CONSTRUCTION", 0xea3c},
    {"SYNC", 0xe627},
    {"AUTO_GRAPH", 0xe4fb},
    {"FORMAT_LIST_BULLETED", 0xe241},
    {"DIRECTIONS_BIKE", 0xe52f},
    {"BIOTECH", 0xea3a},
    {"TUNE", 0xe429},
    {"ARROW_DROP_UP", 0xe5c7},
    {"ARROW_DROP_DOWN", 0xe5c5},
    {"USB", 0xe1e0},
    {"HELP", 0xe887},
    {"SETTINGS", 0xe8b8},
    {"INFO", 0xe88e},
    {"ACCOUNT_CIRCLE", 0xe853},
    {"LOGOUT", 0xe9ba},
    {"WARNING", 0xe002},
    {"CHECK_CIRCLE", 0xe86c},
    {"CANCEL", 0xe5c9},
    {"UPDATE", 0xe923},
    {"SEND", 0xe163},
    {"DELETE", 0xe872},
    {"FOLDER_OPEN", 0xe2c8},
    {"REFRESH", 0xe5d5},
    {"PHOTO_CAMERA", 0xe412},
    {"STOP", 0xe047},
    {"PLAY_ARROW", 0xe037},
    {"LINK", 0xe157},
    {"LINK_OFF", 0xe16f},
    {"LOCK", 0xe897},
    {"BATTERY_1_BAR", 0xebd9},
    {"POWER", 0xe63c},
    {"POWER_OFF", 0xe646},
    {"REPORT_PROBLEM", 0xe8b2},
    {"CLOUD_DOWNLOAD", 0xe2c0},
    {"HOURGLASS_EMPTY", 0xe88b},
    {"DONE", 0xe876},
    {"CLOSE", 0xe5cd},
    {"EAST", 0xf1df},
    {"CACHED", 0xe86a},
    {"COMPUTER", 0xe30a},
    {"FILE_UPLOAD", 0xe2c6},
    {"UPLOAD", 0xf09b},
    {"ERROR", 0xe000},
    {"RADIO_BUTTON_CHECKED", 0xe837},
    {"RADIO_BUTTON_UNCHECKED", 0xe836},
    {"INFO_OUTLINE", 0xe88f},
    {"CAMERA", 0xe3af},
};

constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
    "/usr/share/fonts/woff/material-design-icons-iconfont/MaterialIcons-Regular.woff",
};

struct Loaded
{
    QString family;
    bool available = false;
};

const Loaded& loaded()
{
    static const Loaded l = [] {
        Loaded result;
        for (const char* file : kFontFiles) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            if (id < 0)
                continue;
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) {
                result.family = families.constFirst();
                result.available = true;
                break;
            }
        }
        if (!result.available)
            result.family = QStringLiteral("Material Icons"); // installed system-wide, if at all
        return result;
    }();
    return l;
}

} // namespace

QString IconFont::family()
{
    return loaded().family;
}

bool IconFont::isAvailable()
{
    return loaded().available;
}

QFont IconFont::font(int pixelSize)
{
    QFont f(family());
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QString IconFont::styleSheet(int pixelSize)
{
    return QStringLiteral("font-family: \"%1\"; font-size: %2px;").arg(family()).arg(pixelSize);
}

void IconFont::apply(QWidget* control, int pixelSize, const QString& extraStyle)
{
    if (!control)
        return;
    control->setFont(font(pixelSize));
    control->setStyleSheet(styleSheet(pixelSize) + (extraStyle.isEmpty() ? QString() : QStringLiteral(" ") + extraStyle));
}

QStringList IconFont::names()
{
    QStringList out;
    for (const auto& row : kGlyphs)
        out.append(QString::fromLatin1(row.name));
    return out;
}

QString IconFont::glyph(const QString& name)
{
    static const QHash<QString, char16_t> table = [] {
        QHash<QString, char16_t> t;
        for (const auto& row : kGlyphs)
            t.insert(QString::fromLatin1(row.name), row.code);
        return t;
    }();
    QString key = name.toUpper();
    if (key.endsWith(QLatin1String("_O")))
        key.chop(2);
    const auto it = table.constFind(key);
    return it == table.constEnd() ? QString() : QString(QChar(*it));
}

} // namespace gantrel::core::helpers
