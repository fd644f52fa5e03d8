#include "platform/qt/Dispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

namespace lumivo {

bool isMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

void dispatchSyncToMain(const std::function<void()>& work) {
    if (isMainThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&work] { work(); }, Qt::BlockingQueuedConnection);
}

void dispatchAsyncToMain(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void dispatchAsyncToMain(QObject* context, std::function<void()> work) {
    if (context == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

QThreadPool& globalQueue() {
    return *QThreadPool::globalInstance();
}

void dispatchAsyncGlobal(std::function<void()> work) {
    globalQueue().start(std::move(work));
}

} // namespace lumivo
