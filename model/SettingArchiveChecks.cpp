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
//
// The pre-scan reads the markup as the property-list library does: a tag's
// name runs up to whitespace, '<' or '>'; its end is the next '>' outside
// double quotes (the library does not take single quotes as quoting); a '/'
// before that '>' makes it empty. Comments, processing instructions, CDATA
// sections and the document type are skipped. Markup the library would refuse
// anyway, or that the scan cannot place, is refused here.

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isXmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isXmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// An optional sign and decimal digits, within 64 bits. A leading 0 is refused:
// the library reads "010" as octal and "0x10" as hexadecimal.
bool isInteger(std::string_view text) {
    const std::string_view digits =
        !text.empty() && (text.front() == '+' || text.front() == '-') ? text.substr(1) : text;
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0') ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    std::int64_t value = 0;
    const char* first = text.front() == '+' ? text.data() + 1 : text.data();
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool isReal(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return false;
        }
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

class XmlPlistScan {
public:
    explicit XmlPlistScan(std::string_view data) : data_(data) {}

    ArchiveProblem run() {
        std::size_t at = 0;
        while ((at = data_.find('<', at)) != std::string_view::npos) {
            const std::string_view rest = data_.substr(at);
            std::size_t next = std::string_view::npos;
            if (rest.substr(0, 2) == "<?") {
                next = skipPast(at + 2, "?>", true);
            } else if (rest.substr(0, 4) == "<!--") {
                next = skipPast(at + 4, "-->", false);
            } else if (rest.substr(0, 9) == "<![CDATA[") {
                next = skipPast(at + 9, "]]>", false);
            } else if (rest.substr(0, 9) == "<!DOCTYPE") {
                next = doctypeEnd(at + 9);
            } else if (rest.substr(0, 2) == "</") {
                next = tagEnd(at + 2);
                if (next != std::string_view::npos && closing(at + 2) && depth_-- <= 0) {
                    next = std::string_view::npos;
                }
            } else if (rest.substr(0, 2) != "<!") {
                if (ArchiveProblem problem = element(at, next)) {
                    return problem;
                }
            }
            if (next == std::string_view::npos) {
                return {"", "not a property list (malformed XML)"};
            }
            at = next;
        }
        return {};
    }

private:
    // Past the next `end` from `from` (skipping double-quoted text when asked).
    std::size_t skipPast(std::size_t from, std::string_view end, bool quotes) const {
        for (std::size_t at = from; at < data_.size(); ++at) {
            if (quotes && data_[at] == '"') {
                at = data_.find('"', at + 1);
                if (at == std::string_view::npos) {
                    return at;
                }
            } else if (data_.substr(at, end.size()) == end) {
                return at + end.size();
            }
        }
        return std::string_view::npos;
    }

    // Just past the '>' that ends a tag; npos when a '<' or the end comes first.
    std::size_t tagEnd(std::size_t from) const {
        for (std::size_t at = from; at < data_.size(); ++at) {
            if (data_[at] == '"') {
                at = data_.find('"', at + 1);
                if (at == std::string_view::npos) {
                    return at;
                }
            } else if (data_[at] == '>') {
                return at + 1;
            } else if (data_[at] == '<') {
                return std::string_view::npos;
            }
        }
        return std::string_view::npos;
    }

    std::size_t doctypeEnd(std::size_t from) const {
        const std::size_t end = tagEnd(from);
        const std::size_t bracket = data_.find('[', from);
        if (bracket != std::string_view::npos && (end == std::string_view::npos || bracket < end)) {
            return skipPast(bracket + 1, "]>", true);
        }
        return end;
    }

    std::string_view nameAt(std::size_t from) const {
        std::size_t end = from;
        while (end < data_.size() && !isXmlSpace(data_[end]) && data_[end] != '<' &&
               data_[end] != '>') {
            ++end;
        }
        std::string_view name = data_.substr(from, end - from);
        if (!name.empty() && name.back() == '/') {
            name.remove_suffix(1);
        }
        return name;
    }

    // Whether a closing tag at `from` closes a level the depth counts.
    bool closing(std::size_t from) const { return nameAt(from) != "plist"; }

    // An opening tag at `at`: counted, its nesting checked, and for <key>,
    // <real> and <integer> its text read. `next` is set past the tag.
    ArchiveProblem element(std::size_t at, std::size_t& next) {
        const std::string_view name = nameAt(at + 1);
        next = tagEnd(at + 1);
        if (next == std::string_view::npos || name.empty()) {
            next = std::string_view::npos;
            return {};
        }
        const bool empty = data_[next - 2] == '/';
        if (++elements_ > kMaxArchiveValues) {
            return {"", "too many values (more than " + std::to_string(kMaxArchiveValues) + ")"};
        }
        if (!empty && name != "plist" && ++depth_ > kMaxArchiveDepth) {
            return {"", "nested more than " + std::to_string(kMaxArchiveDepth) + " levels deep"};
        }
        const bool real = name == "real";
        if (name != "key" && !real && name != "integer") {
            return {};
        }
        // The text up to the closing tag. Anything else inside (a comment, CDATA,
        // an element) the library would piece together; a number holds none.
        std::string_view text;
        bool plain = false;
        if (!empty) {
            const std::size_t end = data_.find('<', next);
            plain = end != std::string_view::npos && data_.substr(end, 2) == "</";
            text = data_.substr(next, end == std::string_view::npos ? 0 : end - next);
        }
        if (name == "key") {
            const std::string key(text);
            if (!isKindName(key)) {
                field_ = key;
            }
            return {};
        }
        text = trimmed(text);
        if (plain && (real ? isReal(text) : isInteger(text))) {
            return {};
        }
        std::string problem = "an empty value";
        if (!plain && !empty) {
            problem = "text that is not plain";
        } else if (!text.empty()) {
            problem.assign(1, '"').append(text.substr(0, 40)).append(1, '"');
        }
        problem.append(real ? " is not a number (in <real>)"
                            : " is not a whole 64-bit number without leading zeros (in <integer>)");
        return {field_, problem};
    }

    std::string_view data_;
    std::string field_; // the setting whose value comes next
    long elements_ = 0;
    int depth_ = 0;
};

} // namespace

ArchiveProblem checkBinaryPlist(std::string_view data) {
    if (data.substr(0, 8) != "bplist00") {
        return {};
    }
    return BinaryPlistWalk(data).run();
}

ArchiveProblem checkXmlPlist(std::string_view data) {
    if (data.substr(0, 6) == "bplist") {
        return {};
    }
    return XmlPlistScan(data).run();
}

ArchiveProblem checkPropertyList(std::string_view data) {
    if (ArchiveProblem problem = checkBinaryPlist(data)) {
        return problem;
    }
    return checkXmlPlist(data);
}

} // namespace lumivo
