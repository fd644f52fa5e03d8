// UserDefaults: the application's small persistent preferences, over QSettings.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class QSettings;

namespace lumivo {

class UserDefaults {
public:
    // Keys used by the program.
    static constexpr const char* kAppOpenedCount = "appOpenedCount";
    static constexpr const char* kAppVersion = "appVersion";
    static constexpr const char* kNotShowPromotionWindow = "notShowPromotionWindow";

    // The process-wide defaults: the user's Lumivo settings file
    // ($XDG_CONFIG_HOME/Lumivo/Lumivo.conf). Main thread only.
    static UserDefaults& standard();
    // Replaces the process-wide defaults (tests point them at a file of their own);
    // nullptr goes back to the user's settings file.
    static void setStandard(std::unique_ptr<UserDefaults> defaults);

    // Defaults kept in the given INI file.
    explicit UserDefaults(const QString& iniFilePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Reads: a missing or unreadable value is 0, false or the empty string.
    std::int64_t integerForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    bool hasKey(const QString& key) const;

    void setInteger(const QString& key, std::int64_t value);
    void setBool(const QString& key, bool value);
    void setString(const QString& key, const QString& value);
    void removeKey(const QString& key);

    // Writes pending changes to the file now (they are also written at exit).
    void synchronize();

private:
    UserDefaults(); // the user's settings file
    std::unique_ptr<QSettings> settings_;
};

} // namespace lumivo
