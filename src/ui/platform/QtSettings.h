// The settings interface over QSettings ("Velmora", "Velmora"): one group per
// section, same keys and defaults as everywhere else.
#pragma once

#include <QSettings>

#include "base/Settings.h"

namespace ui {

class QtSettings final : public Settings {
public:
    QtSettings() : settings_("Velmora", "Velmora") { settings_.installEventFilter(&holder_); }
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const override;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const override;
    void SetInt(const std::string& section, const std::string& key, int value) override;
    void SetString(const std::string& section, const std::string& key, const std::string& value) override;

    // While held, changes are kept (and read back) but not written; releasing
    // writes them at once. The editor holds them over its start, so that the
    // settings file is written after the first frame rather than before it.
    void HoldWrites(bool hold);

private:
    // Keeps QSettings' own deferred write from running while held.
    class Holder : public QObject {
    public:
        bool held = false;
        bool eventFilter(QObject* watched, QEvent* event) override;
    };

    static QString Key(const std::string& section, const std::string& key);
    Holder holder_;  // before settings_: it must outlive the filtered object
    mutable QSettings settings_;
};

}  // namespace ui
