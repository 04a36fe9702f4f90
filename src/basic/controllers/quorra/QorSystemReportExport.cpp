#include "basic/controllers/quorra/QorSystemReportExport.h"

#include "basic/controllers/quorra/QorProductInformationDataController.h"
#include "core/ServiceGantrelApp.h"
#include "core/VertxManager.h"
#include "core/controllers/MainController.h"
#include "core/data/quorra/QorDiagnosisReportPDFFile.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/popups/ErrorPopUp.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "utility/OutputConsole.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>

namespace gantrel::basic::controllers {

QorSystemReportExport::QorSystemReportExport(QorProductInformationDataController& page) : m_page(page) {}

void QorSystemReportExport::showReportStep(bool waiting)
{
    // One of the two boxes shows at a time; the dialog's card takes its size.
    const auto child = [this](const char* name) {
        return m_page.m_reportContent ? m_page.m_reportContent->findChild<QWidget*>(QLatin1String(name)) : nullptr;
    };
    if (auto* progress = qobject_cast<QProgressBar*>(child("waitProgresIndicator")))
        progress->setRange(0, waiting ? 0 : 1); // a range of 0..0 is the indeterminate bar
    if (QWidget* comment = child("issueFacedBox"))
        comment->setVisible(!waiting);
    if (QWidget* wait = child("readParametersWaitBox"))
        wait->setVisible(waiting);
    if (m_page.m_reportDialog) {
        m_page.m_reportDialog->setOverlayClose(!waiting);
        // The card takes the size of the step now shown.
        for (QWidget* w = m_page.m_reportContent; w && w != m_page.m_reportDialog; w = w->parentWidget())
            w->adjustSize();
        QCoreApplication::postEvent(m_page.m_reportDialog, new QEvent(QEvent::LayoutRequest));
        if (m_page.m_reportDialog->isOpen())
            focusReportStep();
    }
}

void QorSystemReportExport::focusReportStep()
{
    if (!m_page.m_reportDialog)
        return;
    QWidget* comment = m_page.m_reportContent
                           ? m_page.m_reportContent->findChild<QPlainTextEdit*>(QStringLiteral("issueFaced"))
                           : nullptr;
    if (comment && !m_page.m_collecting && comment->isVisibleTo(m_page.m_reportDialog))
        comment->setFocus(Qt::OtherFocusReason);
    else
        m_page.m_reportDialog->setFocus(Qt::OtherFocusReason);
}

void QorSystemReportExport::exportSystemReport()
{
    if (m_page.m_collecting || !m_page.m_reportContent)
        return;
    auto token = std::make_shared<int>(0);
    const auto main = core::ServiceGantrelApp::getMainController();
    const bool blocking = m_page.role() == core::auth::AuthRoles::BASIC || m_page.role() == core::auth::AuthRoles::DEALER;
    if (blocking && main && !main->requestPriorityBlock(token.get(), false))
        return;
    m_page.m_reportToken = token;
    if (!m_page.m_reportDialog) {
        QWidget* host = main && main->getRootStack() ? main->getRootStack() : m_page.m_viewRoot.data();
        m_page.m_reportDialog = core::helpers::Utilities::createDialog(m_page.m_reportContent, false, 10.0);
        m_page.m_reportDialog->setDialogContainer(host);
        m_page.m_reportDialog->setKeyFilter([this](QKeyEvent* event) {
            if (event->type() != QEvent::KeyPress || m_page.m_collecting)
                return true;
            if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                saveSystemReport();
            else if (event->key() == Qt::Key_Escape)
                cancelSystemReport();
            return true;
        });
        QObject::connect(m_page.m_reportDialog, &core::helpers::ui::MaterialDialog::opened, &m_page,
                         [this] { focusReportStep(); });
        QObject::connect(m_page.m_reportDialog, &core::helpers::ui::MaterialDialog::closed, &m_page, [this] {
            if (QWidget* b = m_page.control(QStringLiteral("exportSystemReportBtn")))
                b->setFocus();
        });
    }
    m_page.m_collecting = true;
    showReportStep(true);
    m_page.m_reportDialog->showDialog();

    auto report = m_page.makeSystemReport();
    m_page.m_report = report;
    QPointer<QorProductInformationDataController> self(&m_page);
    const void* owner = token.get();
    core::VertxManager::getVertx()->start([report, self, owner] {
        QString failure;
        try {
            report->collect();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, report, owner, failure] {
                if (self)
                    self->m_reportExport.systemReportCollected(report, owner, failure);
            },
            Qt::QueuedConnection);
    });
}

void QorSystemReportExport::systemReportCollected(const std::shared_ptr<QorSystemReportCollection>& report,
                                                  const void* token, const QString& failure)
{
    if (const auto main = core::ServiceGantrelApp::getMainController())
        main->releasePriorityBlock(token);
    m_page.m_collecting = false;
    showReportStep(false);
    report->removeSnapshotSubscribers();
    if (!failure.isEmpty())
        if (auto console = utility::OutputConsole::instance())
            console->printError(QStringLiteral("System report collection failed: ") + failure);
    emit m_page.systemReportCollected();
}

void QorSystemReportExport::cancelSystemReport()
{
    if (m_page.m_reportDialog && !m_page.m_collecting)
        m_page.m_reportDialog->close();
}

void QorSystemReportExport::saveSystemReport()
{
    if (m_page.m_collecting)
        return;
    if (m_page.m_reportDialog)
        m_page.m_reportDialog->close();
    const auto console = utility::OutputConsole::instance();
    const auto invalid = [&console] {
        if (console)
            console->printError(QStringLiteral("Selected path is not valid"));
    };
    const std::shared_ptr<QorSystemReportCollection> report = m_page.m_report;
    if (!report)
        return;
    const std::optional<QString> chosen = m_page.chooseReportFile(
        QorSystemReportCollection::proposedFileName(m_page.today(), report->bikeName(), report->bikeSerialNumber()));
    if (!chosen || chosen->isEmpty()) {
        invalid(); // the save dialog was cancelled: the console line is all
        return;
    }
    const QFileInfo file(*chosen);
    const QFileInfo folder(file.absolutePath());
    if (!(file.exists() ? file.isFile() && file.isWritable() : folder.isDir() && folder.isWritable())) {
        invalid();
        reportSaveFailed(file.absoluteFilePath(),
                         core::helpers::Utilities::getLocalizedString(
                             m_page.m_bundle, QStringLiteral("qor_prod_info.report_error.not_writable"),
                             QStringLiteral("this place cannot be written")));
        return;
    }
    bool appended = false;
    const QString target = QorSystemReportCollection::withPdfSuffix(file.absoluteFilePath(), &appended);
    // The save dialog asked about the name without the suffix; ask about the one written.
    if (appended && QFileInfo::exists(target) && !m_page.confirmOverwrite(target))
        return;
    auto* comment = m_page.m_reportContent
                        ? m_page.m_reportContent->findChild<QPlainTextEdit*>(QStringLiteral("issueFaced"))
                        : nullptr;
    try {
        const auto pdf = report->generatePdfSystemReport();
        pdf->exportSystemReportPDF(target, comment ? std::optional<QString>(comment->toPlainText()) : std::nullopt,
                                   *report->liveDataSnapShot());
    } catch (const std::exception& e) {
        const QString cause = QString::fromUtf8(e.what());
        if (console)
            console->printError(QStringLiteral("Error saving report: ") + cause);
        reportSaveFailed(target, cause);
        return;
    }
    if (console)
        console->printMessage(QStringLiteral("System report saved: ") + target);
}

void QorSystemReportExport::reportSaveFailed(const QString& path, const QString& cause)
{
    using core::helpers::Utilities;
    const QString text = Utilities::getLocalizedString(m_page.m_bundle, QStringLiteral("qor_prod_info.report_error.body"),
                                                       QStringLiteral("The system report could not be written to %1: %2"))
                             .arg(QDir::toNativeSeparators(path), cause);
    QWidget* host = nullptr;
    if (const auto main = core::ServiceGantrelApp::getMainController())
        host = main->getRootStack();
    core::helpers::popups::ErrorPopUp::show(
        host ? host : m_page.m_viewRoot.data(),
        Utilities::getLocalizedString(m_page.m_bundle, QStringLiteral("qor_prod_info.report_error.heading"),
                                      QStringLiteral("SYSTEM REPORT NOT SAVED")),
        text, Utilities::getLocalizedString(m_page.m_bundle, QStringLiteral("button.ok"), QStringLiteral("OK")));
}

} // namespace gantrel::basic::controllers
