#pragma once
// Test double: a LUT resource whose tables are read from the text of a .cube file.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/lut/LutFiles.h"
#include "model/objectbase/BaseEffectsRender.h"
#include "model/objectbase/ObjectTestDoubles.h"

namespace qc::objtest {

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
