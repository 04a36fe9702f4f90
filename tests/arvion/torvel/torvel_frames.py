#!/usr/bin/env python3
"""Independent builder of the first-generation unit's answer payloads and write frames for the
tests, written with Python's struct module from the answer layouts (little-endian unless said,
flags 0x5A yes / 0xA5 no). It is the unit's one reference: the tests and the simulated unit take
their bytes from here.

Reads one command per line on standard input and writes one line per command: the payload as
hex, or "error <text>" when the command cannot be built.

  pack FORMAT V...                  struct.pack(FORMAT, V...); b:TEXT is the text's ASCII bytes
  LAYOUT [FIELD=V]... [len=N]       an answer of a named layout (unnamed fields 0), cut or padded
                                    with zeros to N bytes; LAYOUT is one of the keys of LAYOUTS
  fault VERSION [FIELD=V]...        a fault answer [7,1]; from 2.21 number and count are 16-bit
  bms LAST [len=N] [FLAGS:YEAR:MONTH:DAY:HOUR:MINUTE:SECOND:NUMBER]...
                                    a battery error memory chunk [7,9] with its entries
  serial HEX                        the bike serial unpacking of a 12-byte field (ASCII bytes)
  touch RAW                         touch percentage of a raw threshold on software below 2.11
  remotewrite DIR TOUCH SWIPE TIMEOUT RAWMODE MAJOR MINOR
                                    the remote-settings write frame [3,4]
  configwrite V1..V21               the configuration write frame [3,1]
  ridingwrite V1..V12               the riding-behaviour write frame [3,5]
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "frames"))
import struct_frames  # noqa: E402

LAYOUTS = {
    "live": [
        ("temp_control", "b"), ("temp_gearbox", "b"), ("temp_power", "b"), ("temp_battery", "b"),
        ("voltage_logic", "H"), ("voltage_power", "H"), ("soc", "B"), ("capacity", "H"),
        ("discharge", "B"), ("charge", "B"), ("current", "H"), ("plugged", "B"), ("support", "B"),
        ("active", "B"), ("light", "H"), ("torque", "h"), ("cadence", "H"), ("ticks", "B"),
        ("period", "H"), ("speed_sensor", "B"), ("speed", "H"), ("max_rpm", "h"), ("torque_set", "h"),
        ("power_factor", "B"), ("support_set", "B"), ("motor_on", "B"), ("motor_current", "H"),
        ("motor_torque", "h"), ("rpm", "h"), ("hour", "B"), ("minute", "B"), ("second", "B"),
        ("day", "B"), ("month", "B"), ("year", "B"), ("output_power", "H"), ("discharge_set", "B"),
        ("soft", "B"), ("hard", "B"), ("rain", "B"), ("state", "B"), ("detected", "B"), ("box", "B"),
        ("lamp", "B"), ("remote_light", "B"), ("sub_state", "b"), ("errors1", "B"), ("errors2", "B"),
    ],
    "sysinfo": [
        ("minor", "B"), ("major", "B"), ("remote_sw", "H"), ("remote_hw", "H"), ("remote_serial", "I"),
        ("bb_sw", "H"), ("bb_hw", "H"), ("bb_serial", "I"), ("battery_sw", "H"), ("battery_hw1", "B"),
        ("battery_hw2", "B"), ("battery_serial", "I"), ("remote_variant", "B"), ("torvel_variant", "B"),
        ("ignored", "B"), ("battery_variant", "B"), ("box_variant", "B"), ("box_hw", "B"), ("box_sw", "H"),
        ("box_serial", "I"), ("state", "B"), ("detected", "B"),
    ],
    "config": [
        ("shaft", "H"), ("p", "H"), ("i", "H"), ("d", "H"), ("wheel", "H"), ("gear", "B"),
        ("max_speed", "H"), ("max_rpm", "H"), ("remote", "B"), ("support", "B"), ("logs", "B"),
        ("watts1", "H"), ("watts2", "H"), ("watts3", "H"), ("period", "H"), ("battery_mode", "B"),
        ("cb_offset", "b"), ("gear_offset", "b"), ("pb_offset", "b"), ("direction", "b"), ("touch", "H"),
        ("swipe", "B"), ("swipe_timeout", "B"), ("box", "B"), ("torque_offset", "h"),
        ("wheel_adjust", "b"), ("percent", "B"),
    ],
    "riding": [
        ("ramp1", "B"), ("factor1", "H"), ("power1", "H"), ("ramp2", "B"), ("factor2", "H"),
        ("power2", "H"), ("ramp3", "B"), ("factor3", "H"), ("power3", "H"), ("react1", "B"),
        ("react2", "B"), ("react3", "B"),
    ],
    "usage": [
        ("mileage", "H"), ("max_cb", "b"), ("max_pb", "b"), ("max_gear", "b"), ("min_cb", "b"),
        ("skip", "B"), ("avg_power", "H"), ("on_time", "i"), ("cycles", "H"), ("with_support", "H"),
        ("battery1", "I"), ("battery2", "I"), ("battery3", "I"), ("battery4", "I"), ("battery5", "I"),
        ("bb1", "I"), ("bb2", "I"), ("bb3", "I"), ("bb4", "I"), ("bb5", "I"), ("under_command", "H"),
        ("skip2", "H"), ("without_support", "H"),
    ],
    "production": [
        ("serial", "I"), ("motor", "I"), ("control", "I"), ("power", "I"), ("control_v", "H"),
        ("power_v", "H"), ("connector_v", "H"), ("year", "B"), ("month", "B"), ("day", "B"),
        ("hour", "B"), ("minute", "B"), ("facility", "B"), ("variant", "B"),
    ],
    "command": [("testing", "b"), ("power", "b"), ("torque", "H"), ("max_speed", "h")],
    "light": [("saved", "B"), ("calculated", "B"), ("reserved", "B")],
    "bbproduction": [("serial", "I"), ("year", "B"), ("month", "B"), ("day", "B")],
    "component": [("serial", "I"), ("variant", "B"), ("hw", "B")],
    "diagnosis": [("state", "B")] + [("c%d" % i, "B") for i in range(1, 26)],
    "extra": [("v%d" % k, "h") for k in range(40)],
    "count": [("n", "H")],
}

FAULT = [
    ("type", "B"), ("temp_power", "b"), ("temp_chip", "b"), ("temp_gearbox", "b"), ("voltage_power", "H"),
    ("voltage_logic", "H"), ("soc", "B"), ("bb", "B"), ("ss", "B"), ("km", "H"), ("torque", "h"),
    ("cadence", "H"), ("ticks", "B"), ("period", "H"), ("speed", "H"), ("support", "B"),
    ("set_torque", "H"), ("set_speed", "H"), ("power_factor", "B"), ("real_torque", "h"),
    ("current", "H"), ("rpm", "h"), ("date", "I"), ("time", "I"),
]


def number(text):
    return int(text, 0)


def fields(words):
    values = {}
    for w in words:
        key, _, value = w.partition("=")
        values[key] = number(value)
    return values


def layout(rows, values):
    names = {name for name, _ in rows}
    for key in values:
        if key not in names and key != "len":
            raise ValueError("unknown field " + key)
    out = b"".join(struct.pack("<" + fmt, values.get(name, 0)) for name, fmt in rows)
    if "len" in values:
        n = values["len"]
        out = out[:n] + bytes(max(0, n - len(out)))
    return out


def fault(words):
    major, _, minor = words[0].partition(".")
    wide = int(major) * 100 + int(minor) >= 221
    values = fields(words[1:])
    n, c = values.pop("number", 0), values.pop("count", 0)
    length = values.pop("len", None)
    out = layout(FAULT, values) + struct.pack("<BB", c & 0xFF, n & 0xFF)
    if wide:
        out += struct.pack("<BB", n >> 8, c >> 8)
    if length is not None:
        out = out[:length] + bytes(max(0, length - len(out)))
    return out


def bms(words):
    last = number(words[0])
    length = None
    entries = []
    for w in words[1:]:
        if w.startswith("len="):
            length = number(w[4:])
            continue
        flags, year, month, day, hour, minute, second, num = (number(x) for x in w.split(":"))
        entries.append(struct.pack("<I", flags) + struct.pack(">H", year)
                       + struct.pack("<bbbbbH", month, day, hour, minute, second, num))
    out = struct.pack("<bB", len(entries), last) + b"".join(entries)
    if length is not None:
        out = out[:length]
    return out


def serial(hex_text):
    raw = bytes.fromhex(hex_text)
    if len(raw) != 12:
        raise ValueError("a serial field has 12 bytes")
    if raw[11] == 1:
        count, offset = 14, 8
    elif raw[11] == 2:
        count, offset = 13, 14
    else:
        return raw
    value = int.from_bytes(raw, "big")
    alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-."
    chars = [alphabet[(value >> (offset + 6 * i)) & 0x3F] for i in range(count)]
    return "".join(reversed(chars)).encode("ascii")


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def nearest(x):
    return int(math.floor(f32(f32(x) + 0.5)))


def percent_limit(p):
    p = min(p, 100)
    return 1 if p < 2 else p


def touch(raw):
    if raw >= 361:
        level = f32(10.0 - f32(f32((raw - 360) * 10) / 20.0))
    else:
        level = f32(f32(f32((360 - raw) * 10) / 210.0) + 10.0)
    return struct.pack("<B", percent_limit(5 * nearest(level)))


def remotewrite(words):
    direction, sensitivity, swipe, timeout, raw_mode, major, minor = (number(w) for w in words)
    t = 0 if sensitivity < 1 else min(sensitivity, 999)
    percent, marker = 0, 0
    if raw_mode:
        word, marker = t, 0x5A
    elif major * 100 + minor >= 211:
        word, marker = 1100, 0xA5
        percent = percent_limit(nearest(f32(t) / 10.0))
    else:
        x = nearest(f32(t) / 50.0)
        word = 380 - nearest(2 * x) if x < 10 else 360 - nearest(21 * (x - 10))
    d = 1 if direction else 0
    return struct.pack("<BBBBHBBBB", 3, 4, d, d ^ 0xFF, word, 0x5A if swipe else 0xA5, timeout & 0xFF,
                       percent, marker)


def configwrite(words):
    v = [number(w) for w in words]
    if len(v) != 21:
        raise ValueError("the configuration write takes 21 values")
    (shaft, p, i, d, wheel, gear, speed, rpm, remote, support, logs, w1, w2, w3, period, battery,
     cb, gearoff, pb, box, adjust) = v
    flag = lambda x: 0x5A if x else 0xA5  # noqa: E731
    u16 = lambda x: x & 0xFFFF  # noqa: E731
    u8 = lambda x: x & 0xFF  # noqa: E731
    return (struct.pack("<BB", 3, 1)
            + struct.pack("<HHHHHBHHBBBHHHHB", u16(shaft), u16(p), u16(i), u16(d), u16(wheel), u8(gear),
                          u16(speed), u16(rpm), flag(remote), u8(support), flag(logs), u16(w1), u16(w2),
                          u16(w3), u16(period), flag(battery))
            + struct.pack("<H", ~shaft & 0xFFFF)
            + struct.pack("<BBBB", u8(cb), u8(gearoff), u8(pb), flag(box))
            + bytes(2) + struct.pack("<B", u8(adjust)) + bytes(4))


def ridingwrite(words):
    v = [number(w) for w in words]
    if len(v) != 12:
        raise ValueError("the riding-behaviour write takes 12 values")
    out = struct.pack("<BB", 3, 5)
    for mode in range(3):
        power, factor, ramp = v[3 * mode:3 * mode + 3]
        out += struct.pack("<BHH", ramp & 0xFF, factor & 0xFFFF, power & 0xFFFF)
    out += bytes(x & 0xFF for x in v[9:12])
    return out + b"\xff" * 24


def build(words):
    cmd, args = words[0], words[1:]
    if cmd == "pack":
        return struct.pack(args[0], *(a[2:].encode("ascii") if a.startswith("b:") else number(a) for a in args[1:]))
    if cmd in LAYOUTS:
        return layout(LAYOUTS[cmd], fields(args))
    if cmd == "fault":
        return fault(args)
    if cmd == "bms":
        return bms(args)
    if cmd == "serial":
        return serial(args[0])
    if cmd == "touch":
        return touch(number(args[0]))
    if cmd == "remotewrite":
        return remotewrite(args)
    if cmd == "configwrite":
        return configwrite(args)
    if cmd == "ridingwrite":
        return ridingwrite(args)
    raise ValueError("unknown command " + cmd)


if __name__ == "__main__":
    struct_frames.serve(build)
