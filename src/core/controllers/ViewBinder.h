#pragma once
// Finds the named controls of a loaded view for a window's controller; a control the view lacks
// is an error ("<view> lacks <name>"), as a window cannot work without it.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>

namespace gantrel::core::controllers {

class ViewBinder
{
public:
    ViewBinder(QWidget* root, const char* view) : m_root(root), m_view(view) {}

    template <class T>
    void operator()(QPointer<T>& pointer, const char* name) const
    {
        pointer = m_root->findChild<T*>(QString::fromLatin1(name));
        if (!pointer)
            throw std::runtime_error(std::string(m_view) + " lacks " + name);
    }

private:
    QWidget* m_root;
    const char* m_view;
};

} // namespace gantrel::core::controllers
