#pragma once
// What the effect tools' oracle tests share: clips made by ffmpeg, projects made by qcfx, pictures
// drawn by qcscene render, and the numpy models of tools/qcfx run over them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace qcfxtest {

using qc::test::RunCommand;

inline std::string Tool(const char* folder) {
    return (qc::test::BinaryDir() / "tools" / folder / folder).string();
}
inline std::string At(const std::string& name) {
    return (qc::test::TestRoot() / name).string();
}

// testsrc2 at 320 x 180, 25 fps, 5 s: "opaque" without alpha (flagged opaque when read), "alpha"
// with alpha 255·x/W.
inline std::string MakeClip(const std::string& kind) {
    const std::string ffmpeg = qc::test::FindTool("ffmpeg");
    const std::string path = At(kind + ".mkv");
    std::vector<std::string> argv{
        ffmpeg, "-v",    "error", "-y",
        "-f",   "lavfi", "-i",    "testsrc2=size=320x180:rate=25:duration=5"};
    if (kind == "alpha")
        argv.insert(argv.end(),
                    {"-vf", "format=bgra,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='255*X/W'",
                     "-pix_fmt", "bgra"});
    else
        argv.insert(argv.end(), {"-pix_fmt", "bgr0"});
    argv.insert(argv.end(), {"-c:v", "ffv1", path});
    const auto r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
}

inline std::string Render(const std::string& project, int frame, int picture,
                          const std::vector<std::string>& more = {}) {
    const std::string out = At("p" + std::to_string(frame) + ".bgra");
    std::vector<std::string> argv{Tool("qcscene"),       "render", "--project", project, "--frame",
                                  std::to_string(frame), "--out",  out};
    if (picture >= 0)
        argv.insert(argv.end(), {"--picture", std::to_string(picture)});
    argv.insert(argv.end(), more.begin(), more.end());
    const auto r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return qc::test::ReadFileBytes(out);
}

// The id printed on the line "object N".
inline int ObjectId(const std::string& out) {
    const auto at = out.find("object ");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + 7));
}

// A qcstore dump without the lines of the summary information (time stamps).
inline std::string WithoutTimeStamps(const std::string& dump) {
    std::string kept;
    std::size_t from = 0;
    while (from < dump.size()) {
        const std::size_t eol = std::min(dump.find('\n', from), dump.size());
        const std::string line = dump.substr(from, eol - from);
        if (line.find("SummaryInformation") == std::string::npos)
            kept += line + "\n";
        from = eol + 1;
    }
    return kept;
}

constexpr const char* kPython = "/usr/bin/python3";

// The sorted integer values (ids above 1) of the property sets with the FMTID in a project file,
// one printed list per set, read by python3-olefile.
inline std::string StoredPropertyInts(const std::string& project, const std::string& fmtid) {
    const auto o = RunCommand({kPython, "-c",
                               "import olefile,sys,uuid\n"
                               "f=olefile.OleFileIO(sys.argv[1])\n"
                               "want=uuid.UUID(sys.argv[2]).bytes_le\n"
                               "for e in f.listdir():\n"
                               "  if e[-1].startswith('\\x05'):\n"
                               "    d=f.openstream(e).read()\n"
                               "    if d[28:44]==want:\n"
                               "      print(sorted(v for k,v in f.getproperties(e).items() if "
                               "isinstance(v,int) and k>1))\n",
                               project, fmtid});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    return o.out;
}

inline bool HaveNumpy() {
    return RunCommand({kPython, "-c", "import numpy"}).exitCode == 0;
}

// A project of the clip with the effects (qcfx make arguments); the object's id.
inline int MakeProject(const std::string& clip, const std::string& project,
                       const std::vector<std::string>& effects,
                       const std::string& size = "320x180") {
    std::vector<std::string> argv{Tool("qcfx"), "make", "--clip",   clip,
                                  "--size",     size,   "--frames", "125"};
    argv.insert(argv.end(), effects.begin(), effects.end());
    argv.insert(argv.end(), {"--out", project});
    const auto r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ObjectId(r.out);
}

// One effect made on the clip by qcfx (50 frames), resaved by qcscene: both pictures at frame 20
// and both stored trees (time stamps aside) must agree. The pictures and the resaved dump.
struct Resaved {
    std::string before, after, dump;
};
inline Resaved MakeAndResave(const std::string& clip, const std::vector<std::string>& effect) {
    const std::string project = At("t.vproj"), again = At("t2.vproj");
    std::vector<std::string> argv{Tool("qcfx"), "make",  "--clip", clip,      "--frames",
                                  "50",         "--out", project,  "--effect"};
    argv.insert(argv.end(), effect.begin(), effect.end());
    const auto r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const int id = ObjectId(r.out);
    EXPECT_EQ(RunCommand({Tool("qcscene"), "resave", project, again}).exitCode, 0);
    Resaved out{Render(project, 20, id), Render(again, 20, id), {}};
    const auto d1 = RunCommand({Tool("qcstore"), "dump", project});
    const auto d2 = RunCommand({Tool("qcstore"), "dump", again});
    EXPECT_EQ(d1.exitCode, 0) << d1.err;
    EXPECT_EQ(WithoutTimeStamps(d1.out), WithoutTimeStamps(d2.out));
    out.dump = d2.out;
    return out;
}

// Draws frame 10 of the object into a file of its own; its path.
inline std::string RenderFile(const std::string& project, int id, const std::string& name,
                              const std::vector<std::string>& more = {}) {
    const std::string out = At(name + ".bgra");
    std::vector<std::string> argv{Tool("qcscene"), "render", "--project", project,
                                  "--frame",       "10",     "--picture", std::to_string(id),
                                  "--out",         out};
    argv.insert(argv.end(), more.begin(), more.end());
    const auto r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
}

struct ToneCheck {
    std::vector<std::string> effect; // qcfx arguments
    const char* model;               // of tone_oracle.py; "gl": --gl against the CPU
    std::vector<std::string> args;
};

// Draws each effect on testsrc2 and checks every picture with one run of the numpy models.
inline void ExpectModels(const std::vector<ToneCheck>& checks) {
    const std::string clip = MakeClip("opaque");
    std::vector<std::string> argv{kPython,
                                  (qc::test::SourceDir() / "tools/qcfx/tone_oracle.py").string()};
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const ToneCheck& c = checks[i];
        const std::string project = At("tone" + std::to_string(i) + ".vproj");
        const int id = MakeProject(clip, project, c.effect);
        if (i == 0)
            argv.insert(argv.end(),
                        {RenderFile(project, id, "source", {"--no-effects"}), "320", "180"});
        else
            argv.push_back("--");
        const std::string result = RenderFile(project, id, "result" + std::to_string(i));
        if (std::string(c.model) == "gl")
            argv.insert(argv.end(),
                        {"near", RenderFile(project, id, "gl" + std::to_string(i), {"--gl"}),
                         result, "2", "1"}); // 99.9 % within 2 levels
        else
            argv.insert(argv.end(), {c.model, result});
        argv.insert(argv.end(), c.args.begin(), c.args.end());
    }
    const auto r = RunCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// "W H X Y" of the object's picture at frame 10 and its bytes.
struct Picture {
    std::string bytes;
    int w = 0, h = 0, x = 0, y = 0;
};
inline Picture Draw(const std::string& project, int id, const std::vector<std::string>& more = {}) {
    const std::string out = At("picture.bgra");
    std::vector<std::string> argv{Tool("qcscene"), "render", "--project", project,
                                  "--frame",       "10",     "--picture", std::to_string(id),
                                  "--out",         out};
    argv.insert(argv.end(), more.begin(), more.end());
    const auto r = RunCommand(argv);
    Picture p;
    if (r.exitCode == 3 && !more.empty())
        return p; // no GL device here
    EXPECT_EQ(r.exitCode, 0) << r.err;
    p.bytes = qc::test::ReadFileBytes(out);
    std::sscanf(r.out.c_str(), "%d %d %d %d", &p.w, &p.h, &p.x, &p.y);
    return p;
}

inline std::uint8_t Byte(const std::string& s, std::size_t i) {
    return std::uint8_t(s[i]);
}

// PSNR of two BGRA pictures over the colour channels (0 for pictures of different sizes).
inline double PsnrRgb(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty())
        return 0;
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        for (int c = 0; c < 3; ++c) {
            const double d = double(Byte(a, i + c)) - double(Byte(b, i + c));
            sum += d * d;
            ++n;
        }
    const double mse = sum / double(n);
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

// The share of channel values more than 2 apart where the first picture is opaque around the
// pixel, leaving a margin along the picture's sides.
inline double ShareBeyond2(const Picture& a, const Picture& b, int margin) {
    if (a.w != b.w || a.h != b.h || a.bytes.size() != b.bytes.size())
        return 1;
    long compared = 0, beyond = 0;
    for (int y = margin; y + margin < a.h; ++y)
        for (int x = margin; x + margin < a.w; ++x) {
            bool inside = true;
            for (int dy = -1; dy <= 1 && inside; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    inside = inside &&
                             Byte(a.bytes, (std::size_t(y + dy) * a.w + x + dx) * 4 + 3) == 255;
            if (!inside)
                continue;
            for (int c = 0; c < 4; ++c) {
                const std::size_t i = (std::size_t(y) * a.w + x) * 4 + c;
                ++compared;
                beyond += std::abs(int(Byte(a.bytes, i)) - int(Byte(b.bytes, i))) > 2;
            }
        }
    return compared ? double(beyond) / compared : 1;
}

// A resave of the project keeps its tree (qcstore dump, time stamps aside) and the object's picture
// at frame 50.
inline void ExpectResaveKeeps(const std::string& project, int id, const std::string& again) {
    ASSERT_EQ(RunCommand({Tool("qcscene"), "resave", project, again}).exitCode, 0);
    const auto d1 = RunCommand({Tool("qcstore"), "dump", project});
    const auto d2 = RunCommand({Tool("qcstore"), "dump", again});
    ASSERT_EQ(d1.exitCode, 0) << d1.err;
    EXPECT_EQ(WithoutTimeStamps(d1.out), WithoutTimeStamps(d2.out));
    EXPECT_EQ(Render(project, 50, id), Render(again, 50, id));
}

// The picture of the object at frame 10 on the CPU and with --gl; false when no GL device starts.
inline bool DrawBoth(const std::string& project, int id, Picture* cpu, Picture* device) {
    *cpu = Draw(project, id);
    *device = Draw(project, id, {"--gl"});
    return !device->bytes.empty();
}

#define QC_REQUIRE_NUMPY()                                                                         \
    QC_REQUIRE_TOOL("ffmpeg");                                                                     \
    if (!HaveNumpy())                                                                              \
    GTEST_SKIP() << "python3-numpy is not installed"

} // namespace qcfxtest
