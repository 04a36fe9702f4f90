"""XTEA in ECB mode, written from Needham and Wheeler's published algorithm.

Key words and block words are little-endian ('<IIII', '<II').
Each input line: <key hex> <cycles> <data hex>
Each output line: <ciphertext hex>
"""
import struct
import sys

DELTA = 0x9E3779B9
MASK = 0xFFFFFFFF


def encipher(v0, v1, key, cycles):
    total = 0
    for _ in range(cycles):
        v0 = (v0 + ((((v1 << 4) ^ (v1 >> 5)) + v1) ^ (total + key[total & 3]))) & MASK
        total = (total + DELTA) & MASK
        v1 = (v1 + ((((v0 << 4) ^ (v0 >> 5)) + v0) ^ (total + key[(total >> 11) & 3]))) & MASK
    return v0, v1


for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    key = struct.unpack("<IIII", bytes.fromhex(parts[0]))
    cycles = int(parts[1])
    data = bytes.fromhex(parts[2]) if parts[2] != "-" else b""
    out = bytearray()
    for off in range(0, len(data), 8):
        v0, v1 = struct.unpack("<II", data[off:off + 8])
        out += struct.pack("<II", *encipher(v0, v1, key, cycles))
    print(out.hex() or "-")
