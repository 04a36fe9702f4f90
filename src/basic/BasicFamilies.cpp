// Composition root: the one place of the program that names the families.
#include "basic/BasicFamilies.h"

#include "basic/controllers/brenna/BrennaBasicFamily.h"
#include "basic/controllers/kovanta/KovantaBasicFamily.h"
#include "basic/controllers/quorra/QuorraBasicFamily.h"

namespace gantrel::basic {

core::Families::List BasicFamilies::all()
{
    return {std::make_shared<controllers::BrennaBasicFamily>(), std::make_shared<controllers::QuorraBasicFamily>(),
            std::make_shared<controllers::KovantaBasicFamily>()};
}

void BasicFamilies::install()
{
    core::Families::install(all());
}

} // namespace gantrel::basic
