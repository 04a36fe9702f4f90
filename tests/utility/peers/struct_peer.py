"""Packs and unpacks with Python's struct module for the MyStruct cross-check.

Each input line: <format> <hex data> [value ...]
Each output line: <hex of struct.pack(format, *values)> [value of struct.unpack(format, data) ...]
"""
import struct
import sys

for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    fmt, data, values = parts[0], bytes.fromhex(parts[1] if parts[1] != "-" else ""), [int(v) for v in parts[2:]]
    packed = struct.pack(fmt, *values).hex() or "-"
    unpacked = struct.unpack(fmt, data)
    print(" ".join([packed] + [str(v) for v in unpacked]))
