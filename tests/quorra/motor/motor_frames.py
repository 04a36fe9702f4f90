#!/usr/bin/env python3
"""Independent builder of Quorra motor frame payloads for the tests, written with Python's
struct module from the frame layouts (little-endian, bit 0 the least significant bit).

Reads one command per line on standard input and writes one line per command: the payload as
hex, or "error <text>" when the command cannot be built.

  pack FORMAT V...                                 struct.pack(FORMAT, V...)
  status1 STATUS MODE RSOC RANGE LCMD LSTATUS POWER10 MCU BOARD10
  status2 GEAR10 HIGH1000 LOW1000 FACTOR
  status3 PITCH ROLL LOCKED SW12 SW5 ST12 ST5 DIGLOCK MOVING POWERSTATE
  status4 SPEED100 MOTORSPEED NITRO WALK TSSTATE TORQUE10 [MACHINESTATE]
  drive PHASE1000 POWER10 TORQUE1000 SPEED
  speed SPEED100 PERIOD2048 TICKS
  rangeext SOURCE B1 B2 STATE
  errors LENGTH BIT...                             LENGTH bytes with the 1-based flag BITs set
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "frames"))
import struct_frames  # noqa: E402


def angle(value):
    # 9-bit two's complement: low byte, then the sign in bit 0 of the next byte.
    if not -256 <= value <= 255:
        raise ValueError("angle out of range")
    return struct.pack("<BB", value & 0xFF, 1 if value < 0 else 0)


def build(words):
    cmd, args = words[0], words[1:]
    n = [int(a, 0) for a in args] if cmd != "pack" else None
    if cmd == "pack":
        return struct.pack(args[0], *[int(a, 0) for a in args[1:]])
    if cmd == "status1":
        st, mode, rsoc, rng, lcmd, lst, power, mcu, board = n
        return struct.pack("<BBBBBbh", st | (mode << 3), rsoc, rng, lcmd | (lst << 3), power, mcu, board)
    if cmd == "status2":
        return struct.pack("<hHHB", *n)
    if cmd == "status3":
        pitch, roll, locked, sw12, sw5, st12, st5, dig, moving, power = n
        flags = locked | (sw12 << 1) | (sw5 << 2) | (st12 << 3) | (st5 << 5) | (dig << 7)
        return angle(pitch) + angle(roll) + struct.pack("<BBB", flags, moving, power)
    if cmd == "status4":
        speed, motor, nitro, walk, ts, torque = n[:6]
        body = struct.pack("<HhBH", speed, motor, nitro | (walk << 1) | (ts << 4), torque)
        return body + (struct.pack("<b", n[6]) if len(n) > 6 else b"")
    if cmd == "drive":
        return struct.pack("<hhhh", *n)
    if cmd == "speed":
        return struct.pack("<HHI", *n)
    if cmd == "rangeext":
        return struct.pack("<BBBB", *n)
    if cmd == "errors":
        length, bits = n[0], n[1:]
        value = 0
        for b in bits:
            value |= 1 << (b - 1)
        return value.to_bytes(max(length, 0), "little") if length else b""
    raise ValueError("unknown command " + cmd)


def main():
    struct_frames.serve(build)


if __name__ == "__main__":
    main()
