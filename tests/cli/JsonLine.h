// A strict reader of the flat JSON objects lumivo-cli writes to its report:
// strings and numbers only. Anything that is not valid JSON is refused, so a
// report line that a JSON parser would reject fails the tests.
#pragma once

#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lumivo::test {

class JsonLineReader {
public:
    explicit JsonLineReader(std::string_view text) : text_(text) {}

    // The members of the one object on the line, strings decoded (a lone
    // \udcXX escape back to byte XX, as Python's surrogateescape does) and
    // numbers as written; nullopt when the line is not exactly one such object.
    std::optional<std::map<std::string, std::string>> object() {
        std::map<std::string, std::string> members;
        skipSpace();
        if (!take('{')) {
            return std::nullopt;
        }
        skipSpace();
        if (!take('}')) {
            do {
                skipSpace();
                std::optional<std::string> key = string();
                skipSpace();
                if (!key || !take(':')) {
                    return std::nullopt;
                }
                skipSpace();
                std::optional<std::string> value = peek() == '"' ? string() : number();
                if (!value || !members.emplace(*key, *value).second) {
                    return std::nullopt;
                }
                skipSpace();
            } while (take(','));
            if (!take('}')) {
                return std::nullopt;
            }
        }
        skipSpace();
        if (at_ != text_.size()) {
            return std::nullopt;
        }
        return members;
    }

private:
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool take(char c) {
        if (peek() != c || at_ >= text_.size()) {
            return false;
        }
        ++at_;
        return true;
    }
    void skipSpace() {
        while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r') {
            ++at_;
        }
    }

    std::optional<unsigned> hex4() {
        if (at_ + 4 > text_.size()) {
            return std::nullopt;
        }
        char* end = nullptr;
        const std::string digits(text_.substr(at_, 4));
        const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
        if (end != digits.c_str() + 4) {
            return std::nullopt;
        }
        at_ += 4;
        return static_cast<unsigned>(value);
    }

    static void appendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xe0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
    }

    std::optional<std::string> string() {
        if (!take('"')) {
            return std::nullopt;
        }
        std::string out;
        while (at_ < text_.size() && text_[at_] != '"') {
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c < 0x20) {
                return std::nullopt; // raw control characters are not allowed
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            const char e = peek();
            ++at_;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::optional<unsigned> code = hex4();
                if (!code) {
                    return std::nullopt;
                }
                if (*code >= 0xd800 && *code < 0xdc00 && text_.substr(at_, 2) == "\\u") {
                    at_ += 2;
                    const std::optional<unsigned> low = hex4();
                    if (!low || *low < 0xdc00 || *low > 0xdfff) {
                        return std::nullopt;
                    }
                    appendUtf8(out, 0x10000 + ((*code - 0xd800) << 10) + (*low - 0xdc00));
                } else if (*code >= 0xdc80 && *code <= 0xdcff) {
                    out += static_cast<char>(*code - 0xdc00); // an escaped byte
                } else {
                    appendUtf8(out, *code);
                }
                break;
            }
            default:
                return std::nullopt;
            }
        }
        if (!take('"')) {
            return std::nullopt;
        }
        return out;
    }

    std::optional<std::string> number() {
        const std::size_t start = at_;
        take('-');
        if (!std::isdigit(static_cast<unsigned char>(peek()))) {
            return std::nullopt;
        }
        if (!take('0')) {
            while (std::isdigit(static_cast<unsigned char>(peek()))) {
                ++at_;
            }
        }
        if (take('.')) {
            if (!std::isdigit(static_cast<unsigned char>(peek()))) {
                return std::nullopt;
            }
            while (std::isdigit(static_cast<unsigned char>(peek()))) {
                ++at_;
            }
        }
        return std::string(text_.substr(start, at_ - start));
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

inline std::optional<std::map<std::string, std::string>> parseJsonLine(std::string_view line) {
    return JsonLineReader(line).object();
}

} // namespace lumivo::test
