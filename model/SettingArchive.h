// The settings file: a SettingObject or an ActionObject as a property list.
//
// The root of a record's file is a dictionary that maps each present field's
// name to a one-entry dictionary naming the value's kind:
//     <key>saturateAmmount</key><dict><key>int</key><integer>50</integer></dict>
// Kinds: "float" (real), "int" (integer, 32-bit), "integer" (integer,
// 64-bit), "bool" (true/false) and "string" (string). An absent field has no
// key. An entry's file is a dictionary whose key "settingObj" holds its
// record's dictionary (no key when the entry has no record).
//
// Writing produces an XML property list (or a binary one on request);
// reading takes either. Reading never crashes: data that is not a property
// list, or a value of the wrong shape, raises SettingsFileError naming the
// file and the key; unknown keys are ignored. docs/settings-file.md describes
// the format for people writing such files by hand.
#pragma once

#include "model/ActionObject.h"
#include "model/SettingObject.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumivo {

class SettingsFileError : public std::runtime_error {
public:
    // what() reads "<source>: <problem>" or "<source>: key "<key>": <problem>".
    SettingsFileError(std::string source, std::string key, const std::string& problem);

    // The file (or the name the caller gave to data in memory).
    const std::string& source() const { return source_; }
    // The key at fault, "" when the problem is the whole file. Keys inside an
    // entry's record read "settingObj/<field>".
    const std::string& key() const { return key_; }

private:
    std::string source_;
    std::string key_;
};

enum class PlistFormat { Xml, Binary };

// Encoding. Throws SettingsFileError (source "") for a float that is not finite.
std::string encodeSettingObject(const SettingObject& record, PlistFormat format = PlistFormat::Xml);
std::string encodeActionObject(const ActionObject& entry, PlistFormat format = PlistFormat::Xml);

// Decoding from memory; sourceName names the data in error messages. A record
// starts bare: a key missing from the data leaves its field absent.
SettingObject decodeSettingObject(std::string_view data, const std::string& sourceName);
ActionObject decodeActionObject(std::string_view data, const std::string& sourceName);

// Files. Writing goes to a temporary file beside the target, which is then
// renamed over it, so a failed write never leaves a half-written file.
void writeSettingObjectFile(const std::filesystem::path& path, const SettingObject& record,
                            PlistFormat format = PlistFormat::Xml);
void writeActionObjectFile(const std::filesystem::path& path, const ActionObject& entry,
                           PlistFormat format = PlistFormat::Xml);
SettingObject readSettingObjectFile(const std::filesystem::path& path);
ActionObject readActionObjectFile(const std::filesystem::path& path);

// Files larger than this are refused unread.
inline constexpr std::uintmax_t kMaxSettingsFileBytes = 16u * 1024u * 1024u;

} // namespace lumivo
