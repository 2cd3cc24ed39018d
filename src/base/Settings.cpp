/*
 * Keeps every setting as text in a map keyed by (section, key); integers are stored as their
 * decimal text and parsed back on read, so a string key can also be read as an int when its text
 * is a whole number. A process-wide store starts as an empty in-memory one. Installing null puts a
 * fresh empty in-memory store in its place.
 */
#include "base/Settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

int MemorySettings::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    auto it = values_.find({section, key});
    if (it == values_.end())
        return defaultValue;
    char* end = nullptr;
    errno = 0;
    // Base 10 only: "0x10" stops at 'x', so *end is not '\0' and the default is returned, as for
    // "12abc" or an empty string.
    const long v = std::strtol(it->second.c_str(), &end, 10);
    // A value that is not a whole number or does not fit an int is as good as missing.
    if (end == it->second.c_str() || *end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX)
        return defaultValue;
    return static_cast<int>(v);
}

std::string MemorySettings::GetString(const std::string& section, const std::string& key,
                                      const std::string& defaultValue) const
{
    auto it = values_.find({section, key});
    return it == values_.end() ? defaultValue : it->second;
}

void MemorySettings::SetInt(const std::string& section, const std::string& key, int value)
{
    values_[{section, key}] = std::to_string(value);
}

void MemorySettings::SetString(const std::string& section, const std::string& key, const std::string& value)
{
    values_[{section, key}] = value;
}

namespace {
std::unique_ptr<Settings>& Current()
{
    static std::unique_ptr<Settings> settings = std::make_unique<MemorySettings>();
    return settings;
}
}  // namespace

Settings& AppSettings() { return *Current(); }

void SetAppSettings(std::unique_ptr<Settings> settings)
{
    // The reference AppSettings returned earlier points into the old store, which this assignment
    // destroys.
    Current() = settings ? std::move(settings) : std::make_unique<MemorySettings>();
}
