#include "arvion/ArvionModule.h"

namespace gantrel::arvion {

namespace {
QString fromView(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

QString ArvionModule::name(MODULE module)
{
    const auto index = static_cast<std::size_t>(module);
    return index < kModuleNames.size() ? fromView(kModuleNames[index]) : QString();
}

QString ArvionModule::name(InternalState state)
{
    const auto index = static_cast<std::size_t>(state);
    return index < kStateNames.size() ? fromView(kStateNames[index]) : QString();
}

} // namespace gantrel::arvion
