// Fuzz target: a LUT or curve file from outside, read by the entry points the LUT import and the
// curve effect use. The first byte picks the file kind (its extension); the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ScratchFile.h"
#include "base/lut/LutFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kExtensions[] = {".cube", ".1dlut", ".dat", ".3dl", ".m3d", ".acv"};
    if (size == 0)
        return 0;
    const std::string ext = kExtensions[data[0] % 6];
    const std::string path = fuzz::ScratchFile(data + 1, size - 1, ext);
    if (ext == ".acv") {
        qc::CurvePointLists curves;
        qc::LoadAcvCurves(curves, path);
    } else {
        qc::LUT3DContext lut3d;
        auto lut1d = std::make_unique<qc::LUT1DContext>();
        std::vector<qc::LutFileInfo> list;
        if (qc::ImportLutFile(path, list, lut3d, *lut1d)) {
            qc::Load3DLutFile(list.front(), lut3d);
            qc::Load1DLutFile(path, *lut1d);
        }
    }
    ::unlink(path.c_str());
    return 0;
}
