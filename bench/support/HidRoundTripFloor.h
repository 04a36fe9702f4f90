#pragma once
// The floor of the Torvel link's benchmarks: report round trips (one written report and one read
// report each) over the scripted HID device through a UsbHidModel, with no protocol work.
#include "connectivity/UsbHidModel.h"
#include "support/connectivity/ScriptedHidDevice.h"

#include <benchmark/benchmark.h>

#include <QByteArray>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace gantrel::bench {

// The unit's HID report length, report id included.
inline constexpr int kTorvelReportLength = 38;

// Seconds that `roundTrips` bare round trips take.
inline double hidRoundTripSeconds(std::size_t roundTrips)
{
    auto device = std::make_shared<test::ScriptedHidDevice>();
    const QByteArray answer(kTorvelReportLength - 1, '\x06');
    device->setResponder([&](const QByteArray&) { device->queueReport(answer); });
    connectivity::UsbHidModel model;
    model.setReportLength(kTorvelReportLength);
    model.deviceConnect(device);
    std::array<std::uint8_t, kTorvelReportLength - 1> report{};
    std::array<std::uint8_t, connectivity::UsbHidModel::kReadBufferSize> in{};
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < roundTrips; ++i) {
        model.deviceWrite(std::span<const std::uint8_t>(report));
        benchmark::DoNotOptimize(model.deviceRead(in));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace gantrel::bench
