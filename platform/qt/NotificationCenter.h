// NotificationCenter: the process-wide notification centre.
//
// Observers register for a notification name; post() delivers synchronously on
// the posting thread, to every observer of that name in the order they were added,
// before it returns. Handlers may add or remove observers (including themselves)
// while a notification is being delivered: an observer removed during a delivery
// is not called afterwards, one added during a delivery first hears the next post.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace lumivo {

struct Notification {
    QString name;
    QObject* object = nullptr; // the sender, when the poster names one
    QVariantMap userInfo;
};

// Identifies one registration; 0 is never handed out.
using ObserverToken = std::uint64_t;

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    // The process's default centre.
    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Registers a handler for one name. It stays until removeObserver(token).
    ObserverToken addObserver(const QString& name, Handler handler);

    // Registers a handler that lives as long as `context`: it is removed when the
    // context is destroyed (and never called after that), or by removeObserver.
    ObserverToken addObserver(const QString& name, QObject* context, Handler handler);

    void removeObserver(ObserverToken token);
    // Removes every registration made with this context.
    void removeObservers(const QObject* context);

    // Delivers to the current observers of `name`, synchronously, on this thread.
    void post(const QString& name, QObject* object = nullptr, const QVariantMap& userInfo = {});

    // Number of registrations for a name (for diagnostics and tests).
    int observerCount(const QString& name) const;

private:
    struct Entry {
        ObserverToken token = 0;
        QString name;
        bool hasContext = false;
        QPointer<QObject> context;
        QMetaObject::Connection contextWatch;
        Handler handler;
        bool active = true;
    };

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    ObserverToken nextToken_ = 1;
};

// The main window from a "notificationSetupHeader" user-info map, or nullptr.
QObject* windowFromUserInfo(const QVariantMap& userInfo);

} // namespace lumivo
