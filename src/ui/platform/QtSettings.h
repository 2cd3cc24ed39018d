// The settings interface over QSettings ("Velmora", "Velmora"): one group per
// section, same keys and defaults as everywhere else.
#pragma once

#include <QSettings>

#include "base/Settings.h"

namespace ui {

class QtSettings final : public Settings {
public:
    QtSettings() : settings_("Velmora", "Velmora") {}
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const override;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const override;
    void SetInt(const std::string& section, const std::string& key, int value) override;
    void SetString(const std::string& section, const std::string& key, const std::string& value) override;

private:
    static QString Key(const std::string& section, const std::string& key);
    mutable QSettings settings_;
};

}  // namespace ui
