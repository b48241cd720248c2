#pragma once
// The shell icons already added to the command bars' image manager: a shell icon (its index in the
// desktop's icon list and its overlay) to the id it was added under, so that each is added once.
// Grows while the program runs; user-interface thread only.

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace qc::tables {

struct ShellIconKey {
    std::int32_t imageIndex = 0;
    std::int32_t overlay = 0;
    bool operator==(const ShellIconKey&) const = default;
};

struct ShellIconKeyHash {
    size_t operator()(const ShellIconKey& k) const noexcept {
        return std::hash<std::uint64_t>()((std::uint64_t(std::uint32_t(k.imageIndex)) << 32) |
                                          std::uint32_t(k.overlay));
    }
};

using ShellIconMap = std::unordered_map<ShellIconKey, std::int32_t, ShellIconKeyHash>;
ShellIconMap& ShellIconCache();

} // namespace qc::tables
