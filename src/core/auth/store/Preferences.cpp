/*
 * Reads and writes text through QSettings, with both changing operations ending in flush so that a
 * failed save surfaces in the call that caused it.
 */
#include "auth/store/Preferences.h"

#include "auth/store/StoreException.h"

#include <QSettings>

Preferences::Preferences()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Sanvira"), QStringLiteral("Sanvira"))) {
}

Preferences::Preferences(const QString& iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {
}

Preferences::~Preferences() = default;

std::optional<QString> Preferences::readText(const QString& key) const {
    const QVariant value = m_settings->value(key);
    // An invalid variant means the key is absent; a stored empty text is returned as such.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void Preferences::writeText(const QString& key, const QString& value) {
    m_settings->setValue(key, value);
    flush(key);
}

void Preferences::remove(const QString& key) {
    m_settings->remove(key);
    flush(key);
}

void Preferences::flush(const QString& key) {
    // setValue and remove report no error themselves, so the status is read only after sync has
    // tried to write.
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw StoreException(QStringLiteral("No se pudo guardar la preferencia %1").arg(key));
}
