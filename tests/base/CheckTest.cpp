/*
 * Tests the VM_CHECK macros and the reports they produce, which CapturedReports collects instead
 * of showing.
 */
#include <gtest/gtest.h>

#include "base/Check.h"
#include "support/Reports.h"

namespace {

int Fail() { return 7; }

// Fail returns 7, so the check fails and records 7 as the error code.
bool Inner() { return VM_CHECK_CODE(Fail()) == 0; }

TEST(CheckedStep, NestedFailureListsTheChainOutermostFirst)
{
    CapturedReports cap;
    EXPECT_FALSE(VM_CHECK(Inner()));
    ASSERT_EQ(cap.reports.size(), 2u);  // the inner failure, then the outer one
    const std::string& r = cap.reports[0];
    EXPECT_EQ(r.rfind("Error sequence: Inner() -> Fail()\r\n\r\nError in line: Fail()\r\n\r\nError code: 7\r\n\r\n", 0), 0u)
        << r;
    EXPECT_NE(r.find("File: base/CheckTest.cpp; line: "), std::string::npos) << r;
    EXPECT_NE(r.find("\r\n\r\nFile version: "), std::string::npos) << r;
    // Once the nested checks have unwound, the error stack is back at depth 0.
    EXPECT_EQ(ErrorStack().depth, 0);
}

TEST(CheckedStep, BitBltAndNestedReportsAreDropped)
{
    CapturedReports cap;
    // A failing step whose name starts with BitBlt produces no report.
    VM_CHECK_CODE_NAMED("BitBlt(hdc,0,0)", 1);
    EXPECT_TRUE(cap.reports.empty());
    // While busy is nonzero, failures are not reported.
    ErrorStack().busy = 1;
    VM_CHECK(1 == 2);
    ErrorStack().busy = 0;
    EXPECT_TRUE(cap.reports.empty());
    VM_CHECK(1 == 2);
    EXPECT_EQ(cap.reports.size(), 1u);
}

}  // namespace
