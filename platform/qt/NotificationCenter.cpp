#include "platform/qt/NotificationCenter.h"

#include "platform/qt/NotificationNames.h"

#include <algorithm>

namespace lumivo {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::~NotificationCenter() {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_) {
        QObject::disconnect(e->contextWatch);
    }
}

ObserverToken NotificationCenter::addObserver(const QString& name, Handler handler) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->handler = std::move(handler);
    std::lock_guard lock(mutex_);
    entry->token = nextToken_++;
    entries_.push_back(entry);
    return entry->token;
}

ObserverToken NotificationCenter::addObserver(const QString& name, QObject* context,
                                              Handler handler) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->hasContext = true;
    entry->context = context;
    entry->handler = std::move(handler);
    std::lock_guard lock(mutex_);
    const ObserverToken token = nextToken_++;
    entry->token = token;
    if (context != nullptr) {
        entry->contextWatch = QObject::connect(context, &QObject::destroyed,
                                               [this, token] { removeObserver(token); });
    }
    entries_.push_back(entry);
    return token;
}

void NotificationCenter::removeObserver(ObserverToken token) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [token](const auto& e) { return e->token == token; });
    if (it != entries_.end()) {
        (*it)->active = false;
        QObject::disconnect((*it)->contextWatch);
        entries_.erase(it);
    }
}

void NotificationCenter::removeObservers(const QObject* context) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [context](const auto& e) {
        if (e->hasContext && e->context.data() == context) {
            e->active = false;
            QObject::disconnect(e->contextWatch);
            return true;
        }
        return false;
    });
}

void NotificationCenter::post(const QString& name, QObject* object, const QVariantMap& userInfo) {
    std::vector<std::shared_ptr<Entry>> receivers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_) {
            if (e->name == name) {
                receivers.push_back(e);
            }
        }
    }
    const Notification notification{name, object, userInfo};
    for (const auto& e : receivers) {
        bool deliver = false;
        {
            std::lock_guard lock(mutex_);
            deliver = e->active && (!e->hasContext || !e->context.isNull());
        }
        if (deliver) {
            e->handler(notification);
        }
    }
}

int NotificationCenter::observerCount(const QString& name) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const auto& e) {
        return e->name == name && (!e->hasContext || !e->context.isNull());
    }));
}

QObject* windowFromUserInfo(const QVariantMap& userInfo) {
    return userInfo.value(QString::fromLatin1(notifications::kWindowObjectKey)).value<QObject*>();
}

} // namespace lumivo
