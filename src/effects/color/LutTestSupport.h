#pragma once
// What the LUT effects' tests share: cube texts made here, a LUT resource holding a table set in
// code, a container whose project has a resource library, and a chooser that answers as scripted.

#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/lut/LutReaders.h"
#include "effects/color/LutEffects.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/BaseEffectsParams.h"
#include "model/objectbase/ObjectTestDoubles.h"

namespace qc::luttest {

// The colour a test cube gives for (r, g, b) in 0..1: bent and mixed a little.
inline void CubeColour(double r, double g, double b, double out[3]) {
    out[0] = std::clamp(r * r * 0.8 + 0.2 * g, 0.0, 1.0);
    out[1] = std::clamp(std::sqrt(g) * 0.9 + 0.1 * b, 0.0, 1.0);
    out[2] = std::clamp(0.5 * b + 0.5 * r * b + 0.05, 0.0, 1.0);
}

// A ".cube" text of edge n (red fastest), without domain lines.
inline std::string CubeText(int n, const char* title = "Test cube") {
    std::string text =
        std::string("TITLE \"") + title + "\"\nLUT_3D_SIZE " + std::to_string(n) + "\n";
    char line[96];
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                double c[3];
                CubeColour(r / double(n - 1), g / double(n - 1), b / double(n - 1), c);
                std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", c[0], c[1], c[2]);
                text += line;
            }
    return text;
}

// A one-dimensional ".cube" text of n points that darkens red and lifts blue.
inline std::string Cube1DText(int n) {
    std::string text = "LUT_1D_SIZE " + std::to_string(n) + "\n";
    char line[96];
    for (int i = 0; i < n; ++i) {
        const double x = i / double(n - 1);
        std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", x * x, x, std::sqrt(x));
        text += line;
    }
    return text;
}

// A LUT resource whose 3-D table of any edge is set in code (the file readers stop at 128).
class CodeCubeLut : public IResource, public ILUTTablesSource {
public:
    explicit CodeCubeLut(int n) {
        qc::ResizeLUT3DContext(m_3D, n);
        for (int r = 0; r < n; ++r)
            for (int g = 0; g < n; ++g)
                for (int b = 0; b < n; ++b) {
                    double c[3];
                    CubeColour(r / double(n - 1), g / double(n - 1), b / double(n - 1), c);
                    m_3D.table[(r * n + g) * n + b] = {float(c[0]), float(c[1]), float(c[2])};
                }
    }
    int GetKind() const override { return kLut; }
    int GetLUTDimension() const override { return 3; }
    const qc::LUT3DContext* GetLUT3D() const override { return &m_3D; }
    const qc::LUT1DContext* GetLUT1D() const override { return nullptr; }

private:
    qc::LUT3DContext m_3D;
};

// A resource of another kind.
class PictureResource : public IResource {
public:
    int GetKind() const override { return kImage; }
};

class LibraryProject : public qc::objtest::CTestProject {
public:
    std::shared_ptr<IResourceLibrary> Library;
    std::shared_ptr<IResourceLibrary> GetResourceLibrary() const override { return Library; }
};
class LibraryScene : public IScene {
public:
    LibraryProject Project;
    IProject* GetProject() const override { return const_cast<LibraryProject*>(&Project); }
    int GetDuration() const override { return 1000; }
};
// A container whose project holds the given library.
class LibraryContainer : public qc::objtest::CTestContainer {
public:
    LibraryScene OwnScene;
    IScene* GetScene() const override { return const_cast<LibraryScene*>(&OwnScene); }
};

// Answers each request with the next scripted answer (nothing: cancelled); records the filters.
class ScriptedChooser : public qc::effects::color::ILutFileChooser {
public:
    std::deque<std::optional<std::vector<std::string>>> Answers;
    std::vector<std::string> Filters;
    std::optional<std::vector<std::string>> ChooseFiles(const std::string& filter,
                                                        std::uint32_t) override {
        Filters.push_back(filter);
        if (Answers.empty())
            return std::nullopt;
        auto a = Answers.front();
        Answers.pop_front();
        return a;
    }
};

// A user list in memory over a folder of the test.
class TestUserLuts : public qc::effects::color::IUserLutList {
public:
    explicit TestUserLuts(std::string folder) : Folder(std::move(folder)) {}
    std::vector<qc::effects::color::UserLutEntry> List;
    std::string Folder;
    int Saves = 0;
    std::vector<qc::effects::color::UserLutEntry>& Entries() override { return List; }
    bool Save() override {
        ++Saves;
        return true;
    }
    std::string LutFolder() const override { return Folder; }
};

} // namespace qc::luttest
