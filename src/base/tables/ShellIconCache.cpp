/*
 * Owns the single icon map, created empty on first use.
 */
#include "base/tables/ShellIconCache.h"

namespace qc::tables {

ShellIconMap& ShellIconCache() {
    static ShellIconMap cache;
    return cache;
}

} // namespace qc::tables
