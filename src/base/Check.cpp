/*
 * Keeps a fixed-size stack of checked steps (line, file and expression) and turns it into an error
 * report for a replaceable reporter hook. PushErrorContext and PopErrorContext must be paired
 * around each step. ReportError builds the report from the current stack plus g_systemInfo, and
 * the hook's choice decides whether the process goes on or ends.
 */
#include "base/Check.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

ErrorContext g_stack;
std::string g_systemInfo;

ReportChoice HeadlessReporter(const std::string& report)
{
    std::fprintf(stderr, "velmora: critical error\n%s\n", report.c_str());
    return ReportChoice::Retry;
}

ReporterHook& Hook()
{
    static ReporterHook hook = HeadlessReporter;
    return hook;
}

}  // namespace

ErrorContext& ErrorStack() { return g_stack; }

void PushErrorContext(int line, const char* file, const char* expression)
{
    // Callers nest a few levels; the cap keeps a runaway recursion from
    // writing past the arrays while still reporting the outermost steps.
    if (g_stack.depth < ErrorContext::kCapacity) {
        g_stack.line[g_stack.depth] = line;
        g_stack.file[g_stack.depth] = file;
        g_stack.expression[g_stack.depth] = expression;
    }
    // Depth is counted past kCapacity so each Pop still matches its Push; only the first kCapacity
    // steps are recorded.
    g_stack.depth += 1;
}

void PopErrorContext()
{
    if (g_stack.depth > 0)
        g_stack.depth -= 1;
}

std::string BuildErrorReport(long code, const char* expression)
{
    // Clamps to the recorded entries, since depth may exceed what the arrays hold.
    const int live = g_stack.depth < ErrorContext::kCapacity ? g_stack.depth : ErrorContext::kCapacity;
    std::string text = "Error sequence: ";
    for (int i = 0; i < live; ++i) {
        if (i > 0)
            text += " -> ";
        text += g_stack.expression[i] ? g_stack.expression[i] : "";
    }
    text += "\r\n\r\nError in line: ";
    text += expression ? expression : "";
    text += "\r\n\r\nError code: ";
    text += std::to_string(code);
    text += "\r\n\r\n";
    for (int i = 0; i < live; ++i) {
        text += "File: ";
        text += g_stack.file[i] ? g_stack.file[i] : "";
        text += "; line: ";
        text += std::to_string(g_stack.line[i]);
        text += "\r\n";
    }
    text += "\r\nFile version: ";
    text += kVersionLabel;
    text += " ";
    text += g_systemInfo;
    return text;
}

ReporterHook SetReporterHook(ReporterHook hook)
{
    ReporterHook previous = Hook();
    // An empty hook restores the stderr reporter, so Hook() always holds a callable one.
    Hook() = hook ? std::move(hook) : ReporterHook(HeadlessReporter);
    return previous;
}

void ReportError(long code, const char* expression)
{
    // A failed screen blit is never worth a dialog (it fails while the
    // session is locked or the window is being torn down).
    if (expression && std::strstr(expression, "BitBlt"))
        return;
    // The busy flag drops any report raised while the hook is running, which keeps a failing
    // reporter from recursing into itself.
    if (g_stack.busy)
        return;
    g_stack.busy = 1;
    const std::string report = BuildErrorReport(code, expression);
    const ReportChoice choice = Hook()(report);
    g_stack.busy = 0;
    // _exit ends the process at once with status 0, without running destructors or atexit
    // handlers.
    if (choice == ReportChoice::Cancel)
        _exit(0);
}

void ReportNoMemory() { ReportError(ENOMEM, kNoMemoryText); }

void SetSystemInfoText(std::string text) { g_systemInfo = std::move(text); }
const std::string& SystemInfoText() { return g_systemInfo; }

long LastSystemError() { return errno; }
