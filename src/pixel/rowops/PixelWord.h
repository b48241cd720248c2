#pragma once
// A 32-bit pixel read and written at any alignment (inside the row kernels).

#include <cstdint>
#include <cstring>

namespace qc::pixel::rowops {

inline uint32_t Load(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

} // namespace qc::pixel::rowops
