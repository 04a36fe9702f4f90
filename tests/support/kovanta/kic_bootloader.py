#!/usr/bin/python3
"""The integration cable's bootloader on a serial port: the STM32 USART bootloader protocol of
ST's AN3155 (sync 0x7F, ACK 0x79, NACK 0x1F, command and complement, XOR checksums, big-endian
addresses), with GET, GET_VERSION, GET_ID, READ_MEMORY, GO, WRITE_MEMORY and EXTENDED_ERASE.

Its memory: the 21-byte information block at 0x1FFF0000, erased flash (0xFF) elsewhere. Its flash
runs from 0x08000000 to --flash-end (hex, default 0x08100000, the 1 MiB of its product); a write
that starts outside it is refused at its address, one that runs past its end at its data (NACK),
as the device does.

Standard output, one line each, flushed: "> <hex>" for every frame received, "< <hex>" for every
answer written (a split answer is one line per part). Standard input takes "dump <addr> <len>"
(hex address, decimal length), answered with "DUMP <hex>", and "quit".

Faults for tests (command-line options): --nack-command CODE (NACK that command's code byte),
--nack-payload CODE:INDEX (NACK the INDEX-th payload frame of that command), --go-nacks N (NACK
the first N GO commands), --short-info (a read of the information block gives one byte less),
--split (the ACK of a read's length frame and the data are written apart).
"""
import argparse
import sys
import threading
import time

import serial

ACK, NACK = 0x79, 0x1F
INFO_ADDRESS = 0x1FFF0000
FLASH_START = 0x08000000
COMMANDS = [0x00, 0x01, 0x02, 0x11, 0x21, 0x31, 0x44, 0x63, 0x73, 0x82, 0x92]
PRODUCT_ID = 0x0413  # an STM32F4 whose system memory starts at 0x1FFF0000

out_lock = threading.Lock()


def emit(prefix, data):
    with out_lock:
        sys.stdout.write(prefix + " " + bytes(data).hex() + "\n")
        sys.stdout.flush()


class Device:
    def __init__(self, port, options):
        self.port = port
        self.o = options
        self.memory = {}
        self.memory_lock = threading.Lock()
        info = bytes.fromhex(options.info)
        for i, b in enumerate(info):
            self.memory[INFO_ADDRESS + i] = b
        self.go_nacks = options.go_nacks
        nack_payload = options.nack_payload.split(":") if options.nack_payload else None
        self.nack_payload = (int(nack_payload[0], 16), int(nack_payload[1])) if nack_payload else None
        self.nack_command = int(options.nack_command, 16) if options.nack_command else None
        self.flash_end = int(options.flash_end, 16)

    def read(self, n):
        data = b""
        while len(data) < n:
            data += self.port.read(n - len(data))
        return data

    def answer(self, *parts):
        for i, part in enumerate(parts):
            if i > 0:
                time.sleep(0.05)
            emit("<", part)
            self.port.write(bytes(part))
            self.port.flush()

    def frame(self, n, command, index):
        """Reads a payload frame; True when it is to be acknowledged."""
        data = self.read(n)
        emit(">", data)
        return not (self.nack_payload and self.nack_payload == (command, index))

    def address(self, command, index):
        data = self.read(5)
        emit(">", data)
        ok = data[4] == (data[0] ^ data[1] ^ data[2] ^ data[3])
        if self.nack_payload == (command, index):
            ok = False
        return ok, int.from_bytes(data[:4], "big")

    def dump(self, address, length):
        with self.memory_lock:
            return bytes(self.memory.get(address + i, 0xFF) for i in range(length))

    def run(self):
        while True:
            first = self.read(1)
            if first[0] == 0x7F:
                emit(">", first)
                self.answer([ACK])
                continue
            second = self.read(1)
            code = first[0]
            emit(">", first + second)
            if second[0] != code ^ 0xFF or code not in COMMANDS or code == self.nack_command:
                self.answer([NACK])
                continue
            if code == 0x21 and self.go_nacks > 0:
                self.go_nacks -= 1
                self.answer([NACK])
                continue
            if code == 0x00:
                self.answer([ACK, len(COMMANDS), 0x31] + COMMANDS + [ACK])
            elif code == 0x01:
                self.answer([ACK, 0x31, 0x00, 0x00, ACK])
            elif code == 0x02:
                self.answer([ACK, 0x01, PRODUCT_ID >> 8, PRODUCT_ID & 0xFF, ACK])
            elif code == 0x11:
                self.answer([ACK])
                ok, address = self.address(code, 0)
                if not ok:
                    self.answer([NACK])
                    continue
                self.answer([ACK])
                n = self.read(2)
                emit(">", n)
                if n[1] != n[0] ^ 0xFF or self.nack_payload == (code, 1):
                    self.answer([NACK])
                    continue
                length = n[0] + 1
                if self.o.short_info and address == INFO_ADDRESS:
                    length -= 1
                data = list(self.dump(address, length))
                if self.o.split:
                    self.answer([ACK], data)
                else:
                    self.answer([ACK] + data)
            elif code == 0x21:
                self.answer([ACK])
                ok, _ = self.address(code, 0)
                self.answer([ACK] if ok else [NACK])
            elif code == 0x31:
                self.answer([ACK])
                ok, address = self.address(code, 0)
                if not ok or not FLASH_START <= address < self.flash_end:
                    self.answer([NACK])
                    continue
                self.answer([ACK])
                n = self.read(1)
                rest = self.read(n[0] + 2)
                emit(">", n + rest)
                data, check = rest[:-1], rest[-1]
                x = n[0]
                for b in data:
                    x ^= b
                beyond = address + len(data) > self.flash_end
                if x != check or beyond or self.nack_payload == (code, 1):
                    self.answer([NACK])
                    continue
                with self.memory_lock:
                    for i, b in enumerate(data):
                        self.memory[address + i] = b
                self.answer([ACK])
            elif code == 0x44:
                self.answer([ACK])
                n = self.read(2)
                count = int.from_bytes(n, "big")
                rest = self.read(1 if count >= 0xFFF0 else 2 * (count + 1) + 1)
                emit(">", n + rest)
                x = 0
                for b in n + rest[:-1]:
                    x ^= b
                ok = x == rest[-1] and self.nack_payload != (code, 0)
                self.answer([ACK] if ok else [NACK])
            else:
                self.answer([NACK])


def commands(device):
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "quit":
            break
        if words[0] == "dump":
            emit("DUMP", device.dump(int(words[1], 16), int(words[2])))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port")
    parser.add_argument("--info", default="0100000a" + "00" * 12 + "040302011a")
    parser.add_argument("--nack-command")
    parser.add_argument("--nack-payload")
    parser.add_argument("--go-nacks", type=int, default=0)
    parser.add_argument("--short-info", action="store_true")
    parser.add_argument("--split", action="store_true")
    parser.add_argument("--flash-end", default="08100000")
    options = parser.parse_args()
    port = serial.Serial(options.port, 115200, timeout=None)
    device = Device(port, options)
    worker = threading.Thread(target=device.run, daemon=True)
    worker.start()
    with out_lock:
        sys.stdout.write("READY\n")
        sys.stdout.flush()
    commands(device)


if __name__ == "__main__":
    main()
