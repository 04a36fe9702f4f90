// First-generation value and fault texts: the formatter's tables, and the decimal texts checked
// against Python's Decimal (half-even rounding) and repr (shortest text) over random values.
#include "core/helpers/brenna/ValueFormatter.h"

#include "core/helpers/Utilities.h"

#include "support/core/RestoredSources.h"

#include <QProcess>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <random>

using gantrel::arvion::ArvionModule;
using gantrel::core::auth::AuthRoles;
using gantrel::core::helpers::BundlePtr;
using gantrel::core::helpers::MessageBundle;
using gantrel::core::helpers::Utilities;
using gantrel::core::helpers::ValueFormatter;
using MODULE = ArvionModule::MODULE;
using State = ArvionModule::InternalState;

namespace {

// Holds only part of the keys. The ones left out, such as USER_CALIBRATION or the
// okapi_mosfet_malfunction fault, let the tests see what is shown when a text is missing. Adding
// them here would break those expectations.
const char* kEnglish = R"(START=Start
OPERATIONAL=Operational
CALIBRATION=CALIBRATION
diagnosis.fault_meaning.can=CAN
diagnosis.fault_meaning.battery=Battery
diagnosis.fault_meaning.battery_wrongly_discharge_state_off=Battery Discharge State off
diagnosis.fault_meaning.unkwnown=Unkwnown
diagnosis.soft_fault=Soft Fault
diagnosis.hard_fault=Hard Fault
diagnosis.diagnosis_test_advise.source.torvel=Torvel
diagnosis.diagnosis_test_advise.source.unknown=Unknown
diagnosis.diagnosis_test_advise.all_ok=No issues detected with your system.
diagnosis.diagnosis_test_advise.velko_service_and_dealer=For further support, please contact your Velko Service Partner.
diagnosis.diagnosis_test_advise.velko_service=For further support, please visit the Velko Service Platform.
)";
const char* kGerman = R"(START=Start
diagnosis.fault_meaning.battery=Akku
diagnosis.hard_fault=Schwerer Fehler
)";

// Bundle and role sources are set through static functions, so they outlast a single test. The
// member is constructed before SetUp and destroyed after the test body, and so its lifetime
// encloses each change a test makes.
class ValueFormatterTest : public ::testing::Test
{
protected:
    // Both sources hand out the same bundle, so a key missing from the text cannot be found in a
    // second one. Each lambda keeps its own copy of the pointer, which lets the bundle be used
    // after this function returns.
    void useBundle(const char* text)
    {
        BundlePtr bundle = MessageBundle::parse(QByteArray(text));
        Utilities::setBundleSources([bundle] { return bundle; }, [bundle] { return bundle; });
    }
    void SetUp() override { useBundle(kEnglish); }

    gantrel::test::RestoredSources m_restoredSources;
};

TEST_F(ValueFormatterTest, DecimalTexts)
{
    // The raw value is multiplied by 0.036 for code 0 and by 0.0225 for code 1, then rounded to
    // two places. Trailing zeros go but one decimal stays, so 1000 gives 36.0. From 1E7 on the
    // text turns to exponent form: 300000000 * 0.036 is 10800000.
    EXPECT_EQ(ValueFormatter::formatSpeed(1000, 0), "36.0");
    EXPECT_EQ(ValueFormatter::formatSpeed(700, 0), "25.2");
    EXPECT_EQ(ValueFormatter::formatSpeed(25, 1), "0.56"); // 0.5625 exactly: tie to even
    EXPECT_EQ(ValueFormatter::formatSpeed(0, 0), "0.0");
    EXPECT_EQ(ValueFormatter::formatSpeed(300000000, 0), "1.08E7");
    EXPECT_EQ(ValueFormatter::formatTorque(123), "12.3");
    EXPECT_EQ(ValueFormatter::formatTorque(120), "12.0");
    EXPECT_EQ(ValueFormatter::formatCadence(-5), "-0.5");
    // 0.125 and 0.375 are exact in binary, so both are true ties: the first goes down to the even
    // 2, the second up to the even 8.
    EXPECT_EQ(ValueFormatter::roundHalfEven(0.125, 2), "0.12");
    EXPECT_EQ(ValueFormatter::roundHalfEven(0.375, 2), "0.38");
    // Unlike the format functions above, this one leaves no decimal on a whole result: 9.999
    // becomes 10, not 10.0.
    EXPECT_EQ(ValueFormatter::roundHalfEven(9.999, 2), "10");
}

// The rounding rule differs from function to function. Hours, watts and average power drop the
// fraction toward zero: 7199 seconds are 1 hour, 399 of 400 watts are 99 percent, and -19 tenths
// are -1. Light brightness rounds to the nearest: 2 of 255 is 0.78 percent and shows 1. Maximum
// speed rounds ties upward, so -4.5 becomes -4. At 0.036 per unit 375 is 13.5 on paper but must
// give 13, so reordering or retyping that arithmetic can change the text.
TEST_F(ValueFormatterTest, WholeNumberTexts)
{
    struct Case
    {
        QString actual;
        const char* expected;
    } cases[] = {
        {ValueFormatter::formatMaxSpeed(125, 0), "5"},
        {ValueFormatter::formatMaxSpeed(375, 0), "13"},
        {ValueFormatter::formatMaxSpeed(200, 1), "5"},
        {ValueFormatter::formatMaxSpeed(-125, 0), "-4"},
        {ValueFormatter::formatMotorOnTimeToh(3599), "0"},
        {ValueFormatter::formatMotorOnTimeToh(3600), "1"},
        {ValueFormatter::formatMotorOnTimeToh(7199), "1"},
        {ValueFormatter::formatMotorOnTimeToh(-1), "0"},
        {ValueFormatter::formatWattsToPercentage(250), "62"},
        {ValueFormatter::formatWattsToPercentage(300), "75"},
        {ValueFormatter::formatWattsToPercentage(399), "99"},
        {ValueFormatter::formatLightBrightnesstoPercentage(0), "0"},
        {ValueFormatter::formatLightBrightnesstoPercentage(1), "0"},
        {ValueFormatter::formatLightBrightnesstoPercentage(2), "1"},
        {ValueFormatter::formatLightBrightnesstoPercentage(128), "50"},
        {ValueFormatter::formatLightBrightnesstoPercentage(255), "100"},
        {ValueFormatter::formatAveragePower(-19), "-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
    // The largest double below one half. Adding 0.5 to it rounds to 1.0, so a plain floor(x + 0.5)
    // would return 1 here.
    EXPECT_EQ(ValueFormatter::roundHalfUp(0.49999999999999994), 0);
}

TEST_F(ValueFormatterTest, UnitConversions)
{
    // A from code of 0 means Celsius or kilometres, 1 Fahrenheit or miles. 37 * 1.8 + 32 is 98.6
    // and rounds to 99; 100 goes back as 68 / 1.8, which is 37.8 and rounds to 38. Equal codes
    // leave a temperature as it is.
    EXPECT_EQ(ValueFormatter::format_temperature(37, 0, 1), 99);
    EXPECT_EQ(ValueFormatter::format_temperature(100, 1, 0), 38);
    EXPECT_EQ(ValueFormatter::format_temperature(37, 1, 1), 37);
    EXPECT_EQ(ValueFormatter::format_distance(100, 0, 1), 62);
    EXPECT_EQ(ValueFormatter::format_distance(62, 1, 0), 100);
    // A difference of temperatures is only scaled, without the offset of 32: 10 * 1.8 is 18.
    EXPECT_EQ(ValueFormatter::format_delta_temperature(10, 0, 1), 18);
    EXPECT_EQ(ValueFormatter::format_delta_temperature(18, 1, 0), 10);
    // Only the from code decides the direction.
    EXPECT_EQ(ValueFormatter::format_distance(100, 0, 7), 62);
    // A from code of 3 converts like 1: 62 miles are 99.8 kilometres, rounded to 100.
    EXPECT_EQ(ValueFormatter::format_distance(62, 3, 0), 100);
}

TEST_F(ValueFormatterTest, DatesAndTimes)
{
    // The number is padded with zeros to eight digits and then cut into year, month and day, so
    // 1010 reads as 0000, 10, 10.
    EXPECT_EQ(ValueFormatter::formatDate(std::int64_t{1010}), "10/10/0000");
    EXPECT_EQ(ValueFormatter::formatShortDate(1010), "10/10/00");
    EXPECT_EQ(ValueFormatter::formatDate(std::int64_t{20230915}), "15/09/2023");
    EXPECT_EQ(ValueFormatter::formatDate(std::int64_t{202309151}), "15/09/2023"); // first eight characters
    // Two special inputs: 20000000, with month and day 0, gives a fixed date, while 0 gives the
    // dash also used for unreadable input.
    EXPECT_EQ(ValueFormatter::formatLocalDate(std::int64_t{20000000}), "1111-11-11");
    EXPECT_EQ(ValueFormatter::formatLocalDate(std::int64_t{0}), "-");
    EXPECT_EQ(ValueFormatter::formatLocalDate(std::int64_t{20230915}), "2023-09-15");
    // A day up to 31 that the month lacks is pulled back to the month's last day, here 28, or 29
    // in the leap year below. Month 13 and day 32 are refused with a dash instead.
    EXPECT_EQ(ValueFormatter::formatLocalDate(std::int64_t{20230231}), "2023-02-28");
    EXPECT_EQ(ValueFormatter::formatLocalDate(std::int64_t{20240230}), "2024-02-29");
    EXPECT_EQ(ValueFormatter::formatLocalDate(std::int64_t{20231301}), "-");
    EXPECT_EQ(ValueFormatter::formatLocalDate(std::int64_t{20230132}), "-");
    EXPECT_EQ(ValueFormatter::formatLocalDate(QStringLiteral("not a date")), "-");
    EXPECT_EQ(ValueFormatter::formatLocalDate(QStringLiteral("1/02/2023")), "-");
    // Padded to six digits as 093015 before it is cut, or the hour would read as 93.
    EXPECT_EQ(ValueFormatter::formatTime(std::int64_t{93015}), "09:30:15");
    EXPECT_EQ(ValueFormatter::formatTime(7, 5), "07:05");
    EXPECT_EQ(ValueFormatter::formatTime(7, 5, 123), "07:05:123");
    // A two-digit year is placed in the 2000s: 21 becomes 2021.
    EXPECT_EQ(ValueFormatter::formatDate(3, 4, 21), "03/04/2021");
    const QDateTime local(QDate(2024, 1, 2), QTime(3, 4, 5));
    EXPECT_EQ(ValueFormatter::formatDate(local), "02/01/2024\t03:04:05");
}

TEST_F(ValueFormatterTest, TypeNamesAndStates)
{
    // What a module outside a formatter's group yields is not uniform: V12CB gives an empty text
    // as a Torvel type but N/A as a battery type. Callers that test for an empty text therefore
    // cannot treat the formatters alike.
    EXPECT_EQ(ValueFormatter::formatTorvelType(MODULE::NA), "N/A");
    EXPECT_EQ(ValueFormatter::formatTorvelType(MODULE::FERROW), "BRENNA FERROW");
    EXPECT_EQ(ValueFormatter::formatTorvelType(MODULE::V12CB), "");
    EXPECT_EQ(ValueFormatter::formatBottomBracketType(MODULE::BB_BRENNA_G2), "G2");
    EXPECT_EQ(ValueFormatter::formatBottomBracketType(MODULE::VESSA_250), "");
    EXPECT_EQ(ValueFormatter::formatBatteryType(MODULE::VESSA_250X), "VESSA 250X");
    EXPECT_EQ(ValueFormatter::formatBatteryType(MODULE::V12CB), "N/A");
    EXPECT_EQ(ValueFormatter::formatRemoteType(MODULE::REMOTETZ), "Remote tZ");
    EXPECT_EQ(ValueFormatter::formatRemoteType(MODULE::POWERBOARD), "");
    // The state's name serves as the bundle key. START has a text in the bundle; USER_CALIBRATION
    // has none and shows the name itself.
    EXPECT_EQ(ValueFormatter::formatTorvelState(State::START), "Start");
    EXPECT_EQ(ValueFormatter::formatTorvelState(State::USER_CALIBRATION), "USER_CALIBRATION");
    EXPECT_EQ(ValueFormatter::formatTorvelState(State::NA), "NA");
}

TEST_F(ValueFormatterTest, FaultTexts)
{
    // Code 0 stands for no fault and yields no value, which differs from a code that has no row:
    // that one still yields a text with its number.
    EXPECT_FALSE(ValueFormatter::formatFaultMeaning(0).has_value());
    EXPECT_EQ(ValueFormatter::formatFaultMeaning(5), "5 - CAN");
    EXPECT_EQ(ValueFormatter::formatFaultMeaning(19), "19 - Battery Discharge State off");
    for (int code : {29, -3, 158, 200})
        EXPECT_EQ(ValueFormatter::formatFaultMeaning(code), QString::number(code) + " - Unkwnown");
    // A code with a row but no bundle text shows its key.
    EXPECT_EQ(ValueFormatter::formatFaultMeaning(157), "157 - diagnosis.fault_meaning.okapi_mosfet_malfunction");
    // The table: 75 codes with their own key, all others the unknown key.
    int ownKeys = 0;
    // The scan reaches past both ends of the table, since 157 has a row and 158 has none. Each
    // code with its own key adds 1, so giving a further code its own key means raising the
    // expected count.
    for (int code = -3; code <= 160; ++code)
        ownKeys += ValueFormatter::faultMeaningKey(code) != "diagnosis.fault_meaning.unkwnown";
    EXPECT_EQ(ownKeys, 75);
    EXPECT_EQ(ValueFormatter::faultMeaningKey(36), "diagnosis.fault_meaning.bottombracket_wrong_taring");

    EXPECT_EQ(ValueFormatter::formatFaultSeverity(1), "Soft Fault");
    EXPECT_FALSE(ValueFormatter::formatFaultSeverity(0).has_value());
    EXPECT_FALSE(ValueFormatter::formatFaultSeverity(3).has_value());
    // The pair is severity, then code. Both parts are optional, and a missing one counts as empty
    // while the separator stays, so {3, 0} leaves just the colon and space.
    EXPECT_EQ(ValueFormatter::formatDiagnosisFault({2, 52}), "Hard Fault: 52 - Battery");
    EXPECT_EQ(ValueFormatter::formatDiagnosisFault({3, 0}), ": ");
}

TEST_F(ValueFormatterTest, SourcesAndAdvice)
{
    EXPECT_EQ(ValueFormatter::formatSourceOfError(1), "Torvel");
    EXPECT_EQ(ValueFormatter::formatSourceOfError(-1), "Unknown");
    EXPECT_EQ(ValueFormatter::formatSourceOfError(-2), "");
    EXPECT_EQ(ValueFormatter::formatSourceOfError(0), "");
    const QString dealer = "For further support, please contact your Velko Service Partner.";
    // Advice is a body chosen by the code followed directly by a contact sentence chosen by the
    // role, with no space between them. Codes 0 and 7 have no body, so only the contact sentence
    // remains.
    EXPECT_EQ(ValueFormatter::getAdviseForError(-2), "No issues detected with your system." + dealer);
    EXPECT_EQ(ValueFormatter::getAdviseForError(0), dealer);
    EXPECT_EQ(ValueFormatter::getAdviseForError(7), dealer);
    EXPECT_EQ(ValueFormatter::getAdviseForError(3),
              "diagnosis.diagnosis_test_advise.source.bottom_bracket.body" + dealer);
    // The role source applies to each later call, so this must follow the checks that expect the
    // dealer sentence. Code -1 has no body either.
    ValueFormatter::setRoleSource([] { return AuthRoles::VELKO_SERVICE; });
    EXPECT_EQ(ValueFormatter::getAdviseForError(-1), "For further support, please visit the Velko Service Platform.");
}

TEST_F(ValueFormatterTest, LanguageSwitch)
{
    // SetUp has already installed the English bundle. The German texts must show on the very next
    // call, which fails if the formatter keeps texts from an earlier bundle.
    useBundle(kGerman);
    EXPECT_EQ(ValueFormatter::formatDiagnosisFault({2, 52}), "Schwerer Fehler: 52 - Akku");
    EXPECT_EQ(ValueFormatter::formatTorvelState(State::USER_CALIBRATION), "USER_CALIBRATION");
}

// Python's Decimal and repr as the oracle, written in the shortest Java-style text form.
const char* kOracle = R"PY(
import sys
from decimal import Decimal, ROUND_HALF_EVEN
def java(v):
    if v == 0:
        return '-0.0' if str(v).startswith('-') else '0.0'
    d = Decimal(repr(v))
    sign = '-' if v < 0 else ''
    a = abs(v)
    t = d.copy_abs().as_tuple()
    digits = ''.join(map(str, t.digits)).rstrip('0') or '0'
    exp = len(''.join(map(str, t.digits))) - 1 + t.exponent
    if 1e-3 <= a < 1e7:
        s = format(d.copy_abs(), 'f')
        if '.' not in s: s += '.0'
        if s.endswith('.'): s += '0'
        if '.' in s:
            s = s.rstrip('0')
            if s.endswith('.'): s += '0'
        return sign + s
    return sign + digits[0] + '.' + (digits[1:] or '0') + 'E' + str(exp)
for line in sys.stdin:
    raw, factor, places = line.split()
    v = int(raw) * float(factor)
    q = Decimal(v).quantize(Decimal(1).scaleb(-int(places)), rounding=ROUND_HALF_EVEN)
    print(java(float(q)))
)PY";

// Sends 4000 raw values to one Python process and compares its answers with the formatter line by
// line. The script multiplies in double precision, takes the exact decimal value of the product,
// and only then rounds half to even, so errors in binary products count as they do in the
// formatter.
TEST_F(ValueFormatterTest, DecimalTextsMatchTheOracle)
{
    struct Kind
    {
        // Passed to Python as text and parsed there; it must equal the factor used inside the
        // function called by format, or the two sides compute different things.
        const char* factor;
        int places;
        std::function<QString(int)> format;
    };
    const Kind kinds[] = {
        {"0.036", 2, [](int raw) { return ValueFormatter::formatSpeed(raw, 0); }},
        {"0.0225", 2, [](int raw) { return ValueFormatter::formatSpeed(raw, 1); }},
        {"0.1", 1, [](int raw) { return ValueFormatter::formatTorque(raw); }},
        {"0.1", 1, [](int raw) { return ValueFormatter::formatCadence(raw); }},
    };
    // The fixed seed repeats the same values on each run with the same standard library, so a
    // mismatch can be reproduced.
    std::mt19937 rng(20241219);
    std::uniform_int_distribution<int> small(-5000, 5000);
    // Needed to reach the exponent form: with 0.036 the product passes 1E7 only beyond about 278
    // million, far outside the small range.
    std::uniform_int_distribution<int> wide(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    QByteArray input;
    std::vector<std::pair<int, int>> asked; // kind, raw
    for (int i = 0; i < 4000; ++i) {
        // Kinds repeat every 4 steps and wide values every 3. As these share no factor, each kind
        // meets both ranges within 12 steps.
        const int kind = i % 4;
        const int raw = i % 3 == 0 ? wide(rng) : small(rng);
        asked.emplace_back(kind, raw);
        input += QByteArray::number(raw) + ' ' + kinds[kind].factor + ' ' + QByteArray::number(kinds[kind].places) + '\n';
    }
    QProcess python;
    // The script travels in the -c argument, which leaves standard input free for the values. The
    // test needs an interpreter at this path.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kOracle)});
    ASSERT_TRUE(python.waitForStarted());
    python.write(input);
    // The script reads until end of input. Without this close it would keep waiting and the wait
    // below would time out after 60 seconds.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The output ends with a newline, so the split adds an empty last element. That is why the
    // size check asks for at least as many lines as questions.
    const QList<QByteArray> expected = python.readAllStandardOutput().split('\n');
    ASSERT_GE(expected.size(), static_cast<qsizetype>(asked.size()));
    int mismatches = 0;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const QString actual = kinds[asked[i].first].format(asked[i].second);
        // Only a mismatch reaches the increment, and the first nine are printed in full. The rest
        // are merely counted, and the final check still fails on them.
        if (actual != QString::fromLatin1(expected[static_cast<qsizetype>(i)]) && ++mismatches < 10)
            ADD_FAILURE() << "raw " << asked[i].second << " factor " << kinds[asked[i].first].factor << ": "
                          << actual.toStdString() << " vs " << expected[static_cast<qsizetype>(i)].toStdString();
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace

namespace {

// Every key the formatter reads has a text in each shipped bundle.
TEST(ValueFormatterBundleTest, ShippedBundlesHoldEveryKey)
{
    // This test has no fixture, so the object is a local declared first: it is destroyed last,
    // after the bundles installed further down have been used.
    const gantrel::test::RestoredSources restored;
    QStringList keys{QStringLiteral("diagnosis.fault_meaning.unkwnown"), QStringLiteral("diagnosis.soft_fault"),
                     QStringLiteral("diagnosis.hard_fault")};
    // Codes without their own row return the unknown key again; the repeats only cause the same
    // lookup twice.
    for (int code = 1; code <= 157; ++code)
        keys << ValueFormatter::faultMeaningKey(code);
    const QString advise = QStringLiteral("diagnosis.diagnosis_test_advise.");
    for (const char* rest :
         {"all_ok", "velko_service", "velko_service_and_dealer", "source.unknown", "source.torvel",
          "source.torvel_maybe", "source.bottom_bracket", "source.bottom_bracket_maybe", "source.speed_sensor",
          "source.speed_sensor_maybe", "source.torvel.body", "source.torvel_maybe.body", "source.bottom_bracket.body",
          "source.bottom_bracket_maybe.body", "source.speed_sensor.body", "source.speed_sensor_maybe.body"})
        keys << advise + QString::fromLatin1(rest);
    for (const char* state :
         {"START", "CALIBRATION", "OPERATIONAL", "CRITICAL_ERROR", "NEEDLE_TEST", "HEALTH_TEST", "DEVICE_UPDATE"})
        keys << QString::fromLatin1(state);
    for (const char* language : {"en", "de", "zh"}) {
        // The path is joined at compile time from the test source directory, so the files are read
        // from the source tree.
        const auto bundle =
            MessageBundle::fromFile(QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src/core/assets/Bundles_%1.properties")
                                        .arg(QString::fromLatin1(language)));
        // A bundle that failed to load ends the test before it is dereferenced, whereas the key
        // checks continue and list each missing key.
        ASSERT_NE(bundle, nullptr) << language;
        for (const QString& key : keys)
            EXPECT_TRUE(bundle->contains(key)) << language << " " << key.toStdString();
    }
    const auto english =
        MessageBundle::fromFile(QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src/core/assets/Bundles_en.properties"));
    // Repeats some expectations of the small English bundle against the real file, so the two must
    // agree on these texts.
    Utilities::setBundleSources([english] { return english; }, [english] { return english; });
    EXPECT_EQ(ValueFormatter::formatFaultMeaning(19), "19 - Battery Discharge State off");
    EXPECT_EQ(ValueFormatter::formatFaultMeaning(200), "200 - Unkwnown");
    EXPECT_EQ(ValueFormatter::formatDiagnosisFault({2, 52}), "Hard Fault: 52 - Battery");
    EXPECT_TRUE(
        ValueFormatter::getAdviseForError(-2).startsWith("No issues detected with your system.For further support"));
}

} // namespace
