#include "core/helpers/riding_behaviour/brenna/CustomizerXMLDataFile.h"

#include "core/helpers/brenna/ValueFormatter.h"
#include "core/helpers/riding_behaviour/brenna/ProfileError.h"
#include "core/helpers/riding_behaviour/StoredProfileText.h"
#include "core/helpers/riding_behaviour/XmlDocumentReader.h"
#include "core/helpers/riding_behaviour/XmlDocumentWriter.h"
#include "utility/OutputConsole.h"

#include <QFileInfo>

#include <exception>

namespace gantrel::core::helpers::riding_behaviour {

namespace {

void reportError(const QString& text)
{
    if (auto console = utility::OutputConsole::instance())
        console->debugError(text);
}

// The attribute as a 32-bit integer; an absent attribute reads as empty text and fails.
std::int32_t intAttribute(const QDomElement& element, const QString& name)
{
    const QString text = element.attribute(name, QString(QLatin1String("")));
    const auto value = StoredProfileText::parseInt(text);
    if (!value)
        throw ProfileError(QStringLiteral("Attribute \"%1\" of \"%2\" is not an integer: \"%3\"")
                               .arg(name, element.tagName(), text)
                               .toStdString());
    return *value;
}

} // namespace

QString CustomizerXMLDataFile::targetPath(const QString& file)
{
    const QString absolute = QFileInfo(file).absoluteFilePath();
    return absolute.endsWith(QLatin1String(".xml"), Qt::CaseSensitive) ? absolute : absolute + QStringLiteral(".xml");
}

void CustomizerXMLDataFile::exportProfileList(const std::vector<CustomizationProfile>& profiles, const QString& file)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Velko"));
    document.appendChild(root);
    QDomElement list = document.createElement(QStringLiteral("PowerProfiles"));
    for (const CustomizationProfile& profile : profiles)
        exportProfile(profile, document, list);
    root.appendChild(list);
    XmlDocumentWriter::writeFile(document, targetPath(file));
}

void CustomizerXMLDataFile::exportProfile(const CustomizationProfile& profile, QDomDocument& document, QDomElement& parent)
{
    QDomElement element = document.createElement(QStringLiteral("Profile"));
    if (profile.getName())
        element.setAttribute(QStringLiteral("name"), *profile.getName());
    const auto& settings = profile.getSupportSettings();
    for (const auto mode : SupportSetting::kModes) {
        if (!settings || !settings->contains(mode))
            throw ProfileError(QStringLiteral("Profile \"%1\" has no setting for mode %2")
                                   .arg(profile.getName().value_or(QString()))
                                   .arg(SupportSetting::level(mode))
                                   .toStdString());
        const SupportSetting& s = settings->at(mode);
        QDomElement m = document.createElement(QStringLiteral("Mode"));
        m.setAttribute(QStringLiteral("level"), QString::number(SupportSetting::level(mode)));
        m.setAttribute(QStringLiteral("maxPower"), QString::number(s.getMaxPower()));
        m.setAttribute(QStringLiteral("supportFactor"), QString::number(s.getSupportFactor()));
        m.setAttribute(QStringLiteral("rampUp"), QString::number(s.getRampUp()));
        element.appendChild(m);
    }
    parent.appendChild(element);
}

std::vector<CustomizationProfile> CustomizerXMLDataFile::importProfileList(const QString& file)
{
    return importProfileList(file, ValueFormatter::currentRole());
}

std::vector<CustomizationProfile> CustomizerXMLDataFile::importProfileList(const QString& file, auth::AuthRoles role)
{
    const bool withReactivity = CustomizationProfile::isReactivityRole(role);
    std::vector<CustomizationProfile> list;
    try {
        const QDomDocument document = XmlDocumentReader::readFile(file);
        const QDomElement profiles = document.elementsByTagName(QStringLiteral("PowerProfiles")).item(0).toElement();
        if (profiles.isNull())
            return list;
        for (QDomNode child = profiles.firstChild(); !child.isNull(); child = child.nextSibling()) {
            if (!child.isElement() || child.toElement().tagName() != QLatin1String("Profile"))
                continue;
            if (auto profile = importProfile(child.toElement(), withReactivity))
                list.push_back(std::move(*profile));
        }
    } catch (const std::exception& e) {
        reportError(QStringLiteral("Profile import of %1 failed: %2").arg(file, QString::fromStdString(e.what())));
    }
    return list;
}

std::optional<CustomizationProfile> CustomizerXMLDataFile::importProfile(const QDomElement& element, bool withReactivity)
{
    try {
        const QString name = element.attribute(QStringLiteral("name"), QString(QLatin1String("")));
        CustomizationProfile::Settings settings;
        const QDomNodeList modes = element.elementsByTagName(QStringLiteral("Mode"));
        for (int i = 0; i < modes.count(); ++i) {
            const QDomElement m = modes.item(i).toElement();
            if (m.isNull())
                continue;
            const std::int32_t level = intAttribute(m, QStringLiteral("level"));
            const auto mode = SupportSetting::modeOfLevel(level);
            if (!mode)
                throw ProfileError(QStringLiteral("Mode level %1 is not 1, 2 or 3").arg(level).toStdString());
            const std::int32_t maxPower = intAttribute(m, QStringLiteral("maxPower"));
            std::int32_t rampUp = 0;
            std::int32_t reactivity = 50;
            if (m.hasAttribute(QStringLiteral("rampUp"))) {
                rampUp = intAttribute(m, QStringLiteral("rampUp"));
                if (withReactivity)
                    reactivity = intAttribute(m, QStringLiteral("reactivity"));
            } else {
                rampUp = intAttribute(m, QStringLiteral("reactivity"));
            }
            const std::int32_t supportFactor = intAttribute(m, QStringLiteral("supportFactor"));
            settings.insert_or_assign(*mode, SupportSetting(maxPower, supportFactor, rampUp, reactivity, false));
        }
        CustomizationProfile profile(name, std::move(settings), withReactivity);
        if (!profile.hasValidSettings())
            return std::nullopt;
        return profile;
    } catch (const std::exception& e) {
        reportError(QStringLiteral("Profile element not readable: ") + QString::fromStdString(e.what()));
        return std::nullopt;
    }
}

} // namespace gantrel::core::helpers::riding_behaviour
