/*
 * Keeps the settings in QSettings under "section/key" names, so each section becomes a group. A
 * Holder object filters events sent to the QSettings object. While held, it swallows QSettings'
 * deferred write request, and values still read back from memory. HoldWrites(false) writes
 * everything at once through sync().
 */
#include "ui/platform/QtSettings.h"

#include <QEvent>

namespace ui {

bool QtSettings::Holder::eventFilter(QObject* watched, QEvent* event)
{
    // QSettings posts this to itself at its first change and writes then.
    if (held && event->type() == QEvent::UpdateRequest)
        return true;
    return QObject::eventFilter(watched, event);
}

void QtSettings::HoldWrites(bool hold)
{
    holder_.held = hold;
    if (!hold)
        settings_.sync();
}

QString QtSettings::Key(const std::string& section, const std::string& key)
{
    // ("view", "zoom") gives "view/zoom"; the slash is what places the key inside the section's
    // group.
    return QString::fromStdString(section) + '/' + QString::fromStdString(key);
}

int QtSettings::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    bool ok = false;
    const int v = settings_.value(Key(section, key), defaultValue).toInt(&ok);
    // A value another program left in a non-number form reads as absent.
    return ok ? v : defaultValue;
}

std::string QtSettings::GetString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue) const
{
    const QVariant v = settings_.value(Key(section, key));
    // A stored empty string is a valid value and comes back empty; only a key that was never set
    // gives the default.
    return v.isValid() ? v.toString().toStdString() : defaultValue;
}

void QtSettings::SetInt(const std::string& section, const std::string& key, int value)
{
    settings_.setValue(Key(section, key), value);
}

void QtSettings::SetString(const std::string& section, const std::string& key, const std::string& value)
{
    settings_.setValue(Key(section, key), QString::fromStdString(value));
}

}  // namespace ui
