/*
 * Tests MemorySettings lookups and their defaults, the process-wide settings object that can be
 * swapped, and the hook that receives shown messages.
 */
#include <gtest/gtest.h>

#include "base/Messages.h"
#include "base/Settings.h"

namespace {

TEST(Settings, MissingOrUnusableValuesGiveTheDefault)
{
    MemorySettings s;
    EXPECT_EQ(s.GetInt("Export", "scale", 4), 4);
    EXPECT_EQ(s.GetString("Export", "path", "none"), "none");

    struct Case {
        const char* stored;
        int expected;
    };
    // Only whole decimal text within the 32-bit range is read: units, empty text, and values past
    // 2147483647 or below -2147483648 give the default.
    const Case cases[] = {
        {"-5", -5},          {"2147483647", 2147483647}, {"abc", 9},  {"", 9},
        {"12px", 9},         {"3000000000", 9},          {"-2147483649", 9},
    };
    for (const auto& c : cases) {
        s.SetString("Export", "scale", c.stored);
        EXPECT_EQ(s.GetInt("Export", "scale", 9), c.expected) << '"' << c.stored << '"';
    }
    s.SetInt("Other", "scale", 3);
    EXPECT_EQ(s.GetInt("Other", "scale", 0), 3);
    // SetInt stores text, so GetString returns it as "3".
    EXPECT_EQ(s.GetString("Other", "scale", ""), "3");
    EXPECT_EQ(s.GetInt("other", "scale", 0), 0);  // sections are case-sensitive
}

TEST(Settings, AppSettingsCanBeReplacedAndRestored)
{
    auto own = std::make_unique<MemorySettings>();
    own->SetInt("View", "zoom", 2);
    Settings* raw = own.get();
    SetAppSettings(std::move(own));
    EXPECT_EQ(&AppSettings(), raw);
    EXPECT_EQ(AppSettings().GetInt("View", "zoom", 1), 2);
    // nullptr puts back a different store, in which zoom is unset.
    SetAppSettings(nullptr);
    EXPECT_NE(&AppSettings(), raw);
    EXPECT_EQ(AppSettings().GetInt("View", "zoom", 1), 1);
}

TEST(Messages, HookCapturesAndEmptyHookRestoresStderr)
{
    std::vector<std::string> shown;
    // The previous hook is saved and put back at the end, so other tests keep their routing.
    MessageHook previous = SetMessageHook([&](const std::string& t) { shown.push_back(t); });
    ShowMessage("File could not be opened: /tmp/a.vm4");
    EXPECT_EQ(shown, std::vector<std::string>{"File could not be opened: /tmp/a.vm4"});

    SetMessageHook(nullptr);
    testing::internal::CaptureStderr();
    ShowMessage("File could not be saved: x");
    // With no hook, the message goes to stderr with a program prefix and a newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "velmora: File could not be saved: x\n");
    EXPECT_EQ(shown.size(), 1u);
    SetMessageHook(previous);
}

}  // namespace
