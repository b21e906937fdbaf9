#pragma once

#include <QString>

#include <memory>
#include <optional>

class QSettings;

// The plain preferences store (QSettings). Writes are flushed at once; a store that cannot be
// written raises StoreException. Methods are virtual so tests can watch or break them.
class Preferences {
public:
    // The user's settings of the application.
    Preferences();
    // Settings kept in one INI file (tests).
    explicit Preferences(const QString& iniFile);
    virtual ~Preferences();

    virtual std::optional<QString> readText(const QString& key) const;
    virtual void writeText(const QString& key, const QString& value);
    virtual void remove(const QString& key);

private:
    void flush(const QString& key);
    std::unique_ptr<QSettings> m_settings;
};
