// Checked steps and the process-wide error-context stack.
//
// A checked step records (line, file, expression) on the stack, performs the
// step, reports a failure through ReportError and pops again. Reports show the
// whole chain of nested steps, so a failure deep in a render names every caller
// that was checked on the way down.
#pragma once

#include <functional>
#include <string>

struct ErrorContext {
    static constexpr int kCapacity = 100;
    int depth = 0;
    int line[kCapacity] = {};
    const char* file[kCapacity] = {};
    const char* expression[kCapacity] = {};
    int busy = 0;
};

// The single stack of the user-interface thread (nothing else runs checked steps).
ErrorContext& ErrorStack();

void PushErrorContext(int line, const char* file, const char* expression);
void PopErrorContext();

// Builds the report text of a failure with the current stack (CR LF lines).
std::string BuildErrorReport(long code, const char* expression);

// What the reporter hook answers: carry on after the failed step, or end.
enum class ReportChoice { Retry, Cancel };
using ReporterHook = std::function<ReportChoice(const std::string& report)>;

// Installs the hook that shows a report; an empty hook restores the headless
// default (the report on stderr, then Retry). Returns the previous hook.
ReporterHook SetReporterHook(ReporterHook hook);

// Shows a failure of `expression` with `code`. Dropped for screen blits and
// while another report is shown; Cancel ends the process at once with code 0.
void ReportError(long code, const char* expression);

// Allocation failure of a big buffer.
inline constexpr const char* kNoMemoryText = "not enough memory to complete operation";
void ReportNoMemory();

// The version label and the system information text of the last report line.
inline constexpr const char* kVersionLabel = "Velmora 0.1";
void SetSystemInfoText(std::string text);
const std::string& SystemInfoText();

// The code of a truth-valued step: the thread's last system error (errno).
long LastSystemError();

namespace check_detail {
template <class F>
bool Step(int line, const char* file, const char* expr, F&& step)
{
    PushErrorContext(line, file, expr);
    const bool ok = static_cast<bool>(step());
    if (!ok)
        ReportError(LastSystemError(), expr);
    PopErrorContext();
    return ok;
}

template <class F>
long Code(int line, const char* file, const char* expr, F&& step)
{
    PushErrorContext(line, file, expr);
    const long code = static_cast<long>(step());
    if (code != 0)
        ReportError(code, expr);
    PopErrorContext();
    return code;
}
}  // namespace check_detail

// A step that yields a truth value (or a condition to assert). Evaluates to it.
#define VM_CHECK(expr) \
    (::check_detail::Step(__LINE__, __FILE__, #expr, [&]() -> bool { return static_cast<bool>(expr); }))

// A step that yields an error number, 0 meaning success. Evaluates to it.
#define VM_CHECK_CODE(expr) \
    (::check_detail::Code(__LINE__, __FILE__, #expr, [&]() -> long { return static_cast<long>(expr); }))

// A step whose report carries a text of its own instead of the source text,
// for steps named by the call they stand for (for example "Merge(brd)").
#define VM_CHECK_NAMED(text, expr) \
    (::check_detail::Step(__LINE__, __FILE__, text, [&]() -> bool { return static_cast<bool>(expr); }))
#define VM_CHECK_CODE_NAMED(text, expr) \
    (::check_detail::Code(__LINE__, __FILE__, text, [&]() -> long { return static_cast<long>(expr); }))
