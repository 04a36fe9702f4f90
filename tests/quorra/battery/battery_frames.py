#!/usr/bin/env python3
"""Independent builder of Quorra battery and range-extender frame payloads for the tests,
written with Python's struct module from the frame layouts (little-endian).

Reads one command per line on standard input and writes one line per command: the payload as
hex, or "error <text>" when the command cannot be built. Physical values are given in the
frame's units times the stated factor, so that no floating point enters the payload.

  pack FORMAT V...                                 struct.pack(FORMAT, V...)
  voltages STACK_MV OUTPUT_MV LOWEST_MV HIGHEST_MV
  currents OUT_MA AVG_MA
  charge SOC SOH CYCLES FULL_MAH REMAINING_MAH
  temps HIGHEST_CC LOWEST_CC MFET_CC BOARD_CC      hundredths of a degree Celsius, signed
  status OPMODE FLAGS0 FLAGS1 FLAGS2 LENGTH ID...  LENGTH bytes of error word (0 to 4) with the
                                                   1-based flag IDs set (ids up to 32)
  datetime SECONDS                                 unsigned seconds since 1970
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "frames"))
import struct_frames  # noqa: E402


def build(words):
    cmd, args = words[0], words[1:]
    if cmd == "pack":
        return struct.pack(args[0], *[int(a, 0) for a in args[1:]])
    n = [int(a, 0) for a in args]
    if cmd == "voltages":
        return struct.pack("<HHHH", *n)
    if cmd == "currents":
        return struct.pack("<HH", *n)
    if cmd == "charge":
        return struct.pack("<BBHHH", *n)
    if cmd == "temps":
        return struct.pack("<hhhh", *n)
    if cmd == "status":
        head = struct.pack("<BBBB", *n[:4])
        length, ids = n[4], n[5:]
        word = 0
        for i in ids:
            word |= 1 << (i - 1)
        return head + struct.pack("<I", word)[:length]
    if cmd == "datetime":
        return struct.pack("<I", *n)
    raise ValueError("unknown command " + cmd)


def main():
    struct_frames.serve(build)


if __name__ == "__main__":
    main()
