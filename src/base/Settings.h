// The settings interface: named sections of integer and string values with
// defaults. The application backs it with QSettings; tests and headless runs
// use the in-memory form.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

class Settings {
public:
    virtual ~Settings() = default;
    virtual int GetInt(const std::string& section, const std::string& key, int defaultValue) const = 0;
    virtual std::string GetString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) const = 0;
    virtual void SetInt(const std::string& section, const std::string& key, int value) = 0;
    virtual void SetString(const std::string& section, const std::string& key, const std::string& value) = 0;
};

class MemorySettings final : public Settings {
public:
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const override;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const override;
    void SetInt(const std::string& section, const std::string& key, int value) override;
    void SetString(const std::string& section, const std::string& key, const std::string& value) override;

private:
    std::map<std::pair<std::string, std::string>, std::string> values_;
};

// The process-wide settings; an in-memory store until the application installs its own.
Settings& AppSettings();
void SetAppSettings(std::unique_ptr<Settings> settings);
