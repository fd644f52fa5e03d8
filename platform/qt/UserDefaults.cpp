#include "platform/qt/UserDefaults.h"

#include <QSettings>

namespace lumivo {

namespace {
std::unique_ptr<UserDefaults>& standardSlot() {
    static std::unique_ptr<UserDefaults> slot;
    return slot;
}
} // namespace

UserDefaults& UserDefaults::standard() {
    auto& slot = standardSlot();
    if (!slot) {
        slot.reset(new UserDefaults());
    }
    return *slot;
}

void UserDefaults::setStandard(std::unique_ptr<UserDefaults> defaults) {
    standardSlot() = std::move(defaults);
}

UserDefaults::UserDefaults()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("Lumivo"), QStringLiteral("Lumivo"))) {}

UserDefaults::UserDefaults(const QString& iniFilePath)
    : settings_(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat)) {}

UserDefaults::~UserDefaults() = default;

std::int64_t UserDefaults::integerForKey(const QString& key) const {
    bool ok = false;
    const qlonglong value = settings_->value(key).toLongLong(&ok);
    return ok ? value : 0;
}

bool UserDefaults::boolForKey(const QString& key) const {
    return settings_->value(key).toBool();
}

QString UserDefaults::stringForKey(const QString& key) const {
    return settings_->value(key).toString();
}

bool UserDefaults::hasKey(const QString& key) const {
    return settings_->contains(key);
}

void UserDefaults::setInteger(const QString& key, std::int64_t value) {
    settings_->setValue(key, static_cast<qlonglong>(value));
}

void UserDefaults::setBool(const QString& key, bool value) {
    settings_->setValue(key, value);
}

void UserDefaults::setString(const QString& key, const QString& value) {
    settings_->setValue(key, value);
}

void UserDefaults::removeKey(const QString& key) {
    settings_->remove(key);
}

void UserDefaults::synchronize() {
    settings_->sync();
}

} // namespace lumivo
