// Splitting one list of photos between N machines with no coordinator: each
// machine keeps the photos whose path hashes to its own shard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumivo::cli {

// Shard `index` of `count`, numbered from 0 (as a Slurm array --array=0-(N-1)).
struct ShardSpec {
    std::uint64_t index = 0;
    std::uint64_t count = 1;

    bool operator==(const ShardSpec&) const = default;
};

// "K/N" with 0 <= K < N; nullopt for anything else.
std::optional<ShardSpec> parseShard(std::string_view text);

// FNV-1a, 64 bits, of the bytes: the same value on every machine and build
// (unlike std::hash).
std::uint64_t fnv1a64(std::string_view bytes);

// Whether the photo at `path` (its bytes as given) belongs to `shard`.
bool inShard(std::string_view path, const ShardSpec& shard);

} // namespace lumivo::cli
