#pragma once
// The check every answer decoder of the first-generation unit must pass: it stores exactly
// when the payload holds the decoder's layout, a refused payload leaves the record as it was
// (no event either), and a stored record renders.
#include "utility/Observable.h"
#include "utility/PropertyChangeListener.h"

#include <cstddef>
#include <cstdlib>
#include <functional>

namespace gantrel::fuzz {

// decode: runs the decoder, returns whether it stored; render: the record's text form (its
// JSON or a summary of its values), compared before and after a refused payload.
template <typename Render>
void checkTorvelAnswer(utility::Observable& record, std::size_t payloadSize, std::size_t needed,
                       const std::function<bool()>& decode, Render render)
{
    int changes = 0;
    const auto listener = utility::PropertyChangeListener::fromFunction([&changes](const auto&) { ++changes; });
    record.addPropertyChangeListener(listener);
    const auto before = render();
    const bool stored = decode();
    record.removePropertyChangeListener(listener.get());
    if (stored != (payloadSize >= needed))
        std::abort();
    if (!stored && (changes != 0 || render() != before))
        std::abort();
    if (stored && changes != 1)
        std::abort();
}

} // namespace gantrel::fuzz
