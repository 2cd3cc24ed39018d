// Shared helpers of the outline tests: paths in pixels, masks, and a reporter
// hook that collects checked-step reports (every test must leave none).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Check.h"
#include "geometry/NdOutline.h"
#include "imaging/AlphaMask.h"
#include "support/Reports.h"

using Elements = std::vector<std::vector<double>>;

inline NdOutline Path(const Elements& elements)
{
    NdOutline o;
    EXPECT_TRUE(o.FromJson(elements));
    return o;
}

// Corners in the order given (canvas y down: left, top first).
inline NdOutline Rect(double left, double top, double right, double bottom)
{
    return Path({{0, left, top}, {1, right, top}, {1, right, bottom}, {1, left, bottom}});
}

inline AlphaMask Mask(int w, int h)
{
    AlphaMask m;
    EXPECT_NE(m.Init(w, h), nullptr);
    return m;
}

class OutlineTest : public NoReportsTest {
protected:
    std::string Shown(const std::string& report) const override { return Expression(report); }

    // The expression a report names, taken off the list of reports.
    std::string TakeReport()
    {
        if (reports.empty())
            return "";
        const std::string e = Expression(reports.front());
        reports.erase(reports.begin());
        return e;
    }

    static std::string Expression(const std::string& report)
    {
        const std::string label = "Error in line: ";
        const size_t start = report.find(label);
        if (start == std::string::npos)
            return report;
        const size_t end = report.find("\r\n", start);
        return report.substr(start + label.size(), end - start - label.size());
    }
};
