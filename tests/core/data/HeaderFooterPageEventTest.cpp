// The logo header of both PDF reports, read back from the written files: on every page the logo
// is drawn once, whole, inside the page and clear of its unprintable edge, above the flowing
// text; and the pages rendered by poppler show the whole logo (no part cut off by an edge).
#include "core/data/brenna/DiagnosisReportSample.h"
#include "core/ServiceGantrelApp.h"
#include "core/data/brenna/DiagnosisReportPDFFile.h"
#include "core/data/quorra/QorDiagnosisReportPDFFile.h"
#include "core/helpers/Utilities.h"
#include "support/core/ShellFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTransform>

#include <functional>
#include <vector>

using gantrel::core::ServiceGantrelApp;
using gantrel::core::data::DiagnosisReportPDFFile;
using gantrel::core::data::QorDiagnosisReportPDFFile;
using gantrel::core::data::QorReportLogRecord;
using gantrel::core::data::QorReportReadings;
using gantrel::core::helpers::MessageBundle;
using gantrel::core::helpers::QorLiveData;
using gantrel::core::helpers::Utilities;
using gantrel::core::settings::Settings;
namespace sample = gantrel::test::diagnosis_report;

namespace {

constexpr double kPageWidth = 595;
constexpr double kPageHeight = 842;
// The text area's upper edge (top margin 60) in PDF coordinates.
constexpr double kTextTop = kPageHeight - 60;
// What printers commonly leave unprinted at each edge (a quarter inch).
constexpr double kUnprintableEdge = 18;

int runTool(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitCode();
}

// Every image drawn on each page, as its box in PDF coordinates (origin at the bottom left):
// the content streams of the uncompressed file, with the transformation matrix followed
// through q/Q and cm up to each Do.
std::vector<std::vector<QRectF>> imageBoxesPerPage(const QString& pdf, const QString& workDir)
{
    const QString plain = workDir + QStringLiteral("/plain.pdf");
    if (runTool(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdf, plain})
        != 0)
        return {};
    QFile file(plain);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(file.readAll());
    std::vector<std::vector<QRectF>> pages;
    static const QRegularExpression pageStart(QStringLiteral("%% Contents for page (\\d+)\\n"));
    for (auto it = pageStart.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const qsizetype begin = text.indexOf(QStringLiteral("stream\n"), m.capturedEnd()) + 7;
        const qsizetype end = text.indexOf(QStringLiteral("endstream"), begin);
        const QStringList tokens =
            text.mid(begin, end - begin).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        std::vector<QRectF> boxes;
        std::vector<QTransform> stack;
        QTransform ctm;
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            const QString& t = tokens[i];
            if (t == QLatin1String("q")) {
                stack.push_back(ctm);
            } else if (t == QLatin1String("Q")) {
                if (!stack.empty()) {
                    ctm = stack.back();
                    stack.pop_back();
                }
            } else if (t == QLatin1String("cm") && i >= 6) {
                const QTransform m(tokens[i - 6].toDouble(), tokens[i - 5].toDouble(), tokens[i - 4].toDouble(),
                                   tokens[i - 3].toDouble(), tokens[i - 2].toDouble(), tokens[i - 1].toDouble());
                ctm = m * ctm;
            } else if (t == QLatin1String("Do")) {
                boxes.push_back(ctm.mapRect(QRectF(0, 0, 1, 1)));
            }
        }
        pages.push_back(boxes);
    }
    return pages;
}

// The box around the dark pixels of an image area, or an empty box.
QRect inkBox(const QImage& image, const QRect& area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

struct ReportCase
{
    const char* name;
    std::function<void(const QString& path)> write;
};

class HeaderFooterPageEventTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        auto core = MessageBundle::parse(QByteArray(sample::kCoreTexts));
        Utilities::setBundleSources([core] { return core; }, [core] { return core; });
        m_settings = std::make_shared<Settings>(QStringLiteral("x"));
    }
    void TearDown() override
    {
        Utilities::setBundleSources({}, [] { return ServiceGantrelApp::getCoreBundle(); });
        ShellFixture::TearDown();
    }

    std::vector<ReportCase> reports() const
    {
        const auto settings = m_settings;
        return {
            {"brenna",
             [settings](const QString& path) {
                 auto in = sample::fullInputs();
                 in.faultMemory.clear();
                 for (int i = 1; i <= 120; ++i)
                     in.faultMemory.push_back(sample::fault(i, 74));
                 DiagnosisReportPDFFile(settings).exportDiagnosisDetailsPDF(
                     path, QStringLiteral("Noise"), in, sample::fullLiveData(), sample::pageBundle());
             }},
            {"quorra",
             [settings](const QString& path) {
                 QorReportReadings readings;
                 readings.motor.serialNumber = QStringLiteral("M123456789");
                 std::vector<QorReportLogRecord> logs;
                 for (int i = 1; i <= 150; ++i) {
                     QorReportLogRecord rec;
                     rec.codeText = QStringLiteral("  2105");
                     rec.timeMs = 1766001540123LL + i * 1000LL;
                     rec.fwVersion = QStringLiteral("FW%1").arg(i);
                     logs.push_back(rec);
                 }
                 QorLiveData live;
                 live.setMotorStatus(QStringLiteral("NORMAL"));
                 QorDiagnosisReportPDFFile(readings, {}, logs, settings)
                     .exportSystemReportPDF(path, QStringLiteral("Noise"), live);
             }},
        };
    }

    std::shared_ptr<Settings> m_settings;
};

TEST_F(HeaderFooterPageEventTest, TheLogoLiesWholeInsideEveryPageOfBothReports)
{
    for (const ReportCase& report : reports()) {
        SCOPED_TRACE(report.name);
        const QString path = tempPath(QLatin1String(report.name) + QStringLiteral(".pdf"));
        report.write(path);
        const auto pages = imageBoxesPerPage(path, tempPath(QStringLiteral(".")));
        ASSERT_GE(pages.size(), 2u);
        for (std::size_t p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE(p + 1);
            ASSERT_EQ(pages[p].size(), 1u); // the logo, once
            const QRectF box = pages[p].front();
            EXPECT_GT(box.width(), 40);
            // Its 250 x 100 shape is kept.
            EXPECT_NEAR(box.width() / box.height(), 2.5, 0.01);
            // Inside the page, clear of the unprintable edge, and above the text area.
            EXPECT_GE(box.left(), kUnprintableEdge);
            EXPECT_LE(box.right(), kPageWidth - kUnprintableEdge);
            EXPECT_LE(box.bottom(), kPageHeight - kUnprintableEdge);
            EXPECT_GE(box.top(), kTextTop - 0.01);
            // At the upper right: its right edge on the text area's right edge.
            EXPECT_NEAR(box.right(), kPageWidth - 30, 0.01);
        }
    }
}

// Pages 1 and 2 as poppler draws them: the logo's letters are there whole, as high against their
// width as in the image, clear of the page's edges and above the text.
TEST_F(HeaderFooterPageEventTest, RenderedPagesShowTheWholeLogo)
{
    const QImage logo(QStringLiteral(":/core/assets/images/VELKO_Logotype_RGB_Black.png"));
    ASSERT_FALSE(logo.isNull());
    const QRect logoInk = inkBox(logo, logo.rect());
    ASSERT_FALSE(logoInk.isEmpty());
    const double logoShape = double(logoInk.width()) / logoInk.height();
    const QString keep = qEnvironmentVariable("GANTREL_KEEP_REPORT_PAGES");

    for (const ReportCase& report : reports()) {
        SCOPED_TRACE(report.name);
        const QString path = tempPath(QLatin1String(report.name) + QStringLiteral(".pdf"));
        report.write(path);
        const QString prefix = tempPath(QLatin1String(report.name));
        // 144 dpi: two pixels a point.
        ASSERT_EQ(runTool(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"),
                           QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"), path, prefix}),
                  0);
        const QStringList shots = QDir(tempPath(QStringLiteral(".")))
                                      .entryList({QLatin1String(report.name) + QStringLiteral("-*.png")}, QDir::Files,
                                                 QDir::Name);
        ASSERT_EQ(shots.size(), 2);
        for (const QString& shot : shots) {
            SCOPED_TRACE(shot.toStdString());
            if (!keep.isEmpty())
                QFile::copy(tempPath(shot), keep + QLatin1Char('/') + shot);
            const QImage page(tempPath(shot));
            ASSERT_EQ(page.size(), QSize(1190, 1684));
            // The header band: the page's upper right above the text area.
            const QRect band(595, 0, 595, 120);
            const QRect ink = inkBox(page, band);
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_GT(ink.top(), 2 * kUnprintableEdge);
            EXPECT_LT(ink.right(), page.width() - 2 * kUnprintableEdge);
            EXPECT_LT(ink.bottom(), band.bottom());
            EXPECT_NEAR(double(ink.width()) / ink.height(), logoShape, 0.15 * logoShape);
        }
    }
}

} // namespace
