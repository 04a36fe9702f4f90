#include "quorra/ErrorFlagBits.h"

namespace gantrel::quorra {

QString ErrorFlagBits::globalCode(int tableDigit, std::int32_t bit, std::optional<ModuleType> moduleType)
{
    const int type = (!moduleType || *moduleType == ModuleType::NA) ? 99 : ModuleTypes::code(*moduleType);
    return QString::asprintf("6%02d%d%02d", type, tableDigit, static_cast<int>(bit));
}

} // namespace gantrel::quorra
