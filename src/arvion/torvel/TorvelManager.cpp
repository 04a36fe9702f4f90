#include "arvion/torvel/TorvelManager.h"

#include "arvion/torvel/Torvel.h"

namespace gantrel::arvion::torvel {

std::shared_ptr<Torvel> TorvelManager::getTorvel()
{
    static const std::shared_ptr<Torvel> torvel = std::make_shared<Torvel>();
    return torvel;
}

} // namespace gantrel::arvion::torvel
