#pragma once
// Test double: a LUT resource whose tables are read from the text of a .cube file, and the text of
// a small 3D LUT that bends every channel.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/lut/LutFiles.h"
#include "model/objectbase/BaseEffectsParams.h"
#include "model/objectbase/ObjectTestDoubles.h"

namespace qc::objtest {

// A 5-point 3D LUT that bends every channel and mixes them a little.
inline std::string BentCube() {
    std::string text = "LUT_3D_SIZE 5\n";
    char line[96];
    for (int b = 0; b < 5; ++b)
        for (int g = 0; g < 5; ++g)
            for (int r = 0; r < 5; ++r) {
                const double R = r / 4.0, G = g / 4.0, B = b / 4.0;
                std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", R * R * 0.8 + 0.2 * G,
                              std::sqrt(G) * 0.9 + 0.1 * B, 0.5 * B + 0.5 * R * B);
                text += line;
            }
    return text;
}

class CubeLut : public IResource, public ILUTTablesSource {
public:
    explicit CubeLut(const std::string& text) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("qc_cube_lut_" + std::to_string(::getpid()) + ".cube");
        std::ofstream(path) << text;
        Ok = qc::LoadLutFile(path.string(), m_3D, *m_1D).ok;
        std::filesystem::remove(path);
    }
    int GetKind() const override { return kLut; }
    int GetLUTDimension() const override { return m_1D->size > 0 ? 1 : 3; }
    const qc::LUT3DContext* GetLUT3D() const override { return &m_3D; }
    const qc::LUT1DContext* GetLUT1D() const override { return m_1D.get(); }
    bool Ok = false;

private:
    qc::LUT3DContext m_3D;
    std::unique_ptr<qc::LUT1DContext> m_1D = std::make_unique<qc::LUT1DContext>();
};

} // namespace qc::objtest
