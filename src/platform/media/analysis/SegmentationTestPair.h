#pragma once
// Tests' segment-anything network pair, made by make_segmentation_pair.py with python3-onnx.

#include <string>

#include "TestEnvironment.h"

namespace media::test {

// True when python3 with onnx and numpy is there to make and evaluate the pair.
inline bool CanMakeSegmentationPair() {
    return qc::test::RunCommand({"/usr/bin/python3", "-c", "import onnx, numpy"}).exitCode == 0;
}

inline std::string SegmentationPairScript() {
    return (qc::test::SourceDir() / "src/platform/media/analysis/make_segmentation_pair.py")
        .string();
}

// Writes base + "1" and base + "2"; maskSize 0: the decoder's own mask size.
inline bool MakeSegmentationPair(const std::string& base, int maskSize = 0) {
    std::vector<std::string> argv = {"/usr/bin/python3", SegmentationPairScript(), "make", base};
    if (maskSize > 0) {
        argv.push_back("--mask-size");
        argv.push_back(std::to_string(maskSize));
    }
    return qc::test::RunCommand(argv).exitCode == 0;
}

} // namespace media::test
