#pragma once
// How a family's modules are made: only create() hands out the Key that a module's constructor
// takes, so every module is owned by a shared_ptr whose deleter calls shutDown() before the
// destructor runs, and no frame, state change or task reaches a half-destroyed module. A
// family's module base derives from ModuleFactory<itself>.
#include <memory>
#include <type_traits>
#include <utility>

namespace gantrel::connectivity {

template <typename Family>
class ModuleFactory
{
public:
    // The pass that only create() hands out.
    class Key
    {
        friend class ModuleFactory;
        Key() = default;
    };

    template <typename Module, typename... Args>
    static std::shared_ptr<Module> create(Args &&...args)
    {
        static_assert(std::is_base_of_v<Family, Module>);
        return std::shared_ptr<Module>(new Module(Key{}, std::forward<Args>(args)...), [](Module *module) {
            module->shutDown();
            delete module;
        });
    }
};

} // namespace gantrel::connectivity
