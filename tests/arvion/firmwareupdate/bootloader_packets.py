#!/usr/bin/env python3
"""Independent builder of the unit bootloader's upload bytes for the tests, with the CRC from
Python's binascii.crc_hqx (CRC-16/XMODEM with initial value 0).

Reads one command per line on standard input and writes one line per command: the bytes as hex,
or "error <text>" when the command cannot be built.

  crc [HEX]              the CRC of the bytes, big-endian (2 bytes)
  packet INDEX [HEX]     the 37-byte packet of the INDEX-th block (from 1): SOH, block number
                         INDEX mod 256, its complement, the data filled up with 0xFF to 32 bytes,
                         the CRC of the 32 data bytes, high byte first
"""
import binascii
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "frames"))
import struct_frames  # noqa: E402


def data_of(words, at):
    return bytes.fromhex(words[at]) if len(words) > at else b""


def build(words):
    if words[0] == "crc":
        return struct.pack(">H", binascii.crc_hqx(data_of(words, 1), 0))
    if words[0] == "packet":
        number = int(words[1]) % 256
        data = data_of(words, 2)
        if len(data) > 32:
            raise ValueError("a block holds at most 32 bytes")
        data = data + b"\xff" * (32 - len(data))
        return struct.pack(">BBB", 0x01, number, 255 - number) + data + struct.pack(">H", binascii.crc_hqx(data, 0))
    raise ValueError("unknown command " + words[0])


if __name__ == "__main__":
    struct_frames.serve(build)
