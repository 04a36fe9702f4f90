#!/usr/bin/env python3
"""Independent builder of Kovanta authenticated frames for the tests, written with the
cryptography package (AES-128-CBC, no padding) and zlib.crc32 from the frame layout:

  frame KEY IV CHALLENGE|none PAYLOAD L N
      the N-byte frame of a message of length L: the first N-4 bytes of the payload (zero-
      extended), then CRC-32 little-endian over the challenge (left out for "none") and those
      bytes, zero-extended to L-4 bytes; all N bytes enciphered
  decipher KEY IV DATA
      DATA deciphered (AES-128-CBC under the IV, no padding)

Reads one command per line on standard input and writes one line per command, as hex.
"""
import os
import struct
import sys
import zlib

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "frames"))
import struct_frames  # noqa: E402


def cbc(key, iv):
    return Cipher(algorithms.AES(bytes.fromhex(key)), modes.CBC(bytes.fromhex(iv)))


def build(words):
    if words[0] == "frame":
        key, iv, challenge, payload, length, n = words[1:7]
        length, n = int(length), int(n)
        payload = bytes.fromhex(payload)
        body = (payload + bytes(n))[:n - 4]
        covered = (body + bytes(length))[:length - 4]
        seed = b"" if challenge == "none" else bytes.fromhex(challenge)
        crc = zlib.crc32(seed + covered) & 0xFFFFFFFF
        clear = body + struct.pack("<I", crc)
        e = cbc(key, iv).encryptor()
        return e.update(clear) + e.finalize()
    if words[0] == "decipher":
        key, iv, data = words[1:4]
        d = cbc(key, iv).decryptor()
        return d.update(bytes.fromhex(data)) + d.finalize()
    raise ValueError("unknown command " + words[0])


struct_frames.serve(build)
