// BundleResources: where the program's resources are, and its name and version.
//
// The resources folder (string tables, images, the benchmark picture) is found,
// in this order: the folder named by the environment variable LUMIVO_RESOURCES_DIR;
// the installed folder relative to the program (<prefix>/share/lumivo beside
// <prefix>/bin); the source tree's resources/ (running from the build tree); the
// folder of the configured install prefix. A folder counts only when it holds
// the benchmark picture testImage.png.
#pragma once

#include <QString>

namespace lumivo {

// The resources folder (absolute, without a trailing slash), or empty if none was found.
QString resourcesDirectory();

// The path of "<name>.<type>" in the resources folder (type may be empty, then the
// name is the whole file name; it may name a subfolder, e.g. "images/logo"), or
// empty when there is no such file.
QString pathForResource(const QString& name, const QString& type);

// The bundle's name ("Lumivo") and version (the project's version, e.g. "1.0.0").
QString bundleName();
QString bundleVersion();

} // namespace lumivo
