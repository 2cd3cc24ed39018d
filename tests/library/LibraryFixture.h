// Shared helpers of the library tests: collected messages and reports, and
// repacking a payload as one of the library containers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/Archive.h"
#include "base/AtomicFile.h"
#include "base/Check.h"
#include "base/Messages.h"
#include "base/PackedFile.h"

// A data file the build writes into data/ beside the test programs.
inline std::string ShippedDataPath(const std::string& name)
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "data" / name).string();
}

class LibraryTest : public ::testing::Test {
protected:
    std::vector<std::string> reports;
    std::vector<std::string> messages;
    ReporterHook previousReporter;
    MessageHook previousMessages;

    void SetUp() override
    {
        previousReporter = SetReporterHook([this](const std::string& report) {
            reports.push_back(report);
            return ReportChoice::Retry;
        });
        previousMessages = SetMessageHook([this](const std::string& text) { messages.push_back(text); });
    }
    void TearDown() override
    {
        SetReporterHook(previousReporter);
        SetMessageHook(previousMessages);
        for (const std::string& r : reports)
            ADD_FAILURE() << "unexpected report: " << r;
    }

    std::string TempPath(const std::string& name) const
    {
        return ::testing::TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
               name;
    }
};

inline std::vector<uint8_t> Unpacked(const std::vector<uint8_t>& packed, uint32_t magic, uint32_t step)
{
    std::vector<uint8_t> payload;
    EXPECT_TRUE(UnpackContainer(packed, magic, step, payload));
    return payload;
}

// Damaged variants of a valid payload: every truncation point (sampled on
// long payloads) and seeded byte flips, each packed again so that the
// container itself is sound and the reader behind it is what is tested.
template <class Reader>
void ForEachDamagedPayload(const std::vector<uint8_t>& payload, uint32_t magic, uint32_t step, Reader read)
{
    const size_t stride = payload.size() > 4000 ? payload.size() / 2000 : 1;
    for (size_t n = 0; n < payload.size(); n += stride) {
        const std::vector<uint8_t> packed = PackContainer(magic, payload.data(), n, step);
        read(packed);
    }
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bad = payload;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int f = 0; f < flips; ++f)
            bad[rng() % bad.size()] = static_cast<uint8_t>(rng());
        read(PackContainer(magic, bad, step));
    }
}
