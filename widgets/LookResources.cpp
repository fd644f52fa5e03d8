/*
 * Loads the style sheet and SVG images from Qt resources and turns the images into pixmaps and
 * icons. Rendered pixmaps go into Qt's application-wide pixmap cache, so a repeated request can
 * skip the rendering. A missing resource gives an empty result, not an error.
 */
#include "widgets/LookResources.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace lumivo {

namespace {

QString imagePath(const QString& name) {
    return QStringLiteral(":/lumivo/look/%1.svg").arg(name);
}

} // namespace

QString lookStyleSheet() {
    QFile file(QStringLiteral(":/lumivo/look/lumivo.qss"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

bool hasLookImage(const QString& name) {
    return !name.isEmpty() && QFile::exists(imagePath(name));
}

QSize lookImageSize(const QString& name) {
    if (!hasLookImage(name)) {
        return {};
    }
    QSvgRenderer renderer(imagePath(name));
    return renderer.isValid() ? renderer.defaultSize() : QSize();
}

QPixmap lookImage(const QString& name, QSize size, qreal devicePixelRatio) {
    if (size.isEmpty() || !hasLookImage(name)) {
        return {};
    }
    // At a ratio of 1.5, a size of 10 by 20 points becomes 15 by 30 pixels.
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize();
    const QString key =
        QStringLiteral("lumivo-look:%1:%2x%3").arg(name).arg(pixels.width()).arg(pixels.height());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }
    QSvgRenderer renderer(imagePath(name));
    if (!renderer.isValid()) {
        return {};
    }
    pixmap = QPixmap(pixels);
    // A new pixmap's contents are undefined, so areas the image leaves unpainted would otherwise
    // show garbage.
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Slices are stretched along their length: ignore the image's aspect ratio.
        renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    // Set only after rendering: a painter opened on a pixmap with a ratio of 2 would scale the
    // pixel-sized target rectangle a second time.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon lookIcon(const QString& name) {
    const QSize size = lookImageSize(name);
    if (size.isEmpty()) {
        return {};
    }
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(lookImage(name, size, ratio));
    }
    return icon;
}

} // namespace lumivo
