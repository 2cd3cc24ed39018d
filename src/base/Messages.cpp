/*
 * Keeps one process-wide message hook whose default writes a "velmora: " line to stderr;
 * installing an empty hook restores that default.
 */
#include "base/Messages.h"

#include <cstdio>

namespace {

void StderrMessage(const std::string& text) { std::fprintf(stderr, "velmora: %s\n", text.c_str()); }

MessageHook& Hook()
{
    // Built on first use, so a message shown during static start-up still finds it.
    static MessageHook hook = StderrMessage;
    return hook;
}

}  // namespace

MessageHook SetMessageHook(MessageHook hook)
{
    MessageHook previous = Hook();
    Hook() = hook ? std::move(hook) : MessageHook(StderrMessage);
    return previous;
}

void ShowMessage(const std::string& text) { Hook()(text); }
