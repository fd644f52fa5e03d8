#include "cli/Shard.h"

#include <charconv>

namespace lumivo::cli {

namespace {

std::optional<std::uint64_t> parseCount(std::string_view text) {
    std::uint64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<ShardSpec> parseShard(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> index = parseCount(text.substr(0, slash));
    const std::optional<std::uint64_t> count = parseCount(text.substr(slash + 1));
    if (!index || !count || *index >= *count) {
        return std::nullopt;
    }
    return ShardSpec{*index, *count};
}

std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

bool inShard(std::string_view path, const ShardSpec& shard) {
    return fnv1a64(path) % shard.count == shard.index;
}

} // namespace lumivo::cli
