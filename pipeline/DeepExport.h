// Saving a photo of more than 8 bits per sample with its fine levels: decoded
// at 16 bits, enhanced and adjusted on the high-bit path, and written at 16
// bits (10 or 12 for HEIC and AVIF). The editor's save and lumivo-cli share it.
#pragma once

#include "imagefiles/ImageWriter.h"
#include "imagefiles/PhotoFile.h"
#include "imagefiles/PhotoLoad.h"
#include "model/SettingObject.h"
#include "pipeline/EngineRun.h"

#include <string>

namespace lumivo {

// Bits per sample of the photo as its metadata states them (8 when unknown).
int photoBitsPerSample(const PhotoFile& source);

// True when `type` (a format's name or extension) names a format that holds
// more than 8 bits per sample.
bool formatHoldsDeep(const std::string& type);

// True when saving `source` as `type` keeps more than 8 bits: the photo has
// them and the format holds them.
bool savesDeep(const PhotoFile& source, const std::string& type);

// Decodes the photo at `photo` (described by `source`) with 16 bits, runs the
// engine with `switches` and the adjustments of `record` on the high-bit path,
// and writes the result to `output` as `type`. Failures come back in the
// result, never as an exception.
WriteResult saveDeepPhoto(const std::string& photo, const std::string& output,
                          const std::string& type, const PhotoFile& source,
                          const EngineSwitches& switches, const SettingObject& record,
                          const ImageWriteOptions& options);

// The same for a photo already opened (its record describes it), decoded from
// that opening.
WriteResult saveOpenedDeepPhoto(PhotoSource& photo, const std::string& output,
                                const std::string& type, const EngineSwitches& switches,
                                const SettingObject& record, const ImageWriteOptions& options);

} // namespace lumivo
