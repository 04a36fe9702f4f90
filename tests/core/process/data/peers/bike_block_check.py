#!/usr/bin/env python3
"""Checks bike blocks read from the simulated Quorra bike.

Reads one case per line from standard input: "<case>\t<bike block JSON>\t<expectations JSON>",
answers "ok" or "FAIL <case>: <reason>" per line. Every text must be written in the report form
(the writer of ../../peers/report_json_check.py, parsed keeping key order, duplicates refused).

Expectations (all optional):
  "records":  the exact set of the bike object's keys;
  "values":   {"A/b/c": value} - the value at that path, type included;
  "absent":   ["A/b/c"] - paths that must not exist;
  "strings":  ["A/b/c"] - paths holding a non-empty text;
  "tsFloats": {"key": number} - torque-sensor texts of single-precision values;
  "tsDates":  {"key": ms since the epoch} - torque-sensor date texts in the local zone.
Each module object has exactly the ten module keys (and "parameters" where present); motor,
display and IoT parameter objects carry every name of their table with BLE_PASS_KEY null; a
torque-sensor parameter object is {} or its 39 texts in their fixed order.
"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "peers"))
import report_json_check as form  # noqa: E402

MODULES = {
    "DriveUnitData/motorData": form.MOTOR_NAMES,
    "DisplayData": form.DISPLAY_NAMES,
    "IoTDeviceData": form.IOT_NAMES,
    "BatteryData": None,
    "GearSensorData": None,
    "RangeExtenderData": None,
}
MISSING = object()


def at(doc, path):
    for part in path.split("/"):
        if not isinstance(doc, dict) or part not in doc:
            return MISSING
        doc = doc[part]
    return doc


def check_modules(doc):
    for path, names in MODULES.items():
        record = at(doc, path)
        if record is MISSING:
            continue
        keys = set(record) - {"parameters"}
        form.expect(keys == form.MODULE_KEYS, "%s keys %r" % (path, sorted(record)))
        if "parameters" not in record:
            continue
        form.expect(names is not None, "%s must not carry parameters" % path)
        params = record["parameters"]
        form.expect(len(params) == len(names) and set(params) == set(names),
                    "%s: %d parameter keys, want the %d names" % (path, len(params), len(names)))
        if "BLE_PASS_KEY" in params:
            form.expect(params["BLE_PASS_KEY"] is None, "BLE_PASS_KEY must be null")
    ts = at(doc, "DriveUnitData/torqueSensorData")
    if ts is not MISSING:
        form.expect(set(ts) == form.MODULE_KEYS | {"parameters"}, "torque sensor keys %r" % sorted(ts))
        p = ts["parameters"]
        if p:
            form.expect(list(p) == form.TS_KEYS, "torque-sensor keys and their order")
            for k, v in p.items():
                form.expect(isinstance(v, str), "%s must be a text, is %r" % (k, v))


def check_bike(doc, extra):
    want = json.loads(extra) if extra else {}
    if "records" in want:
        form.expect(set(doc) == set(want["records"]), "records %r, want %r" % (sorted(doc), sorted(want["records"])))
    check_modules(doc)
    for path, value in want.get("values", {}).items():
        got = at(doc, path)
        form.expect(got is not MISSING, "%s missing" % path)
        form.expect(got == value and type(got) is type(value), "%s: %r, want %r" % (path, got, value))
    for path in want.get("absent", []):
        form.expect(at(doc, path) is MISSING, "%s must be absent" % path)
    for path in want.get("strings", []):
        got = at(doc, path)
        form.expect(isinstance(got, str) and got, "%s: %r is no text" % (path, got))
    ts = at(doc, "DriveUnitData/torqueSensorData/parameters")
    for key, value in want.get("tsFloats", {}).items():
        expected = form.float_text(form.float32(float(value)))
        form.expect(ts[key] == expected, "%s: %r, want %r" % (key, ts[key], expected))
    for key, ms in want.get("tsDates", {}).items():
        expected = time.strftime("%a %b %d %H:%M:%S %Z %Y", time.localtime(ms / 1000))
        form.expect(ts[key] == expected, "%s: %r, want %r" % (key, ts[key], expected))


def main():
    for line in sys.stdin.read().split("\n"):
        if not line:
            continue
        parts = line.split("\t")
        case, text = parts[0], parts[1]
        extra = parts[2] if len(parts) > 2 else ""
        try:
            doc = json.loads(text, object_pairs_hook=form.pairs_hook)
            form.expect(form.write(doc) == text, "text differs from the report form")
            check_bike(doc, extra)
            print("ok")
        except form.Fail as e:
            print(("FAIL %s: %s" % (case, e)).replace("\n", " "))
        except Exception as e:  # a parse error or a missing key
            print(("FAIL %s: %s: %s" % (case, type(e).__name__, e)).replace("\n", " "))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
