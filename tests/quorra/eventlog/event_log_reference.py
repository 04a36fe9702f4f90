#!/usr/bin/env python3
"""Independent reference for the Quorra display's event log, written from the record layout:
32-byte records packed with struct (little-endian), their CRC-4/G-704 check value (polynomial
x^4 + x + 1, reflected, initial 0, no final xor; checked against the published value 0x7 for
"123456789" before anything is produced), and the record's own decoding: event fields, severity,
flag name, device status and the logged signals as display texts.

Commands (output is JSON on stdout):
  selftest                      {"crc4_123456789": 7, "crc4_abc": 14}
  records SEED                  per layout version, one record for every flag row and a few
                                without signals, each with its expected decoding, plus
                                malformed records and why they fail
  memory SEED RECORDS [VERSION] one sector image per ring sector (32-byte header + records) of
                                a log of that layout (V2 unless given), with the expected decoding
                                of every record, newest first
"""
import json
import random
import struct
import sys

# --- CRC-4/G-704, bitwise ---------------------------------------------------------------------


def crc4(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xC if crc & 1 else crc >> 1
    return crc & 0xF


assert crc4(b"123456789") == 0x7, "CRC-4 reference fails its check value"
assert crc4(b"abc") == 0xE

# --- text forms -------------------------------------------------------------------------------


def real_text(v):
    """Shortest round-trip digits, at least one after the point; plain from 1e-3 to below 1e7,
    otherwise d.ddd E exponent (4.8828125E-4)."""
    if v == 0:
        return "-0.0" if str(v).startswith("-") else "0.0"
    a = abs(v)
    if 1e-3 <= a < 1e7:
        s = repr(v)
        if "e" in s or "E" in s:
            s = "%.17f" % v
            s = s.rstrip("0")
        if "." not in s:
            s += ".0"
        if s.endswith("."):
            s += "0"
        return s
    sign = "-" if v < 0 else ""
    r = repr(a)
    if "e" in r:
        mant, exp = r.split("e")
        exp = int(exp)
    else:
        mant, exp = r, 0
    if "." in mant:
        ip, fp = mant.split(".")
    else:
        ip, fp = mant, ""
    allds = (ip + fp).lstrip("0")
    lead_zeros = len(ip + fp) - len((ip + fp).lstrip("0"))
    exp = exp + len(ip) - 1 - lead_zeros
    allds = allds.rstrip("0") or "0"
    frac = allds[1:] or "0"
    return "%s%s.%sE%d" % (sign, allds[0], frac, exp)


# --- signals: kind, name, unit symbol, struct code, factor / decoder ---------------------------

DEG = "\u00b0"
BATT_OP = ["DEEP_SLEEP", "IDLE_SOC", "IDLE", "LOCKED", "PRE_DISCHARGE", "DISCHARGE", "CHARGE",
           "BALANCING", "FAULT", "MANUFACTURER", "NA"]
MACHINE = {-1: "NA", 0: "DEEP_SLEEP", 1: "SILENT", 2: "ACTIVE", 3: "ERROR", 4: "LOCKED",
           5: "MOTOR_COMMAND", 6: "CALIBRATION", 7: "WALK_ASSIST", 8: "GEAR_PLAY_CHECK", 9: "DIAGNOSIS"}
LIGHT = {0: "OFF", 1: "ON", 2: "OVERLOADED", 3: "SHORT_CIRCUIT", 4: "OUT_FAIL", 5: "LIGHT_NOT_CONNECT"}
USB = {0: "USB_Idle", 1: "USB_Charging", 2: "USB_Device", 3: "USB_DeviceConnected",
       0x81: "USB_ChargingFaultTemp", 0x82: "USB_ChargingFaultVolt"}
CONTROL = {0: "RING", 1: "ROAD", 2: "RING_DIGITAL", 3: "MODE", 4: "ROAD_NEW"}
ALS = dict(enumerate(["SUCCESS", "SVC_HANDLER_MISSING", "SOFT_DEVICE_NOT_ENABLED", "INTERNAL_ERROR",
                      "NO_MEMORY", "NOT_FOUND", "NOT_SUPPORTED", "INVALID_PARAMETER", "INVALID_STATE",
                      "INVALID_LENGTH", "INVALID_FLAGS", "INVALID_DATA", "INVALID_DATA_SIZE",
                      "OPERATION_TIMED_OUT", "NULL_POINTER", "FORBIDDEN_OPERATION",
                      "BAD_MEMORY_ADDRESS", "BUSY", "MAX_CONNECTION_COUNT_EXCEEDED",
                      "NOT_ENOUGH_RESOURCES"]))
ALS[64] = "BAD_LICENSE_KEY"
SUPPORT = {0: "NONE", 1: "AUVEL", 2: "MERREN", 3: "BRAXO"}
STATUS_FLAGS = [(0x01, "DISCHARGE_MOSFET_ON"), (0x02, "CHARGE_MOSFET_ON"), (0x08, "CHARGER_DETECTED"),
                (0x10, "STOP_DISCHARGE_ALERT"), (0x20, "STOP_CHARGE_ALERT"), (0x40, "PERM_FAIL_ALERT")]
TS_FLAGS = ["ANALOG_PERIPHERAL", "DIGITAL_PERIPHERAL", "EPROM_CRC_CHECK", "EPROM_CHECK",
            "MINIMUM_TICKS_FAILURE", "OPERATION_TEMPERATURE_CHECK", "CRITICAL_TEMPERATURE_CHECK",
            "TORQUE_OUTSIDE_LIMITS", "CADENCE_OUTSIDE_LIMITS", "SUPPLY_VOLTAGE_CHECK", "DTC_LUT_FILLED",
            "LOW_POWER_MODE", "SENSOR_LOCKED", "INTERNAL_ERROR"]

SIGNALS = {}


def dbl(name, sym, code, factor):
    SIGNALS[name] = lambda b: real_text(struct.unpack("<" + code, b[:struct.calcsize(code)])[0] / factor) + sym


def integer(name, sym, code, hexform=False):
    def f(b):
        v = struct.unpack("<" + code, b[:struct.calcsize(code)])[0]
        return "0x%02X" % v if hexform else "%d%s" % (v, sym)
    SIGNALS[name] = f


def enum(name, table, fallback="NA"):
    SIGNALS[name] = lambda b: table.get(b[0], fallback) if isinstance(table, dict) else (
        table[b[0]] if b[0] < len(table) else fallback)


for n in ("BattHighestCellTemp", "BattLowestCellTemp", "BattHighestMFetTemp", "BattBMSBoardTemp"):
    dbl(n, DEG + "C", "h", 100)
dbl("BattOutCurrent", "A", "h", 1000)
dbl("BattAvrOutCurrent", "A", "h", 1000)
dbl("BattOutputVoltage", "V", "H", 1000)
dbl("BattStackVoltage", "V", "H", 1000)
dbl("BattLowestCellVoltage", "V", "h", 1000)
dbl("BattHighestCellVoltage", "V", "h", 1000)
dbl("BikeSpeed", "km/h", "H", 100)
dbl("MotorBoardTemp", DEG + "C", "h", 10)
dbl("WheelAccTickPeriod", "s", "H", 2048)
dbl("UserTorqueAvg", "Nm", "h", 10)
dbl("Cadence", "rpm", "h", 10)
dbl("UserTorque", "Nm", "h", 10)
dbl("MotorVoltageL", "V", "H", 1000)
dbl("MotorVoltageH", "V", "H", 1000)
dbl("GearTemp", DEG + "C", "h", 10)
dbl("MotorTorque", "Nm", "h", 1000)
dbl("CtrlVoltage", "V", "H", 1000)
dbl("ADCVBus", "V", "H", 1000)
dbl("ControlVoltage", "V", "H", 1000)
integer("MotorMcuTemp", DEG + "C", "h")
integer("MotorSpeed", "rpm", "h")
integer("BattSoC", "%", "B")
integer("DispMCUTemp", DEG + "C", "h")
integer("DispCANStatus", "", "B", True)
integer("DispCANControl", "", "B", True)
integer("BLEConnectionCount", "", "B")
integer("USBConn", "", "B")
enum("BattOpMode", BATT_OP)
enum("BikeSMState", MACHINE)
enum("LightStatus", LIGHT)
enum("DispUSBStatus", USB)
enum("ControlType", CONTROL)
enum("ALSModuleError", ALS)
enum("SensorManufacturer", {5: "LITE_ON"})
enum("SensorPart", {0xA0: "LTR303"})
enum("SupportLevel", SUPPORT, "NONE")
SIGNALS["BattStatusFlags0"] = lambda b: " ".join(n for m, n in STATUS_FLAGS if b[0] & m == m)
SIGNALS["TSFlag0"] = lambda b: " ".join(
    TS_FLAGS[i] for i in range(14) if struct.unpack("<H", b[:2])[0] & (1 << i))
for n in ("MotorSwitch5V", "DispStatus", "VBusPowerState"):
    SIGNALS[n] = lambda b: "ON" if b[0] else "OFF"

# --- log-version tables: (table, number) -> signals; V2 adds rows ------------------------------

BV = ["BattStackVoltage", "BattOutputVoltage", "BattLowestCellVoltage", "BattHighestCellVoltage", "BattOpMode"]
BC = ["BattOutCurrent", "BattAvrOutCurrent", "BattOpMode"]
BT = ["BattHighestCellTemp", "BattLowestCellTemp", "BattHighestMFetTemp", "BattBMSBoardTemp", "BattOpMode"]
BF = ["BattStatusFlags0", "BattOpMode"]
MT = ["MotorVoltageL", "MotorMcuTemp", "MotorBoardTemp", "GearTemp"]
MM = ["MotorVoltageL", "BikeSMState", "MotorTorque", "MotorSpeed"]
CAL = ["Cadence", "UserTorqueAvg", "BikeSpeed", "MotorTorque", "MotorSpeed", "MotorVoltageH"]
UV = ["MotorVoltageL", "MotorVoltageH", "BattOutputVoltage", "DispUSBStatus", "LightStatus"]
TO = ["UserTorqueAvg", "UserTorque", "MotorTorque", "MotorSpeed", "BikeSpeed"]
CR = ["UserTorqueAvg", "Cadence", "MotorTorque", "MotorSpeed", "BikeSpeed"]
CAN = ["MotorVoltageL", "ADCVBus", "USBConn"]
V1 = {
    ("G", 0): ["DispMCUTemp", "BattOutputVoltage", "BattOpMode", "BattSoC", "DispUSBStatus"],
    ("M", 1): ["BikeSpeed", "MotorMcuTemp", "MotorBoardTemp", "WheelAccTickPeriod", "Cadence", "UserTorqueAvg"],
    ("M", 3): ["MotorVoltageL"], ("M", 4): ["MotorVoltageL"],
    ("M", 5): ["MotorSwitch5V", "GearTemp", "BikeSMState"],
    ("M", 6): ["MotorVoltageL"], ("M", 7): ["MotorVoltageL"], ("M", 12): UV,
    ("M", 14): ["MotorVoltageL", "MotorMcuTemp", "MotorBoardTemp", "GearTemp", "LightStatus"],
    ("M", 18): ["MotorVoltageL", "MotorMcuTemp", "MotorBoardTemp", "GearTemp", "BikeSMState", "LightStatus"],
    ("M", 19): MT, ("M", 20): MT, ("M", 21): MM, ("M", 22): MM,
    ("M", 23): ["MotorVoltageL", "BikeSMState", "BattOpMode", "DispStatus", "CtrlVoltage"],
    ("M", 24): CAL, ("M", 25): CAL,
    ("M", 26): ["MotorVoltageL", "MotorSwitch5V", "GearTemp", "MotorTorque", "MotorSpeed", "UserTorqueAvg"],
    ("D", 1): ["DispMCUTemp", "SensorPart", "SensorManufacturer", "ALSModuleError"],
    ("D", 3): ["DispMCUTemp", "DispCANStatus", "DispCANControl"],
    ("D", 6): ["DispMCUTemp", "ADCVBus", "DispUSBStatus", "VBusPowerState"],
    ("D", 8): ["DispMCUTemp", "ControlVoltage", "TSFlag0", "Cadence"],
    ("D", 9): ["DispMCUTemp", "ControlVoltage", "ADCVBus", "BLEConnectionCount"],
    ("D", 33): ["DispMCUTemp", "BattOutputVoltage", "BattOutCurrent"],
    ("D", 34): ["DispMCUTemp", "ControlType", "BattOutCurrent"],
}
for n, row in zip(range(1, 25), [BV, BV, BC, BC, BC, BV, BV, BV, BT, BT, BT, BT, BT, BT, ["BattOpMode"], BV, BV,
                                  BF, BF, BC, BF, BT, BT[:] + ["BattAvrOutCurrent"], ["BattOpMode"]]):
    V1[("B", n)] = row
V2 = dict(V1)
V2.update({
    ("M", 11): UV, ("M", 27): TO, ("M", 28): TO,
    ("M", 29): ["MotorVoltageL", "BattOutputVoltage", "BattOutCurrent", "BattAvrOutCurrent", "BattStackVoltage", "BattOpMode"],
    ("M", 30): ["BattSoC", "BattOutputVoltage", "SupportLevel", "BikeSpeed"],
    ("M", 31): CR,
    ("M", 32): ["MotorVoltageL", "BattOutputVoltage", "BattOutCurrent", "BattAvrOutCurrent", "BattSoC", "BattOpMode"],
    ("M", 33): CR,
    ("D", 35): ["MotorVoltageL", "DispMCUTemp", "ADCVBus", "USBConn", "VBusPowerState"],
    ("D", 51): ["MotorVoltageL", "BattStackVoltage", "BattOutputVoltage", "BattLowestCellVoltage", "BattHighestCellVoltage", "BattOpMode"],
    ("D", 52): CAN, ("D", 53): CAN,
})
assert len(V1) == 49 and len(V2) == 61

# --- events: severities and flag names --------------------------------------------------------

SEV_M = "I W W E E E W W N N N I E E E N N N I E E W E W I I W W W E I W W I".split()
SEV_B = "I E E E E E E E E E E E W W W E E E W E E E E E I".split()
SEV_T = "I C C C C W W E E E E I I I E".split()
SEV_D = ["N"] * 54
for n, s in {0: "I", 1: "W", 3: "E", 6: "W", 8: "E", 9: "W", 33: "E", 34: "W", 35: "I", 49: "E", 50: "E",
             51: "W", 52: "E", 53: "E"}.items():
    SEV_D[n] = s
SEV = {"I": "INFO", "W": "WARNING", "E": "ERROR", "C": "CRITICAL", "N": "NA"}
ROLE_TABLE = {1: ("M", 64, SEV_M), 2: ("T", 14, SEV_T), 3: ("B", 24, SEV_B), 4: ("B", 24, SEV_B),
              5: ("D", 64, SEV_D)}
BATTERY_NAMES = ["LOWACCUVOLTAGE", "HIGHACCUVOLTAGE", "DISCHARGEOVERCURRENT", "CHARGEOVERCURRENT",
                 "DISCHARGESHORTCIRCUIT", "PREDISCHARGEOVERVOLTAGE", "PREDISCHARGESHORTCIRCUIT",
                 "PREDISCHARGEMINVOLTAGE", "DISCHARGECELLHIGHTEMP", "CHARGECELLHIGHTEMP",
                 "DISCHARGECELLLOWTEMP", "CHARGECELLLOWTEMP", "MFETHIGHTEMP", "BOARDHIGHTEMP",
                 "PS12VUNDERVOLTAGE", "LOWCELLVOLTAGE", "HIGHCELLVOLTAGE", "HUMIDITY", "SENSORMALFUNCTION",
                 "BQ76940", "FLASH", "DEFECTEDCELL", "DEFECTEDMFETS", "LOCKED"]
MOTOR_NAMES = {1: "MotorErrFlagSpeedSensor", 3: "MotorErrFlagRemoteNotDetected", 11: "MotorErrFlagHVUndervolt",
               12: "MotorErrFlagLVUndervolt", 30: "MotorErrorFlagNitroNotAvailable", 40: "NotUsed40"}
DISPLAY_NAMES = {1: "DispErrHwAls", 8: "DispErrHwRingIncomptible", 35: "DispErrSwWdgRst",
                 53: "DispErrCANBusOff", 54: "NotUsed41", 20: "NotUsed11"}
STATUS = ["NORMAL", "WARNING", "ERROR", "IN_BOOTLOADER_MODE", "BL_UPDATER", "SILENT_ERROR", "FCT_TEST_MODE"]
ROLE_OF_TABLE = {"M": 1, "T": 2, "B": 3, "D": 5}


def severity(role, n):
    if role < 1 or role > 11:
        return "NA"
    if role in ROLE_TABLE:
        table = ROLE_TABLE[role][2]
        return SEV[table[n]] if 0 <= n < len(table) else "NA"
    return "INFO" if n == 0 else "NA"


def flag_of(role, n):
    if n == 0:
        return ("G", 0)
    if role in ROLE_TABLE and 1 <= n <= ROLE_TABLE[role][1]:
        return (ROLE_TABLE[role][0], n)
    return None


def flag_name(flag):
    if flag is None:
        return ""
    t, n = flag
    if t == "G":
        return "ComponentOnline"
    if t == "B":
        return BATTERY_NAMES[n - 1]
    if t == "T":
        return TS_FLAGS[n - 1]
    if t == "M":
        return MOTOR_NAMES.get(n)
    return DISPLAY_NAMES.get(n)


def decode(record):
    """The expected decoding of a well-formed 32-byte record."""
    code, seconds, b8, b9, hmi, fw, hw, st = struct.unpack("<IIBBIIBB", record[:20])
    text = "%6X" % code
    n, role, mtype = int(text[4:6]), int(text[3], 16), int(text[1:3])
    version = "V2" if hmi >= 0x02060100 else "V1"
    flag = flag_of(role, n)
    names = (V2 if version == "V2" else V1).get(flag, []) if flag else []
    telemetry = [[name, SIGNALS[name](record[20 + 2 * i:22 + 2 * i])] for i, name in enumerate(names[:6])]
    s = st & 0x7F
    return {"code": text, "ordinal": n, "role": role, "type": mtype, "severity": severity(role, n),
            "flag": flag_name(flag), "date": seconds * 1000 + (((b9 << 8) | b8) >> 6), "active": bool(b8 & 1),
            "hmi": hmi, "fw": fw, "hw": hw, "status": STATUS[s] if s < 7 else "NA", "bl": bool(st & 0x80),
            "version": version, "telemetry": telemetry}


def pack(code, hmi, rng, slots=None):
    seconds = rng.randrange(1_500_000_000, 1_900_000_000)
    millis = rng.randrange(0, 1024)
    active = rng.randrange(2)
    word = (millis << 6) | active | (rng.randrange(2) << 5)
    status = rng.choice([0, 1, 2, 3, 4, 5, 6, 7, 0x45, 0x80, 0x86])
    body = struct.pack("<IIHIIBB", code, seconds, word, hmi, rng.randrange(1 << 32), rng.randrange(256), status)
    if slots is None:
        slots = bytes(rng.randrange(256) for _ in range(12))
    record = bytearray(body + slots)
    if hmi >= 0x02060100:
        record[8] &= 0xE1
        record[8] |= crc4(bytes(record)) << 1
    return bytes(record)


CODES = {"BattOpMode": list(range(12)), "BikeSMState": list(range(11)) + [0xFF], "LightStatus": list(range(7)),
         "DispUSBStatus": list(USB) + [4, 0x80], "ControlType": list(range(6)), "ALSModuleError": list(ALS) + [20],
         "SensorManufacturer": [5, 0], "SensorPart": [0xA0, 0xA1], "SupportLevel": [0, 1, 2, 3, 9],
         "MotorSwitch5V": [0, 1, 2], "DispStatus": [0, 1], "VBusPowerState": [0, 1]}


def slots_for(code, hmi, rng):
    """Slot bytes that mostly hold valid codes for the record's choice signals."""
    text = "%6X" % code
    flag = flag_of(int(text[3], 16), int(text[4:6]))
    names = (V2 if hmi >= 0x02060100 else V1).get(flag, []) if flag else []
    out = bytearray(rng.randrange(256) for _ in range(12))
    for i, name in enumerate(names[:6]):
        if name in CODES and rng.random() < 0.8:
            out[2 * i] = rng.choice(CODES[name])
    return bytes(out)


def code_for(table, n, rng):
    role = ROLE_OF_TABLE.get(table, rng.choice([6, 8, 10]))
    if table == "B":
        role = rng.choice([3, 4])
    module_type = int("%02d" % rng.choice([0, 1, 4, 7, 11, 42]), 16)
    return 0x600000 | (module_type << 12) | (role << 8) | int("%02d" % n, 16)


def records(seed):
    rng = random.Random(seed)
    out = {}
    for version, hmi_choices, table in (("V1", [0, 0x02040100, 0x0205FFFF], V1),
                                        ("V2", [0x02060100, 0x02070000, 0xFFFFFFFF], V2)):
        recs = []
        keys = sorted(V2.keys()) + [("T", 3), ("M", 2), ("M", 40), ("D", 54), ("X", 0), ("X", 5)]
        for t, n in keys:
            code = code_for(t if t != "X" else "X", n, rng)
            hmi = rng.choice(hmi_choices)
            record = pack(code, hmi, rng, slots_for(code, hmi, rng))
            recs.append({"hex": record.hex(), "expect": decode(record)})
        bad = []
        record = bytearray(pack(0x601312, 0x02060100, rng))
        record[8] ^= 0x02  # check value off by one bit
        bad.append({"hex": bytes(record).hex(), "error": "CRC check failed for log bytes"})
        bad.append({"hex": pack(0x6018A0, 0x02040100, rng).hex(), "error": 'For input string: "A0"'})
        bad.append({"hex": pack(0x1234, 0x02040100, rng).hex(), "error": 'For input string: " 1"'})
        bad.append({"hex": pack(0x601312, 0x02040100, rng)[:19].hex(), "error": "short"})
        out[version] = {"records": recs, "malformed": bad}
    return out


def memory(seed, per_sector, version="V2"):
    rng = random.Random(seed)
    hmi = 0x02060100 if version == "V2" else 0x02040100
    keys = sorted((V2 if version == "V2" else V1).keys())
    sectors = []
    for s in range(8):
        header = bytes([0xA5, s]) + bytes(rng.randrange(256) for _ in range(30))
        codes = [code_for(t, n, rng) for t, n in rng.sample(keys, per_sector)]
        recs = [pack(c, hmi, rng, slots_for(c, hmi, rng)) for c in codes]
        image = header + b"".join(recs)
        # Newest record first, as the reader hands them out.
        sectors.append({"hex": image.hex(), "expect": [decode(r) for r in reversed(recs)]})
    return {"sectors": sectors}


def main(argv):
    if argv[1] == "selftest":
        print(json.dumps({"crc4_123456789": crc4(b"123456789"), "crc4_abc": crc4(b"abc")}))
    elif argv[1] == "records":
        print(json.dumps(records(int(argv[2]))))
    elif argv[1] == "memory":
        print(json.dumps(memory(int(argv[2]), int(argv[3]), argv[4] if len(argv) > 4 else "V2")))
    else:
        sys.exit("unknown command " + argv[1])


if __name__ == "__main__":
    main(sys.argv)
