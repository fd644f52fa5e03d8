// LookResources: the editor's style sheet and images, built into the program.
//
// The style sheet (resources/look/lumivo.qss) and the SVG images of the styled
// controls (resources/look/*.svg) are compiled in as Qt resources, so that the
// application and the Photos extension show the same look wherever they run.
// Images are found by name without extension, e.g. "close-normal".
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace lumivo {

// The text of the look's style sheet (empty if the resource is missing).
QString lookStyleSheet();

// True when an image of that name exists.
bool hasLookImage(const QString& name);

// The natural size of an image in points (empty for an unknown or empty name).
QSize lookImageSize(const QString& name);

// The image rendered at the given size in points for a device pixel ratio;
// a null pixmap for an unknown or empty name or an empty size.
QPixmap lookImage(const QString& name, QSize size, qreal devicePixelRatio = 1.0);

// An icon of the image at its natural size, sharp at one and two device pixels per point;
// a null icon for an unknown or empty name.
QIcon lookIcon(const QString& name);

} // namespace lumivo
