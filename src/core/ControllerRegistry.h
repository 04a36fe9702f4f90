#pragma once
// Page controllers by class name: the page table names each page's controller class, and the
// component that implements it registers a factory here. A name without a factory cannot be
// made (the page then shows the blank page).

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace gantrel::core {

namespace controllers {
class BaseController;
}

class ControllerRegistry
{
public:
    using Factory = std::function<std::shared_ptr<controllers::BaseController>()>;

    static ControllerRegistry& instance();

    void registerFactory(const QString& className, Factory factory);
    void unregisterFactory(const QString& className);
    // A new controller; throws std::runtime_error when the class is unknown or its factory fails.
    std::shared_ptr<controllers::BaseController> create(const QString& className) const;

private:
    mutable std::mutex m_mutex;
    QHash<QString, Factory> m_factories;
};

} // namespace gantrel::core
