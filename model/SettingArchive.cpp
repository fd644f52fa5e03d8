#include "model/SettingArchive.h"

#include "files/AtomicFile.h"
#include "model/Plist.h"
#include "model/SettingArchiveChecks.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace lumivo {
namespace {

constexpr const char* kSettingObjKey = "settingObj";

using PlistPtr = plist::Node;

std::string describe(const std::string& source, const std::string& key,
                     const std::string& problem) {
    std::string text = source.empty() ? std::string("settings") : source;
    if (!key.empty())
        text += ": key \"" + key + "\"";
    return text + ": " + problem;
}

// ---- encoding ---------------------------------------------------------------

plist_t encodeValue(const BoxedValue& box, std::string_view key) {
    plist_t value = nullptr;
    switch (box.kind()) {
    case BoxKind::Float: {
        const float f = box.floatValue();
        if (!std::isfinite(f))
            throw SettingsFileError("", std::string(key), "the value is not a finite number");
        value = plist_new_real(static_cast<double>(f));
        break;
    }
    case BoxKind::Int:
    case BoxKind::Integer:
        // Integers are stored as 64-bit two's complement; negative values
        // come back unchanged.
        value = plist_new_uint(static_cast<std::uint64_t>(box.integerValue()));
        break;
    case BoxKind::Bool:
        value = plist_new_bool(box.boolValue() ? 1 : 0);
        break;
    case BoxKind::String:
        value = plist_new_string(box.stringValue().c_str());
        break;
    }
    plist_t wrapper = plist_new_dict();
    plist_dict_set_item(wrapper, std::string(boxKindName(box.kind())).c_str(), value);
    return wrapper;
}

PlistPtr encodeRecordDict(const SettingObject& record) {
    PlistPtr dict(plist_new_dict());
    for (SettingField f : settingFieldArchiveOrder()) {
        const OptionalBox& box = record.field(f);
        if (!box)
            continue;
        const std::string key(settingFieldName(f));
        plist_dict_set_item(dict.get(), key.c_str(), encodeValue(*box, key));
    }
    return dict;
}

std::string serialise(plist_t root, PlistFormat format) {
    return format == PlistFormat::Binary ? plist::toBinary(root) : plist::toXml(root);
}

// ---- decoding ---------------------------------------------------------------

class Decoder {
public:
    explicit Decoder(std::string source) : source_(std::move(source)) {}

    PlistPtr parseRoot(std::string_view data) const {
        if (data.empty())
            fail("", "the file is empty");
        if (data.size() > kMaxSettingsFileBytes)
            fail("", "the file is too large to be a settings file");
        if (const ArchiveProblem problem = checkPropertyList(data))
            fail(problem.key, problem.problem);
        PlistPtr root = plist::parse(data);
        if (!root)
            fail("", "not a property list");
        if (!plist::isDictionary(root.get()))
            fail("", "the property list's root is not a dictionary");
        return root;
    }

    SettingObject record(plist_t dict, const std::string& keyPrefix) const {
        SettingObject record = SettingObject::bare();
        for (SettingField f : settingFieldArchiveOrder()) {
            const std::string name(settingFieldName(f));
            plist_t node = plist_dict_get_item(dict, name.c_str());
            if (!node)
                continue;
            record.setField(f, value(node, f, keyPrefix + name));
        }
        return record;
    }

    [[noreturn]] void fail(const std::string& key, const std::string& problem) const {
        throw SettingsFileError(source_, key, problem);
    }

private:
    BoxedValue value(plist_t node, SettingField field, const std::string& key) const {
        if (plist_get_node_type(node) != PLIST_DICT || plist_dict_get_size(node) != 1)
            fail(key, "expected a dictionary with one entry naming the kind "
                      "(float, int, integer, bool or string)");

        // The kind is found by looking its name up: reading the entry's key back
        // would stop the program inside the library on a key with a NUL in it.
        std::string kindName;
        plist_t inner = nullptr;
        for (const char* name : {"float", "int", "integer", "bool", "string"}) {
            if (plist_t found = plist_dict_get_item(node, name)) {
                kindName = name;
                inner = found;
            }
        }
        const std::optional<BoxKind> kind = boxKindFromName(kindName);
        if (!kind || !inner)
            fail(key, "unknown kind (expected float, int, integer, bool or string)");
        if (isTextSettingField(field) != (*kind == BoxKind::String))
            fail(key, isTextSettingField(field) ? "this field holds a string"
                                                : "this field holds a number, not a string");

        const plist_type type = plist_get_node_type(inner);
        switch (*kind) {
        case BoxKind::Float: {
            double d = 0.0;
            if (type == PLIST_REAL) {
                plist_get_real_val(inner, &d);
            } else if (type == PLIST_UINT) {
                std::uint64_t u = 0;
                plist_get_uint_val(inner, &u);
                d = static_cast<double>(static_cast<std::int64_t>(u));
            } else {
                fail(key, "a float must be a <real> number");
            }
            if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
                fail(key, "the float is not a finite 32-bit number");
            return BoxedValue::ofFloat(static_cast<float>(d));
        }
        case BoxKind::Int:
        case BoxKind::Integer: {
            if (type != PLIST_UINT)
                fail(key, "an " + kindName + " must be an <integer>");
            std::uint64_t u = 0;
            plist_get_uint_val(inner, &u);
            const auto v = static_cast<std::int64_t>(u);
            if (*kind == BoxKind::Integer)
                return BoxedValue::ofInteger(v);
            if (v < std::numeric_limits<std::int32_t>::min() ||
                v > std::numeric_limits<std::int32_t>::max())
                fail(key, "the int does not fit in 32 bits");
            return BoxedValue::ofInt(static_cast<std::int32_t>(v));
        }
        case BoxKind::Bool: {
            if (type != PLIST_BOOLEAN)
                fail(key, "a bool must be <true/> or <false/>");
            std::uint8_t b = 0;
            plist_get_bool_val(inner, &b);
            return BoxedValue::ofBool(b != 0);
        }
        case BoxKind::String: {
            if (type != PLIST_STRING)
                fail(key, "a string must be a <string>");
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(inner, &length);
            return BoxedValue::ofString(std::string(text ? text : "", text ? length : 0));
        }
        }
        fail(key, "unreadable value");
    }

    std::string source_;
};

std::string readWholeFile(const std::filesystem::path& path) {
    const std::string source = path.string();
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw SettingsFileError(source, "", "is a folder, not a settings file");
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        throw SettingsFileError(source, "", "cannot be read: " + ec.message());
    if (size > kMaxSettingsFileBytes)
        throw SettingsFileError(source, "", "the file is too large to be a settings file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SettingsFileError(source, "", std::string("cannot be read: ") + std::strerror(errno));
    std::string data(static_cast<std::size_t>(size), '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    if (static_cast<std::uintmax_t>(in.gcount()) != size)
        throw SettingsFileError(source, "", "cannot be read completely");
    return data;
}

void writeWholeFileAtomically(const std::filesystem::path& path, const std::string& data) {
    const std::string error = writeFileAtomically(path.string(), data);
    if (!error.empty())
        throw SettingsFileError(path.string(), "", "cannot be written: " + error);
}

} // namespace

SettingsFileError::SettingsFileError(std::string source, std::string key,
                                     const std::string& problem)
    : std::runtime_error(describe(source, key, problem)), source_(std::move(source)),
      key_(std::move(key)) {}

std::string encodeSettingObject(const SettingObject& record, PlistFormat format) {
    const PlistPtr dict = encodeRecordDict(record);
    return serialise(dict.get(), format);
}

std::string encodeActionObject(const ActionObject& entry, PlistFormat format) {
    PlistPtr root(plist_new_dict());
    if (entry.settingObj()) {
        PlistPtr record = encodeRecordDict(*entry.settingObj());
        plist_dict_set_item(root.get(), kSettingObjKey, record.release());
    }
    return serialise(root.get(), format);
}

SettingObject decodeSettingObject(std::string_view data, const std::string& sourceName) {
    const Decoder decoder(sourceName);
    const PlistPtr root = decoder.parseRoot(data);
    return decoder.record(root.get(), "");
}

ActionObject decodeActionObject(std::string_view data, const std::string& sourceName) {
    const Decoder decoder(sourceName);
    const PlistPtr root = decoder.parseRoot(data);
    ActionObject entry;
    plist_t record = plist_dict_get_item(root.get(), kSettingObjKey);
    if (!record)
        return entry;
    if (plist_get_node_type(record) != PLIST_DICT)
        decoder.fail(kSettingObjKey, "expected a dictionary of settings");
    entry.setSettingObj(decoder.record(record, std::string(kSettingObjKey) + "/"));
    return entry;
}

namespace {

// Writes what `encode` gives, naming the file (and the key under `keyPrefix`)
// when a value cannot be stored.
template <class Encode>
void writeEncoded(const std::filesystem::path& path, const std::string& keyPrefix, Encode encode) {
    std::string data;
    try {
        data = encode();
    } catch (const SettingsFileError& e) {
        throw SettingsFileError(path.string(), keyPrefix + e.key(),
                                "the value is not a finite number");
    }
    writeWholeFileAtomically(path, data);
}

} // namespace

void writeSettingObjectFile(const std::filesystem::path& path, const SettingObject& record,
                            PlistFormat format) {
    writeEncoded(path, "", [&] { return encodeSettingObject(record, format); });
}

void writeActionObjectFile(const std::filesystem::path& path, const ActionObject& entry,
                           PlistFormat format) {
    writeEncoded(path, std::string(kSettingObjKey) + "/",
                 [&] { return encodeActionObject(entry, format); });
}

SettingObject readSettingObjectFile(const std::filesystem::path& path) {
    return decodeSettingObject(readWholeFile(path), path.string());
}

ActionObject readActionObjectFile(const std::filesystem::path& path) {
    return decodeActionObject(readWholeFile(path), path.string());
}

} // namespace lumivo
