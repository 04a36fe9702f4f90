#!/usr/bin/env python3
"""Builds Kovanta event-log records, independently of the program.

One command per line: "role=R id=I sev=S inactive=0|1 size=Z type=T secs=N ms=M status=D bl=0|1
flag=F [crc=be|bad]"; every key is optional (defaults below). Writes the 32 record bytes as hex.
The checksum is CRC-16/CCITT-FALSE (binascii.crc_hqx with 0xFFFF) over bytes 0-29, stored
little-endian unless crc=be (big-endian) or crc=bad (off by one)."""
import binascii, struct, sys

DEFAULTS = dict(role=3, id=0x10, sev=4, inactive=0, size=1, type=0x12, secs=1700000000, ms=250,
                status=0, bl=0, flag=0xFF)

for line in sys.stdin:
    line = line.strip()
    if not line:
        continue
    f = dict(DEFAULTS)
    crc_form = 'le'
    for part in line.split():
        key, value = part.split('=')
        if key == 'crc':
            crc_form = value
        else:
            f[key] = int(value, 0)
    b0 = (f['role'] & 0x0F) | ((f['id'] & 0x0F) << 4)
    b1 = (f['id'] >> 4) & 0xFF
    b2 = (f['sev'] & 0x07) | (f['inactive'] << 3) | ((f['size'] & 0x0F) << 4)
    b10 = (f['status'] & 0x7F) | (f['bl'] << 7)
    head = struct.pack('<BBBBIHBB', b0, b1, b2, f['type'], f['secs'], f['ms'], b10, f['flag'])
    body = head + bytes(range(0x40, 0x40 + 18))
    assert len(body) == 30
    crc = binascii.crc_hqx(body, 0xFFFF)
    if crc_form == 'bad':
        crc = (crc + 1) & 0xFFFF
    record = body + struct.pack('>H' if crc_form == 'be' else '<H', crc)
    print(record.hex())
