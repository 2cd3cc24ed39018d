// vmdata: the builder of the data files beside the program.
//
//   vmdata fonts <list file> <out>     the font library (data/stdfs.dat)
//   vmdata shapes <list file> <out>    the shape library (data/out7.dat)
//   vmdata styles <list> <out>         the style library (data/style.dat)
//   vmdata gradients <list> <out>      the gradient presets (data/gset.dat)
//   vmdata templates <list> ...        the template categories (tmpf/*.dat)
//   vmdata sheets <stdfs.dat> <folder> ...  contact sheets of the built content (PNG)
//
// Each subcommand reads a list in data-src/ and writes one packed data file.
// Failures print one line on stderr and give exit code 1, which stops the build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One data line of a list file: its fields, trimmed, and where it stands.
struct ListRow {
    std::vector<std::string> fields;
    std::string where;  // "file:line" for messages
};

// Reads a list: one record a line, fields separated by '|', blank lines and
// lines starting with '#' skipped. False (with a message printed) when the
// file cannot be read or a line has not `fieldCount` fields.
[[nodiscard]] bool ReadList(const std::string& path, size_t fieldCount, std::vector<ListRow>& rows);

// Writes `bytes` to `path`, creating its folder; prints a message on failure.
[[nodiscard]] bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes);

// Prints "vmdata: <text>" on stderr and returns 1 (the exit code).
int Fail(const std::string& text);

// The subcommands; `args` are the arguments after the subcommand's name.
int RunFonts(const std::vector<std::string>& args);
int RunShapes(const std::vector<std::string>& args);
int RunStyles(const std::vector<std::string>& args);
int RunGradients(const std::vector<std::string>& args);
int RunTemplates(const std::vector<std::string>& args);
int RunIres(const std::vector<std::string>& args);
int RunSheets(const std::vector<std::string>& args);
