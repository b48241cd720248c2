#pragma once
// Writing a 3-D colour table as a ".cube" text file.

#include <cstdint>
#include <span>
#include <string>

namespace qc {

// Largest table edge the program writes.
constexpr std::int32_t kMaxCubeWriteSize = 256;

// Writes a table of size³ entries of three floats (red fastest) to path: a "TITLE" line when the
// title is not empty, "LUT_3D_SIZE", then one line per entry in lineFormat (a printf format of
// three doubles). False when the size is outside 2..kMaxCubeWriteSize, the data holds fewer than
// size³ x 3 values, or the file cannot be written.
bool WriteCubeFile(const std::string& path, std::int32_t size, std::span<const float> data,
                   const std::string& title, const char* lineFormat);

} // namespace qc
