#include "model/SettingArchiveChecks.h"

#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

namespace lumivo {

namespace {

// ---- binary property lists --------------------------------------------------
//
// Layout: "bplist00", the objects, a table of their offsets, and a 32-byte
// trailer giving the offset and reference widths, the object count, the top
// object and where the offset table starts. Arrays (0xA_), sets (0xC_) and
// dictionaries (0xD_) hold references to other objects; a count of 15 in the
// marker's low half means the count follows as an integer object.

std::uint64_t readBigEndian(const unsigned char* bytes, unsigned width) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

class BinaryPlistWalk {
public:
    explicit BinaryPlistWalk(std::string_view data)
        : bytes_(reinterpret_cast<const unsigned char*>(data.data())), size_(data.size()) {}

    ArchiveProblem run() {
        if (size_ < 8 + 32) {
            return broken();
        }
        const unsigned char* trailer = bytes_ + size_ - 32;
        offsetWidth_ = trailer[6];
        refWidth_ = trailer[7];
        objects_ = readBigEndian(trailer + 8, 8);
        const std::uint64_t top = readBigEndian(trailer + 16, 8);
        tableStart_ = readBigEndian(trailer + 24, 8);
        const std::uint64_t tableEnd = size_ - 32;
        if (offsetWidth_ < 1 || offsetWidth_ > 8 || refWidth_ < 1 || refWidth_ > 8 ||
            objects_ == 0 || top >= objects_ || tableStart_ < 8 || tableStart_ > tableEnd ||
            objects_ > (tableEnd - tableStart_) / offsetWidth_) {
            return broken();
        }
        std::vector<std::pair<std::uint64_t, int>> pending{{top, 1}};
        long values = 0;
        while (!pending.empty()) {
            const auto [object, depth] = pending.back();
            pending.pop_back();
            if (++values > kMaxArchiveValues) {
                return {"", "too many values (more than " + std::to_string(kMaxArchiveValues) +
                                ", or parts shared many times over)"};
            }
            if (depth > kMaxArchiveDepth) {
                return {"",
                        "nested more than " + std::to_string(kMaxArchiveDepth) + " levels deep"};
            }
            std::uint64_t first = 0;
            std::uint64_t count = 0;
            if (!references(object, first, count)) {
                return broken();
            }
            const std::uint64_t keys = isDictionary(object) ? count / 2 : 0;
            for (std::uint64_t i = 0; i < count; ++i) {
                const std::uint64_t child =
                    readBigEndian(bytes_ + first + i * refWidth_, refWidth_);
                if (child >= objects_) {
                    return broken();
                }
                // The library takes every dictionary key for text (and stops the
                // program on one that is not).
                if (i < keys && !isText(child)) {
                    return {"", "a dictionary key that is not text"};
                }
                pending.emplace_back(child, depth + 1);
            }
        }
        return {};
    }

private:
    static ArchiveProblem broken() { return {"", "not a property list (a damaged binary one)"}; }

    unsigned markerOf(std::uint64_t object) const {
        const std::uint64_t offset =
            readBigEndian(bytes_ + tableStart_ + object * offsetWidth_, offsetWidth_);
        return offset >= 8 && offset < tableStart_ ? bytes_[offset] : 0;
    }
    bool isDictionary(std::uint64_t object) const { return (markerOf(object) >> 4) == 0xD; }
    // ASCII (0x5_) or UTF-16 (0x6_) strings.
    bool isText(std::uint64_t object) const {
        const unsigned type = markerOf(object) >> 4;
        return type == 0x5 || type == 0x6;
    }

    // Where the references of `object` start and how many there are (0 for a
    // value that holds none). False when the object does not fit the data.
    bool references(std::uint64_t object, std::uint64_t& first, std::uint64_t& count) const {
        const std::uint64_t offset =
            readBigEndian(bytes_ + tableStart_ + object * offsetWidth_, offsetWidth_);
        if (offset < 8 || offset >= tableStart_) {
            return false;
        }
        const unsigned marker = bytes_[offset];
        const unsigned type = marker >> 4;
        count = 0;
        if (type != 0xA && type != 0xC && type != 0xD) {
            return true;
        }
        std::uint64_t position = offset + 1;
        count = marker & 0xF;
        if (count == 0xF) {
            if (position >= tableStart_ || (bytes_[position] >> 4) != 0x1) {
                return false;
            }
            const unsigned width = 1u << (bytes_[position] & 0x3);
            if ((bytes_[position] & 0xF) > 3 || position + 1 + width > tableStart_) {
                return false;
            }
            count = readBigEndian(bytes_ + position + 1, width);
            position += 1 + width;
        }
        if (type == 0xD) {
            if (count > tableStart_) {
                return false;
            }
            count *= 2; // keys, then values
        }
        first = position;
        return count <= (tableStart_ - position) / refWidth_;
    }

    const unsigned char* bytes_;
    std::uint64_t size_;
    unsigned offsetWidth_ = 0;
    unsigned refWidth_ = 0;
    std::uint64_t objects_ = 0;
    std::uint64_t tableStart_ = 0;
};

// ---- XML property lists -----------------------------------------------------

std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool isInteger(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool isReal(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range still parses as a number; the reader refuses it as not finite.
    return !text.empty() && (error == std::errc() || error == std::errc::result_out_of_range) &&
           end == text.data() + text.size();
}

bool isKindName(std::string_view key) {
    return key == "float" || key == "int" || key == "integer" || key == "bool" || key == "string";
}

} // namespace

ArchiveProblem checkBinaryPlist(std::string_view data) {
    if (data.substr(0, 8) != "bplist00") {
        return {};
    }
    return BinaryPlistWalk(data).run();
}

ArchiveProblem checkXmlNumbers(std::string_view data) {
    if (data.substr(0, 6) == "bplist") {
        return {};
    }
    std::string field; // the setting whose value comes next
    std::string lastKey;
    std::size_t at = 0;
    while ((at = data.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = data.substr(at);
        if (rest.substr(0, 5) == "<key>") {
            const std::size_t end = data.find("</key>", at);
            if (end == std::string_view::npos) {
                return {};
            }
            const std::string key(data.substr(at + 5, end - at - 5));
            if (!isKindName(key)) {
                field = key;
            }
            lastKey = key;
            at = end + 6;
            continue;
        }
        const bool real = rest.substr(0, 5) == "<real" &&
                          (rest.size() > 5 && (rest[5] == '>' || rest[5] == '/' || rest[5] == ' '));
        const bool integer =
            rest.substr(0, 8) == "<integer" &&
            (rest.size() > 8 && (rest[8] == '>' || rest[8] == '/' || rest[8] == ' '));
        if (!real && !integer) {
            ++at;
            continue;
        }
        const std::size_t open = data.find('>', at);
        if (open == std::string_view::npos) {
            return {};
        }
        std::string_view text;
        if (data[open - 1] != '/') {
            const std::string_view close = real ? "</real>" : "</integer>";
            const std::size_t end = data.find(close, open);
            if (end == std::string_view::npos) {
                return {};
            }
            text = trimmed(data.substr(open + 1, end - open - 1));
            at = end + close.size();
        } else {
            at = open + 1;
        }
        if (!(real ? isReal(text) : isInteger(text))) {
            std::string problem = "an empty value";
            if (!text.empty()) {
                problem.assign(1, '"').append(text.substr(0, 40)).append(1, '"');
            }
            problem.append(real ? " is not a number (in <real>)"
                                : " is not a whole 64-bit number (in <integer>)");
            return {field, problem};
        }
    }
    return {};
}

} // namespace lumivo
