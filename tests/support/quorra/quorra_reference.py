#!/usr/bin/env python3
"""Independent reference for Quorra authenticated frames and key sets, written from the
published algorithms: XTEA (Needham and Wheeler, 32 cycles, delta 0x9E3779B9) on 8-byte blocks
read as two little-endian 32-bit words, the reflected CRC-32 (polynomial 0xEDB88320, init and
final xor 0xFFFFFFFF), and the two-layer key set (PBKDF2-HMAC-SHA512, AES-256-CBC/PKCS#7).

Commands (all numbers in hex unless noted, bytes as hex strings):
  block KEY CHALLENGE DATA      enciphered authenticated block for 4 data bytes
  open KEY CHALLENGE BLOCK      data bytes when the block's CRC matches the challenge, else "bad"
  challenge KEY VALUE           an enciphered challenge frame (value, CRC-32 of the value)
  crc DATA                      CRC-32 of the bytes
  keyset PASSWORD SALT CONTENTS     key-set text; CONTENTS is a JSON file {"date":..., "version":...,
                                "secureCAN": {...}, "image": {...}} (needs python3-cryptography)
"""
import base64
import json
import os
import struct
import sys

DELTA = 0x9E3779B9
MASK = 0xFFFFFFFF


def key_words(key_hex):
    return struct.unpack("<4I", bytes.fromhex(key_hex))


def xtea_encrypt_block(k, block):
    v0, v1 = struct.unpack("<2I", block)
    s = 0
    for _ in range(32):
        v0 = (v0 + ((((v1 << 4) ^ (v1 >> 5)) + v1) ^ (s + k[s & 3]))) & MASK
        s = (s + DELTA) & MASK
        v1 = (v1 + ((((v0 << 4) ^ (v0 >> 5)) + v0) ^ (s + k[(s >> 11) & 3]))) & MASK
    return struct.pack("<2I", v0, v1)


def xtea_decrypt_block(k, block):
    v0, v1 = struct.unpack("<2I", block)
    s = (DELTA * 32) & MASK
    for _ in range(32):
        v1 = (v1 - ((((v0 << 4) ^ (v0 >> 5)) + v0) ^ (s + k[(s >> 11) & 3]))) & MASK
        s = (s - DELTA) & MASK
        v0 = (v0 - ((((v1 << 4) ^ (v1 >> 5)) + v1) ^ (s + k[s & 3]))) & MASK
    return struct.pack("<2I", v0, v1)


def crc32(data):
    crc = 0xFFFFFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ (0xEDB88320 if crc & 1 else 0)
    return crc ^ 0xFFFFFFFF


def block_crc(challenge, data4):
    return crc32(struct.pack("<I", challenge & MASK) + data4)


def make_block(key_hex, challenge, data_hex):
    data = bytes.fromhex(data_hex)[:4].ljust(4, b"\0")
    plain = data + struct.pack("<I", block_crc(challenge, data))
    return xtea_encrypt_block(key_words(key_hex), plain)


def open_block(key_hex, challenge, block_hex):
    plain = xtea_decrypt_block(key_words(key_hex), bytes.fromhex(block_hex))
    data, crc = plain[:4], struct.unpack("<I", plain[4:])[0]
    return data if crc == block_crc(challenge, data) else None


def make_challenge(key_hex, value):
    plain = struct.pack("<I", value) + struct.pack("<I", crc32(struct.pack("<I", value)))
    return xtea_encrypt_block(key_words(key_hex), plain)


def make_keyset(password, salt, contents):
    from cryptography.hazmat.primitives import hashes, padding
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
    from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

    key = PBKDF2HMAC(algorithm=hashes.SHA512(), length=32, salt=salt.encode("ascii"),
                     iterations=40000).derive(password.encode("utf-8"))

    def layer(text):
        iv = os.urandom(16)
        padder = padding.PKCS7(128).padder()
        padded = padder.update(text.encode("utf-8")) + padder.finalize()
        enc = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
        ct = enc.update(padded) + enc.finalize()
        return base64.b64encode(iv).decode() + ":" + base64.b64encode(ct).decode()

    inner = json.dumps({"secureCAN": contents["secureCAN"], "image": contents["image"]})
    outer = {"date": contents["date"], "version": contents["version"], "keys": layer(inner)}
    return layer(json.dumps(outer))


def main(argv):
    cmd = argv[1]
    if cmd == "block":
        print(make_block(argv[2], int(argv[3], 16), argv[4]).hex())
    elif cmd == "open":
        data = open_block(argv[2], int(argv[3], 16), argv[4])
        print(data.hex() if data is not None else "bad")
    elif cmd == "challenge":
        print(make_challenge(argv[2], int(argv[3], 16)).hex())
    elif cmd == "crc":
        print("%08x" % crc32(bytes.fromhex(argv[2])))
    elif cmd == "keyset":
        with open(argv[4]) as f:
            print(make_keyset(argv[2], argv[3], json.load(f)))
    else:
        raise SystemExit("unknown command " + cmd)


if __name__ == "__main__":
    main(sys.argv)
