"""CRC-16/CCITT-FALSE of each hex line, computed by crcmod's predefined 'crc-ccitt-false'."""
import sys

import crcmod.predefined

crc = crcmod.predefined.mkPredefinedCrcFun("crc-ccitt-false")
for line in sys.stdin:
    line = line.strip()
    data = bytes.fromhex(line) if line != "-" else b""
    print("%04x" % crc(data))
