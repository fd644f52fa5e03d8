// The extension's adjustment data and the file a host keeps it in.
//
// The data is a keyed archive of one string, the edited photo's file path: a
// binary property list in the keyed-archiver layout
//     $archiver = "NSKeyedArchiver", $version = 100000,
//     $objects  = ["$null", <path>], $top = {root = UID(1)}
// so hosts that read keyed archives read it as they read any other. The
// adjustment values themselves are not stored.
//
// The record file (what lumivo-photos-host writes for --adjustment-data and
// the GIMP plug-in keeps as a parasite) is a binary property list dictionary
// with the keys "formatIdentifier" (string), "formatVersion" (string) and
// "data" (data).
//
// Decoding never trusts its input: anything that is not exactly this shape
// gives nothing, and so does data beyond the limits every property list from
// outside must keep (model/SettingArchiveChecks.h: nesting depth, values after
// sharing), checked before the property-list library expands it.
#pragma once

#include "photos_extension/ContentEditing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivo::extension {

// Inputs larger than this are refused unread.
inline constexpr std::size_t kMaxAdjustmentBytes = 1024 * 1024;

// The keyed archive of `path`.
std::vector<std::uint8_t> archivedDataWithRootObject(const std::string& path);
// The string root of a keyed archive made as above.
std::optional<std::string> unarchivedRootString(const std::vector<std::uint8_t>& archive);

// The extension's adjustment data for an edited photo at `photoPath`.
AdjustmentData adjustmentDataForPhoto(const std::string& photoPath);

// The record file's bytes, and back.
std::string encodeAdjustmentRecord(const AdjustmentData& data);
std::optional<AdjustmentData> decodeAdjustmentRecord(std::string_view bytes);

} // namespace lumivo::extension
