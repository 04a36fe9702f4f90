#include "core/helpers/riding_behaviour/quorra/QorCustomizerXMLDataFile.h"

#include "core/helpers/riding_behaviour/StoredProfileText.h"
#include "utility/OutputConsole.h"

#include <QDomNodeList>

namespace gantrel::core::helpers::riding_behaviour {

namespace {

struct BadProfile
{
    QString message;
};

std::int32_t intAttribute(const QDomElement& element, const QString& name)
{
    const QString text = element.attribute(name, QString(QLatin1String("")));
    const auto value = StoredProfileText::parseInt(text);
    if (!value)
        throw BadProfile{QStringLiteral("Attribute \"%1\" of \"Mode\" is not an integer: \"%2\"").arg(name, text)};
    return *value;
}

} // namespace

std::optional<QorCustomizationProfile> QorCustomizerXMLDataFile::importProfile(const QDomElement& element)
{
    try {
        const QString name = element.attribute(QStringLiteral("name"), QString(QLatin1String("")));
        QorCustomizationProfile::Settings settings;
        const QDomNodeList modes = element.elementsByTagName(QStringLiteral("Mode"));
        for (int i = 0; i < modes.count(); ++i) {
            const QDomElement m = modes.item(i).toElement();
            const std::int32_t level = intAttribute(m, QStringLiteral("level"));
            const std::int32_t maxPower = intAttribute(m, QStringLiteral("maxPower"));
            const std::int32_t rampUp = intAttribute(m, QStringLiteral("rampUp"));
            const std::int32_t supportFactor = intAttribute(m, QStringLiteral("supportFactor"));
            const auto mode = QorSupportSetting::modeOfLevel(level);
            if (!mode)
                throw BadProfile{QStringLiteral("Mode level %1 is not 1, 2 or 3").arg(level)};
            settings.insert_or_assign(*mode, QorSupportSetting(maxPower, supportFactor, rampUp));
        }
        QorCustomizationProfile profile(name, std::move(settings));
        if (!profile.hasValidSettings())
            return std::nullopt;
        return profile;
    } catch (const BadProfile& e) {
        if (auto console = utility::OutputConsole::instance())
            console->debugError(QStringLiteral("Support profile not readable: ") + e.message);
        return std::nullopt;
    }
}

} // namespace gantrel::core::helpers::riding_behaviour
