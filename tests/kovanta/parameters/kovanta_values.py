#!/usr/bin/env python3
"""Independent oracle of the Kovanta typed-parameter byte rules for the tests, written with
Python's struct, uuid and datetime modules from the rules of the value kinds.

Reads one command per line on standard input and writes one line per command, as hex of:

  "=" + text       the decoded value as text, or "=" + bytes for an encoding
  "!" + reason     the operation is refused: "index" (no such field), "overflow", "invalid"

Commands ("-" stands for empty hex):

  decode KIND FORMAT HEX [EXTRA]   EXTRA: the factor (double), or the enum's known codes "0,1"
  encode KIND FORMAT LENGTH ARG [FACTOR]

Decoded texts: whole numbers in decimal, doubles and floats as repr(), true/false, the text of
ASCII and hex kinds as UTF-8, raw bytes as hex, a UUID in its standard form, a date as the
ISO form of datetime.fromtimestamp(seconds, timezone.utc), an enumeration value as its code or
"NA".
"""
import math
import os
import struct
import sys
import uuid
from datetime import datetime, timezone

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "frames"))
import struct_frames  # noqa: E402

SIZES = {'b': 1, 'B': 1, 'h': 2, 'H': 2, 'i': 4, 'I': 4, 'l': 8, 'L': 8}
INT64 = (-2 ** 63, 2 ** 63 - 1)


class Refused(Exception):
    pass


def fields(fmt, data):
    """Every field, little-endian; stops at the end of the data, refuses a field cut short."""
    if fmt == "":
        raise Refused("index")
    out, at = [], 0
    for code in fmt:
        if code == 'x':
            at += 1
            continue
        if code not in SIZES:
            continue
        if at >= len(data):
            break
        if at + SIZES[code] > len(data):
            raise Refused("index")
        code8 = {'l': 'q', 'L': 'q'}.get(code, code)
        out.append(struct.unpack_from('<' + code8, data, at)[0])
        at += SIZES[code]
    return out


def first(fmt, data):
    values = fields(fmt, data)
    if not values:
        raise Refused("index")
    return values[0]


def first_code(fmt):
    return next(c for c in fmt if c in SIZES)


def decode(kind, fmt, data, extra):
    if kind == 'ascii':
        return ''.join(chr(v) for v in fields(fmt, data) if v != 0)
    if kind == 'boolean':
        return 'true' if first(fmt, data) == 1 else 'false'
    if kind == 'double':
        return repr(first(fmt, data) / float(extra))
    if kind == 'enum':
        if not data:
            raise Refused("index")
        known = [int(c) for c in extra.split(',')]
        return str(data[0]) if data[0] in known else 'NA'
    if kind == 'float':
        bits = first(fmt, data) & 0xFFFFFFFF
        return repr(struct.unpack('<f', struct.pack('<I', bits))[0])
    if kind == 'hex':
        return '0x' + data.hex()
    if kind == 'integer':
        v = first(fmt, data)
        if not -2 ** 31 <= v < 2 ** 31:
            raise Refused("overflow")
        return str(v)
    if kind == 'long':
        return str(first(fmt, data))
    if kind == 'raw':
        return data.hex()
    if kind == 'uuid':
        try:
            return str(uuid.UUID(bytes=data))
        except ValueError:
            raise Refused("invalid")
    if kind == 'date':
        s = first(fmt, data)
        if not INT64[0] <= s * 1000 <= INT64[1]:
            raise Refused("overflow")
        return datetime.fromtimestamp(s, timezone.utc).isoformat()
    if kind == 'void':
        return ''
    raise ValueError("unknown kind " + kind)


def pack_first(fmt, value):
    code = first_code(fmt)
    try:
        return struct.pack('<' + {'l': 'q', 'L': 'Q'}.get(code, code), value)
    except struct.error:
        raise Refused("invalid")


def encode(kind, fmt, length, arg, factor):
    if kind in ('integer', 'long'):
        return pack_first(fmt, int(arg))
    if kind == 'boolean':
        return pack_first(fmt, 1 if arg == 'true' else 0)
    if kind == 'double':
        x = float(arg) * float(factor)
        if not math.isfinite(x):
            raise Refused("invalid")
        return pack_first(fmt, int(math.copysign(math.floor(abs(x) + 0.5), x)))
    if kind == 'date':
        return pack_first(fmt, int(arg) // 1000)
    if kind == 'enum':
        try:
            return struct.pack('<B', int(arg))
        except struct.error:
            raise Refused("invalid")
    if kind == 'raw':
        data = b'' if arg == '-' else bytes.fromhex(arg)
        if len(data) > length:
            raise Refused("invalid")
        return data
    if kind == 'void':
        return b''
    raise ValueError("unknown kind " + kind)


def build(words):
    try:
        if words[0] == 'decode':
            kind, fmt, hexdata = words[1], words[2], words[3]
            fmt = '' if fmt == '-' else fmt
            data = b'' if hexdata == '-' else bytes.fromhex(hexdata)
            return b'=' + decode(kind, fmt, data, words[4] if len(words) > 4 else None).encode('utf-8')
        if words[0] == 'encode':
            kind, fmt, length, arg = words[1], words[2], int(words[3]), words[4]
            fmt = '' if fmt == '-' else fmt
            return b'=' + encode(kind, fmt, length, arg, words[5] if len(words) > 5 else None)
    except Refused as r:
        return b'!' + str(r).encode()
    raise ValueError("unknown command " + words[0])


if __name__ == '__main__':
    struct_frames.serve(build)
