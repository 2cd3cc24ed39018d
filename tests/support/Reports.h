// Checked-step reports and user messages caught during a test instead of
// being shown: every test program uses these to assert on what a failure
// reports, or that nothing was reported at all.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Check.h"
#include "base/Messages.h"

// Collects the reports made while it lives; each report answers Retry.
class CapturedReports {
public:
    std::vector<std::string> reports;

    CapturedReports()
    {
        previousReporter_ = SetReporterHook([this](const std::string& report) {
            reports.push_back(report);
            return ReportChoice::Retry;
        });
    }
    ~CapturedReports() { SetReporterHook(previousReporter_); }
    CapturedReports(const CapturedReports&) = delete;
    CapturedReports& operator=(const CapturedReports&) = delete;

private:
    ReporterHook previousReporter_;
};

// Collects the user messages shown while it lives.
class CapturedMessages {
public:
    std::vector<std::string> messages;

    CapturedMessages()
    {
        previousMessage_ = SetMessageHook([this](const std::string& text) { messages.push_back(text); });
    }
    ~CapturedMessages() { SetMessageHook(previousMessage_); }
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;

private:
    MessageHook previousMessage_;
};

// Both at once.
struct Captured : CapturedReports, CapturedMessages {};

// A fixture whose every test must end with no report left in `reports`
// (a test that provokes one on purpose takes it off the list).
class NoReportsTest : public ::testing::Test {
protected:
    std::vector<std::string> reports;

    void SetUp() override
    {
        previous_ = SetReporterHook([this](const std::string& report) {
            reports.push_back(report);
            return ReportChoice::Retry;
        });
    }
    void TearDown() override
    {
        SetReporterHook(previous_);
        for (const std::string& r : reports)
            ADD_FAILURE() << "unexpected report: " << Shown(r);
    }
    // How a left-over report is shown in the failure.
    virtual std::string Shown(const std::string& report) const { return report; }

private:
    ReporterHook previous_;
};
