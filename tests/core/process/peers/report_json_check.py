#!/usr/bin/env python3
"""Independent checker of the JSON report texts written by the process reports.

Reads one case per line from standard input: "<case>\t<json text>[\t<extra>]", and answers one
line per case: "ok" or "FAIL <case>: <reason>".

Every text is parsed with the json module keeping key order (duplicate keys fail) and written
again by this script's own rules of the report form (compact, doubles in the shortest form
with "E" below 1e-3 and from 1e7 on, NaN/infinities as null, the escapes of the report form);
the two texts must be the same. The named cases then compare keys and values, and their
order where the report fixes it, with the expectations below.
"""
import decimal
import json
import math
import struct
import sys
import time

MOTOR_NAMES = [
    "SERIAL_NUMBER", "PRODUCTION_FACILITY", "PRODUCTION_DATE", "WHEEL_CIRCUMFERENCE",
    "HARDWARE_VERSION", "ENABLE_DIGITAL_LOCK", "SET_DIGITAL_LOCK", "ENABLE_IOT",
    "ENABLE_GEAR_SENSOR", "MOTOR_TORQUE_CONSTANT", "EOL_AVG_TORQUE", "EOL_MIN_TORQUE",
    "EOL_MAX_TORQUE", "WHEEL_CIRCUMFERENCE_MAX_ADJUSTMENT", "WHEEL_CIRCUMFERENCE_OEM",
    "BIKE_MAX_SPEED", "BIKE_MAX_SPEED_OEM", "LIGHT_INSTALLED", "BATTERY_INSTALLED",
    "MAX_MOTOR_RPM_NO_SPEED_SENSOR", "OEM_SERIAL_NUMBER", "BIKE_SN", "BIKE_KEY_SN", "BIKE_NAME",
    "BIKE_PRODUCTION_FACILITY", "OEM_EOL_AVG_TORQUE", "OEM_EOL_MIN_TORQUE", "OEM_EOL_MAX_TORQUE",
    "BIKE_PRODUCTION_DATE", "REACTIVITY_AUVEL", "GANTREL_VAR_1", "RAMP_UP_AUVEL",
    "SUPPORT_RELATION_AUVEL", "SUPPORT_RELATION_WATT_AUVEL", "MAX_POWER_AUVEL",
    "IDLE_TORQUE_DELAY_AUVEL", "REACTIVITY_MERREN", "GANTREL_VAR_2", "RAMP_UP_MERREN",
    "SUPPORT_RELATION_MERREN", "SUPPORT_RELATION_WATT_MERREN", "MAX_POWER_MERREN",
    "IDLE_TORQUE_DELAY_MERREN", "REACTIVITY_BRAXO", "GANTREL_VAR_3", "RAMP_UP_BRAXO",
    "SUPPORT_RELATION_BRAXO", "SUPPORT_RELATION_WATT_BRAXO", "MAX_POWER_BRAXO",
    "IDLE_TORQUE_DELAY_BRAXO", "STARTUP_TORQUE", "RESTART_TORQUE", "IDLE_TORQUE",
    "IDLE_TORQUE_FILTER_MULTIPLIER", "IDLE_TORQUE_FILTER_TIMEOUT",
    "IDLE_TORQUE_FILTER_USER_THRESHOLD", "BEHAVIOR_DEBUG_VARIABLE_1", "BEHAVIOR_DEBUG_VARIABLE_2",
    "BEHAVIOR_DEBUG_VARIABLE_3", "BEHAVIOR_DEBUG_VARIABLE_4", "BEHAVIOR_DEBUG_VARIABLE_5",
    "BEHAVIOR_DEBUG_VARIABLE_6", "BEHAVIOR_DEBUG_VARIABLE_7", "BEHAVIOR_DEBUG_VARIABLE_8",
    "BEHAVIOR_DEBUG_VARIABLE_9", "BEHAVIOR_DEBUG_VARIABLE_10", "MOSFET_TYPE", "GEAR_PLAY_DEGREE",
    "PROFILE_UUID", "PROFILE_UUID_CACHE", "REACTIVITY_AUVEL_CACHE", "REACTIVITY_MERREN_CACHE",
    "REACTIVITY_BRAXO_CACHE", "RAMP_UP_AUVEL_CACHE", "RAMP_UP_MERREN_CACHE", "RAMP_UP_BRAXO_CACHE",
    "SUPPORT_RELATION_WATT_AUVEL_CACHE", "SUPPORT_RELATION_WATT_MERREN_CACHE",
    "SUPPORT_RELATION_WATT_BRAXO_CACHE", "MAX_POWER_AUVEL_CACHE", "MAX_POWER_MERREN_CACHE",
    "MAX_POWER_BRAXO_CACHE", "GEAR_PLAY_DEGREE_LOAD", "FW_VERSION", "DEVICE_TYPE", "CAN_DEBUG_1_EN",
    "BL_FW_VERSION", "ODOMETER", "FIELD_WEAKENING_RPM_COMMAND_MODE", "LIGHT_DEFAULT_ON",
    "BIKE_MAX_GEAR_RATIO", "BIKE_MIN_GEAR_RATIO", "CASSETTE_MIN_GEAR", "CASSETTE_MAX_GEAR",
    "CHAIN_RING_MIN_GEAR", "CHAIN_RING_MAX_GEAR", "HUB_TYPE", "HUB_MIN_GEAR_RATIO",
    "HUB_MAX_GEAR_RATIO", "BEHAVIOR_DEBUG_VARIABLE_11", "BEHAVIOR_DEBUG_VARIABLE_12",
    "BEHAVIOR_DEBUG_VARIABLE_13", "BEHAVIOR_DEBUG_VARIABLE_14", "BEHAVIOR_DEBUG_VARIABLE_15",
    "BEHAVIOR_DEBUG_VARIABLE_16", "BEHAVIOR_DEBUG_VARIABLE_17", "BEHAVIOR_DEBUG_VARIABLE_18",
    "BEHAVIOR_DEBUG_VARIABLE_19", "BEHAVIOR_DEBUG_VARIABLE_20", "BEHAVIOR_DEBUG_VARIABLE_21",
    "BEHAVIOR_DEBUG_VARIABLE_22", "BEHAVIOR_DEBUG_VARIABLE_23", "BEHAVIOR_DEBUG_VARIABLE_24",
    "BEHAVIOR_DEBUG_VARIABLE_25", "BEHAVIOR_DEBUG_VARIABLE_26", "BEHAVIOR_DEBUG_VARIABLE_27",
    "BEHAVIOR_DEBUG_VARIABLE_28", "BEHAVIOR_DEBUG_VARIABLE_29", "BEHAVIOR_DEBUG_VARIABLE_30",
    "BEHAVIOR_DEBUG_VARIABLE_31", "BEHAVIOR_DEBUG_VARIABLE_32", "BEHAVIOR_DEBUG_VARIABLE_33",
    "BEHAVIOR_DEBUG_VARIABLE_34", "BEHAVIOR_DEBUG_VARIABLE_35", "BEHAVIOR_DEBUG_VARIABLE_36",
    "BEHAVIOR_DEBUG_VARIABLE_37", "BEHAVIOR_DEBUG_VARIABLE_38", "BEHAVIOR_DEBUG_VARIABLE_39",
    "BEHAVIOR_DEBUG_VARIABLE_40", "AVERAGE_LIGHT_POWER", "ENABLE_OVERRUN",
]
DISPLAY_NAMES = [
    "SERIAL_NUMBER", "PRODUCTION_DATE", "WINDOW_FACTOR", "PRODUCTION_FACILITY", "BLE_PASS_KEY",
    "CONTROL_TYPE", "HARDWARE_VERSION", "FW_VERSION", "DEVICE_TYPE", "BATTERY_HARDWARE_VERSION",
    "BATTERY_FW_VERSION", "BATTERY_DEVICE_TYPE", "TS_HARDWARE_VERSION", "TS_FW_VERSION",
    "TS_DEVICE_TYPE", "IOT_HARDWARE_VERSION", "IOT_FW_VERSION", "IOT_DEVICE_TYPE",
    "GS_HARDWARE_VERSION", "GS_FW_VERSION", "GS_DEVICE_TYPE", "PCB_SERIAL_NUMBER",
    "PCB_ARTICLE_NUMBER", "BL_FW_VERSION", "CONTROL_MAPPING", "ANT_DEVICE_ID",
]
IOT_NAMES = [
    "SERIAL_NUMBER", "SOC",
]

TS_KEYS = [
    "serialNumber", "hardwareId", "hardwareRevision", "productionDate", "averageZeroOffsetDate",
    "firmwareRevision", "load", "absoluteShaftTurns", "eolLoad", "eolAverage", "eolMin", "eolMax",
    "calculationFactor", "minOffsetCorrected", "maxOffsetCorrected", "dtcInhibit", "dtcCounter",
] + ["dtcLutValue%d" % i for i in range(22)]

MODULE_KEYS = {"moduleType", "deviceStatus", "serialNumber", "fWVersion", "rawFWVersion", "blFWVersion",
               "rawBlFWVersion", "bootloaderMode", "state", "hwVersion"}

HEADER_KEYS = {"RawVersion", "Version", "Login", "Role", "SystemLanguage", "SystemCountry"}


class Fail(Exception):
    pass


def expect(cond, why):
    if not cond:
        raise Fail(why)


def pairs_hook(pairs):
    keys = [k for k, _ in pairs]
    expect(len(keys) == len(set(keys)), "duplicate keys %r" % keys)
    return dict(pairs)  # dicts keep insertion order


# --- the report form, written independently ----------------------------------------------------

def java_digits(sig_digits, exponent, negative):
    """sig_digits: significant digits (no leading/trailing zeros), exponent: of the first digit."""
    sign = "-" if negative else ""
    if -3 <= exponent < 7:
        if exponent >= 0:
            whole = sig_digits[:exponent + 1].ljust(exponent + 1, "0")
            frac = sig_digits[exponent + 1:] or "0"
        else:
            whole = "0"
            frac = "0" * (-exponent - 1) + sig_digits
        return sign + whole + "." + frac
    return sign + sig_digits[0] + "." + (sig_digits[1:] or "0") + "E" + str(exponent)


def shortest_parts(text):
    d = decimal.Decimal(text)
    sign, digits, exp = d.as_tuple()
    s = "".join(map(str, digits)).lstrip("0")
    if not s:
        return "0", 0, bool(sign)
    e = len("".join(map(str, digits))) - 1 + exp - (len("".join(map(str, digits))) - len(s))
    return s.rstrip("0") or "0", e, bool(sign)


def double_text(v):
    if math.isnan(v):
        return "NaN"
    if math.isinf(v):
        return "Infinity" if v > 0 else "-Infinity"
    if v == 0:
        return "-0.0" if math.copysign(1, v) < 0 else "0.0"
    digits, e, neg = shortest_parts(repr(v))
    if len(digits) == 1 and abs(v) < 2.2250738585072014e-308:
        # subnormals show a second digit, the exact value's (4.9E-324)
        digits, e, neg = shortest_parts("%.1e" % v)
    return java_digits(digits, e, neg)


def float32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def float_text(v):
    """Shortest text that reads back as the same single-precision value."""
    if math.isnan(v) or math.isinf(v) or v == 0:
        return double_text(v)
    for p in range(1, 10):
        candidate = "%.*e" % (p - 1, v)
        try:
            back = float32(float(candidate))
        except OverflowError:  # rounded beyond the largest float
            continue
        if back == v:
            digits, e, neg = shortest_parts(candidate)
            if len(digits) == 1 and abs(v) < 1.2e-38:
                # subnormals show a second digit, the exact value's
                digits, e, neg = shortest_parts("%.1e" % v)
            return java_digits(digits, e, neg)
    raise Fail("no shortest form for %r" % v)


def quote(s):
    out = ['"']
    for ch in s:
        c = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        elif ch == "/":
            out.append("\\/")
        elif ch == "\b":
            out.append("\\b")
        elif ch == "\f":
            out.append("\\f")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\t":
            out.append("\\t")
        elif c <= 0x1F or 0x7F <= c <= 0x9F or 0x2000 <= c <= 0x20FF:
            out.append("\\u%04X" % c)
        else:
            out.append(ch)
    out.append('"')
    return "".join(out)


def write(v):
    if v is None:
        return "null"
    if v is True:
        return "true"
    if v is False:
        return "false"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        return "null" if (math.isnan(v) or math.isinf(v)) else double_text(v)
    if isinstance(v, str):
        return quote(v)
    if isinstance(v, list):
        return "[" + ",".join(write(x) for x in v) + "]"
    if isinstance(v, dict):
        return "{" + ",".join(quote(k) + ":" + write(x) for k, x in v.items()) + "}"
    raise Fail("unexpected value %r" % (v,))


# --- the named cases ----------------------------------------------------------------------------

def check_doubles(doc, extra):
    values = [struct.unpack(">d", bytes.fromhex(h.rjust(16, "0")))[0] for h in extra.split(",")]
    expect(isinstance(doc, list) and len(doc) == len(values), "array of %d" % len(values))
    for got, want in zip(doc, values):
        if math.isnan(want) or math.isinf(want):
            expect(got is None, "%r must be null" % want)
        else:
            expect(isinstance(got, float) and got == want, "%r read back as %r" % (want, got))


def check_floats(doc, extra):
    values = [struct.unpack(">f", bytes.fromhex(h.rjust(8, "0")))[0] for h in extra.split(",")]
    expect(len(doc) == len(values), "array of %d" % len(values))
    for got, want in zip(doc, values):
        expect(got == float_text(want), "%r written %r, want %r" % (want, got, float_text(want)))


def check_escapes(doc, extra):
    text = "".join(chr(int(h, 16)) for h in extra.split(","))
    expect(doc == {"s": text}, "string read back differs")


def check_header_basic(doc, extra):
    expect(set(doc) == HEADER_KEYS, "header keys %r" % list(doc))
    raw, version = extra.split("|")
    expect(doc["RawVersion"] == int(raw) and doc["Version"] == version, "version fields")
    expect(doc["Login"] == "0" and doc["Role"] == "BASIC", "login and role")
    expect(doc["SystemLanguage"] is None and doc["SystemCountry"] is None, "language and country null")


def check_header_login(doc, extra):
    expect(doc["Login"] == extra, "login %r, want %r" % (doc["Login"], extra))


def module(expected, got):
    expect(MODULE_KEYS <= set(got), "module keys %r" % list(got))
    for k, v in expected.items():
        expect(got[k] == v and type(got[k]) is type(v), "%s: %r, want %r" % (k, got[k], v))


def params(names, got, answered):
    expect(list(got) == names or set(got) == set(names), "parameter names")
    expect(len(got) == len(names), "%d parameters, want %d" % (len(got), len(names)))
    for n in names:
        want = answered.get(n)
        expect(got[n] == want and type(got[n]) is type(want), "%s: %r, want %r" % (n, got[n], want))


def check_bike_full(doc, extra):
    production_ms = int(extra)
    expect(set(doc) == {"DriveUnitData", "DisplayData", "BatteryData", "IoTDeviceData", "GearSensorData",
                        "RangeExtenderData"}, "bike keys %r" % list(doc))
    du = doc["DriveUnitData"]
    expect(set(du) == {"motorData", "torqueSensorData"}, "drive unit keys")
    motor = du["motorData"]
    expect(set(motor) == MODULE_KEYS | {"parameters"}, "motor keys")
    module({"moduleType": "Motor G4", "deviceStatus": "NORMAL", "serialNumber": "M-1", "fWVersion": "2.29",
            "rawFWVersion": 4294967298, "blFWVersion": "77", "rawBlFWVersion": 77, "bootloaderMode": False,
            "state": "APP_CONNECTED", "hwVersion": 3}, motor)
    params(MOTOR_NAMES, motor["parameters"], {"SERIAL_NUMBER": "M-1", "BIKE_MAX_SPEED": 25.0, "ENABLE_IOT": True,
                                              "ODOMETER": 12345, "BIKE_NAME": 'Bike "One"/\n'})
    ts = du["torqueSensorData"]
    module({"moduleType": "Torque Sensor", "state": "APP_CONNECTED", "serialNumber": None, "rawBlFWVersion": None},
           ts)
    p = ts["parameters"]
    expect(list(p) == TS_KEYS, "torque-sensor keys and their order")
    date = time.strftime("%a %b %d %H:%M:%S %Z %Y", time.localtime(production_ms / 1000))
    want = {"serialNumber": "4711", "hardwareId": None, "hardwareRevision": "2", "productionDate": date,
            "averageZeroOffsetDate": "null", "firmwareRevision": "33816576", "load": "-5",
            "absoluteShaftTurns": "9000000000", "eolLoad": "1200", "eolAverage": "12.5", "eolMin": "1.0E-4",
            "eolMax": "1.2E7", "calculationFactor": float_text(float32(0.1)), "minOffsetCorrected": "-3",
            "maxOffsetCorrected": "3", "dtcInhibit": "null", "dtcCounter": "0"}
    luts = [0.5, 0.0001, 12500000.0, float("nan"), float("inf"), float("-inf"), 3.0]
    for i in range(22):
        want["dtcLutValue%d" % i] = float_text(float32(luts[i])) if i < len(luts) else "null"
    for k in TS_KEYS:
        expect(p[k] == want[k], "%s: %r, want %r" % (k, p[k], want[k]))
    display = doc["DisplayData"]
    module({"moduleType": None, "deviceStatus": None, "state": "APP_CONNECTED"}, display)
    params(DISPLAY_NAMES, display["parameters"], {"SERIAL_NUMBER": "D-7"})
    battery = doc["BatteryData"]
    expect(set(battery) == MODULE_KEYS, "battery keys")
    module({"state": "BL_CONNECTED", "deviceStatus": "BL_UPDATER", "bootloaderMode": True}, battery)
    iot = doc["IoTDeviceData"]
    module({"moduleType": "IOT", "state": "APP_CONNECTED"}, iot)
    params(IOT_NAMES, iot["parameters"], {"SERIAL_NUMBER": "ABCD", "SOC": 80})
    expect(set(doc["GearSensorData"]) == MODULE_KEYS, "gear sensor keys")
    module({"state": "TEST_CONNECTED"}, doc["GearSensorData"])
    expect(set(doc["RangeExtenderData"]) == MODULE_KEYS, "range extender keys")


def check_bike_minimal(doc, extra):
    expect(list(doc) == ["DriveUnitData", "DisplayData", "BatteryData"] or
           set(doc) == {"DriveUnitData", "DisplayData", "BatteryData"}, "bike keys %r" % list(doc))
    motor = doc["DriveUnitData"]["motorData"]
    expect(set(motor) == MODULE_KEYS, "a motor without flash copy has the ten keys only")
    module({"state": "BL_CONNECTED"}, motor)
    ts = doc["DriveUnitData"]["torqueSensorData"]
    expect(ts["parameters"] == {}, "torque sensor without a set gives {}")
    module({"moduleType": None, "deviceStatus": None, "serialNumber": None, "fWVersion": None, "rawFWVersion": 0,
            "blFWVersion": None, "rawBlFWVersion": None, "bootloaderMode": False, "state": "DISCONNECTED",
            "hwVersion": 0}, doc["BatteryData"])


def change_list(doc, module_name):
    out = {}
    for element in doc["change"][module_name]:
        expect(len(element) == 1, "one member per change element")
        (name, value), = element.items()
        expect(list(value) == ["from", "to"] or set(value) == {"from", "to"}, "from/to keys")
        out[name] = (value["from"], value["to"])
    return out


def check_event_motor(doc, extra):
    expect(doc["version"] == 1 and doc["eventType"] == "PARAMETER_CHANGE", "version and type")
    expect(set(doc["change"]) == {"motor"}, "only motor changes")
    expect(change_list(doc, "motor") == {"BIKE_MAX_SPEED": (25.0, 28.5), "ENABLE_IOT": (False, True),
                                         "BIKE_NAME": ("old", None)}, "motor changes")
    check_header_basic(doc["Gantrel"], extra)
    expect("Bike" in doc and "DriveUnitData" in doc["Bike"], "bike block")


def check_event_display(doc, extra):
    expect(set(doc["change"]) == {"display"}, "only display changes")
    expect(change_list(doc, "display") == {"BLE_PASS_KEY": (None, None), "SERIAL_NUMBER": ("a", "b")},
           "display changes")


def check_event_unchanged(doc, extra):
    expect("change" not in doc, "no change member")
    expect({"version", "eventType", "Gantrel", "Bike"} == set(doc), "keys %r" % list(doc))


def check_event_ungenerated(doc, extra):
    expect(doc == {"version": 1, "eventType": None}, "only version and a null event type")


def check_brenna_some(doc, extra):
    expect(doc == {"systemInfoData": {"torvel_software_version": "2.11", "remote_detected": True},
                   "liveData": {"battery_soc": 87, "bike_speed": 21.5}}, "present records only")


def check_brenna_none(doc, extra):
    expect(doc == {}, "no records, empty object")


def check_any(doc, extra):
    pass


CASES = {
    "doubles": check_doubles, "floats": check_floats, "escapes": check_escapes,
    "header_basic": check_header_basic, "header_login": check_header_login,
    "bike_full": check_bike_full, "bike_minimal": check_bike_minimal,
    "event_motor": check_event_motor, "event_display": check_event_display,
    "event_unchanged": check_event_unchanged, "event_ungenerated": check_event_ungenerated,
    "brenna_some": check_brenna_some, "brenna_none": check_brenna_none, "any": check_any,
}


def main():
    for line in sys.stdin.read().split("\n"):
        if not line:
            continue
        parts = line.split("\t")
        case, text = parts[0], parts[1]
        extra = parts[2] if len(parts) > 2 else ""
        try:
            doc = json.loads(text, object_pairs_hook=pairs_hook)
            expect(write(doc) == text, "text differs from the report form: got %s want %s"
                   % (text, write(doc)))
            CASES[case](doc, extra)
            print("ok")
        except Fail as e:
            print(("FAIL %s: %s" % (case, e)).replace("\n", " "))
        except Exception as e:  # a parse error or a missing key
            print(("FAIL %s: %s: %s" % (case, type(e).__name__, e)).replace("\n", " "))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
