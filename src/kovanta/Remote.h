#pragma once
// The Kovanta remote: it only publishes its status frame on STATUS; it reads no parameter and
// its state changes start nothing. Its restart does nothing: the remote has neither parameters
// nor bootloader messages.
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
