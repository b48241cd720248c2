#pragma once
// Runs one of the numpy models in oracle/ on an input file and returns its output: the oracle
// tests write their fixture and cases, the model answers with one image per case.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestEnvironment.h"

namespace qc::pixel::chroma_test {

template <class T> void Put(std::string& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// The model's images, each `pixels` words; empty (with a failure added) when it did not answer.
inline std::vector<std::vector<uint32_t>>
RunModel(const std::string& script, const std::string& input, size_t images, size_t pixels) {
    const auto dir = qc::test::TestRoot();
    const std::string in = (dir / (script + ".in")).string(),
                      out = (dir / (script + ".out")).string();
    std::ofstream(in, std::ios::binary).write(input.data(), std::streamsize(input.size()));
    const auto result = qc::test::RunCommand(
        {"/usr/bin/python3", (qc::test::SourceDir() / "src/pixel/chroma/oracle" / script).string(),
         in, out});
    if (result.exitCode != 0) {
        ADD_FAILURE() << result.err;
        return {};
    }
    std::ifstream file(out, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    if (bytes.size() != images * pixels * 4) {
        ADD_FAILURE() << "model wrote " << bytes.size() << " bytes";
        return {};
    }
    std::vector<std::vector<uint32_t>> model(images, std::vector<uint32_t>(pixels));
    for (size_t i = 0; i < images; ++i)
        std::memcpy(model[i].data(), bytes.data() + i * pixels * 4, pixels * 4);
    return model;
}

} // namespace qc::pixel::chroma_test
