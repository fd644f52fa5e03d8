// The image-type test: does a file's type, judged by its name, denote an image?
//
// The type comes from the shared MIME database by the file name alone; the file's
// content is never read, and the file need not exist. A name whose type cannot be
// determined is not an image.
#pragma once

#include <QString>

class QMimeType;

namespace lumivo {

// True for image/* types and for types that derive from one.
bool isImageMimeType(const QMimeType& type);

// True when the MIME type of the path's file name is an image type.
bool isImageFile(const QString& path);

} // namespace lumivo
