#pragma once
// A family that exists only in the tests: one page with a label, installed through the same seam
// as the program's families (Families::install), with an id of its own from the family table.
// It proves that a family plugs in without a shared file naming it.

#include "core/ControllerRegistry.h"
#include "core/Family.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/controllers/BaseController.h"
#include "core/helpers/ProductFamily.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace gantrel::test {

class AddedFamilyPageController : public core::controllers::BaseController
{
public:
    static inline const QString CLASS_NAME = QStringLiteral("test::AddedFamilyPageController");
    static inline const QString VIEW = core::ViewLoader::VIEW_PREFIX + QStringLiteral("AddedFamilyPage");

    QString getPageTitle() const override { return QStringLiteral("ADDED"); }
    QString getViewResourcePath() const override { return VIEW; }
    void onLayOut() override {}
    void onLoad() override { ++loads(); }
    bool onUnLoad() override { return true; }

    static int& loads()
    {
        static int count = 0;
        return count;
    }
    static QWidget* buildView()
    {
        auto* root = new QWidget;
        auto* layout = new QVBoxLayout(root);
        auto* label = new QLabel(QStringLiteral("The added family's page"), root);
        label->setObjectName(QStringLiteral("addedFamilyLabel"));
        layout->addWidget(label);
        return root;
    }
};

class AddedFamily : public core::Family
{
public:
    static core::helpers::ProductFamily familyId()
    {
        return core::helpers::ProductFamilies::define(QStringLiteral("ADDED"), QStringLiteral("ADDED"));
    }

    core::helpers::ProductFamily id() const override { return familyId(); }
    void registerPages() const override
    {
        core::ControllerRegistry::instance().registerFactory(AddedFamilyPageController::CLASS_NAME, [] {
            if (auto* loader = core::ServiceGantrelApp::getLoader();
                loader && !loader->hasView(AddedFamilyPageController::VIEW))
                loader->registerView(AddedFamilyPageController::VIEW, &AddedFamilyPageController::buildView);
            return std::make_shared<AddedFamilyPageController>();
        });
    }
    const QList<core::PageRow>& pageRows() const override
    {
        static const QList<core::PageRow> rows{
            {"test::AddedFamilyPageController",
             "added.page",
             "star",
             0,
             {core::auth::AuthRoles::BASIC, core::auth::AuthRoles::VELKO_SUPERUSER}},
        };
        return rows;
    }
};

} // namespace gantrel::test
