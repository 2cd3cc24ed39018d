/*
 * Reading list files, printing failures and writing outputs, shared by the vmdata subcommands.
 * ReadList trims each line, skips blank and '#' lines, splits the rest on '|' and tags every row
 * with its file:line for later messages. WriteOutput creates the target folder, then writes the
 * bytes.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "Commands.h"
#include "base/AtomicFile.h"

namespace {

// Strips spaces, tabs and CR, so files with CRLF line endings read the same as LF files; an
// all-blank string gives "".
std::string Trim(const std::string& s)
{
    const size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    // Plain substring search over the whole page: each menu label and shortcut only has to appear
    // somewhere in the text, in any context.
    const size_t end = s.find_last_not_of(" \t\r");
    // For "  ab\r": begin is 2 and end is 3, so substr(2, 2) gives "ab".
    return s.substr(begin, end - begin + 1);
}

}  // namespace

// Returns 1 so callers can write `return Fail(...)` and hand the value straight back as the
// process exit code.
int Fail(const std::string& text)
{
    std::fprintf(stderr, "vmdata: %s\n", text.c_str());
    return 1;
}

bool ReadList(const std::string& path, size_t fieldCount, std::vector<ListRow>& rows)
{
    std::ifstream in(path);
    if (!in) {
        Fail("cannot read " + path);
        return false;
    }
    std::string line;
    // `number` counts every physical line, skipped ones included, so file:line matches the line
    // shown in an editor.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string trimmed = Trim(line);
        // A '#' counts as a comment only as the first non-blank character; one later in a line
        // stays part of its field.
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        ListRow row;
        row.where = path + ":" + std::to_string(number);
        size_t start = 0;
        for (;;) {
            const size_t bar = trimmed.find('|', start);
            // For "a|b|" this yields "a", "b" and "": a trailing bar adds an empty field that
            // counts toward `fieldCount`.
            row.fields.push_back(Trim(trimmed.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        // One wrong line fails the whole read, though rows read before it remain in `rows`.
        if (row.fields.size() != fieldCount) {
            Fail(row.where + ": expected " + std::to_string(fieldCount) + " fields separated by '|'");
            return false;
        }
        rows.push_back(std::move(row));
    }
    return true;
}

bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    // A bare file name has an empty parent, so no folder is made and `error` stays clear.
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    if (error || !WriteFileAtomically(path, bytes)) {
        Fail("cannot write " + path);
        return false;
    }
    return true;
}
