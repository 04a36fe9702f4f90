#pragma once
// Control calls of the fake vendor libraries (FakePcanLibrary, FakeCanlib): tests look them up
// with dlsym in the same loaded library as the adapter code and script the "hardware" with them.
#include <cstdint>

extern "C" {
// PCAN-Basic fake.
using fakepcan_reset_fn = void (*)();
using fakepcan_set_fail_open_fn = void (*)(int fail);
using fakepcan_set_attached_fn = void (*)(const std::uint16_t* handles, const std::uint32_t* features,
                                          const std::uint32_t* conditions, int count);
using fakepcan_push_rx_fn = void (*)(std::uint16_t channel, std::uint32_t id, std::uint8_t msgType,
                                     const std::uint8_t* data, int length);
using fakepcan_pop_tx_fn = int (*)(std::uint16_t channel, std::uint32_t* id, std::uint8_t* msgType,
                                   std::uint8_t* lengthOrDlc, std::uint8_t* data);
using fakepcan_open_mode_fn = int (*)(std::uint16_t channel); // 0 closed, 1 classic, 2 FD
using fakepcan_last_bit_timing_fn = const char* (*)();
using fakepcan_set_read_failure_fn = void (*)(std::uint32_t status);

// CANlib fake.
using fakecanlib_reset_fn = void (*)();
using fakecanlib_set_fail_open_fn = void (*)(int fail);
using fakecanlib_push_rx_fn = void (*)(int channel, long id, const std::uint8_t* data, unsigned dlc, unsigned flags);
using fakecanlib_pop_tx_fn = int (*)(int channel, long* id, std::uint8_t* data, unsigned* dlc, unsigned* flags);
using fakecanlib_is_on_bus_fn = int (*)(int channel);
using fakecanlib_set_status_failure_fn = void (*)(int status);
}
