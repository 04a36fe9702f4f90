#pragma once
// The Kovanta remote.
#include "kovanta/KovantaModule.h"

namespace gantrel::kovanta {

class Remote : public KovantaModule
{
public:
    explicit Remote(Key key);

    void restart(bool toBootloader) override;

protected:
    void handleEDCANMessage(const ProcessedMessage &message) override;
};

} // namespace gantrel::kovanta
