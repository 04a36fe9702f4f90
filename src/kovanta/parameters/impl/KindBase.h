#pragma once
// What every typed-parameter kind holds: the definition it was created for.
#include "kovanta/Param.h"

namespace gantrel::kovanta::parameters::impl {

class KindBase
{
public:
    const Param &param() const { return *m_param; }

protected:
    explicit KindBase(const Param &param) : m_param(&param) {}
    ~KindBase() = default;

private:
    const Param *m_param;
};

} // namespace gantrel::kovanta::parameters::impl
