// The qcutil commands, run as a program and checked against md5sum and the expected texts.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

std::string Qcutil() {
    return (qc::test::BinaryDir() / "tools" / "qcutil" / "qcutil").string();
}

// Runs a command that must succeed and returns its standard output. The check is an EXPECT because
// gtest's ASSERT macros need a function returning void. Tests of failing commands call RunCommand
// themselves.
std::string RunQcutil(std::vector<std::string> args) {
    args.insert(args.begin(), Qcutil());
    auto result = qc::test::RunCommand(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

TEST(QcutilOracle, TimeCodes) {
    // At 25 frames per second, 37 frames are 1 second and 12 frames, and 90000 frames are exactly
    // one hour, which shows the hours without --force-hours. At 120 the frame part needs three
    // digits. 1501 ms at 30 lies just past frame 45 (1500 ms) and is shown as frame 46, 1.533 s.
    struct {
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {{"--mode", "2", "--fps", "25", "37"}, "00:01.12\n"},
        {{"--mode", "2", "--fps", "25", "--force-hours", "37"}, "00:00:01.12\n"},
        {{"--mode", "2", "--fps", "25", "-37"}, "-00:01.12\n"},
        {{"--mode", "2", "--fps", "25", "90000"}, "01:00:00.00\n"},
        {{"--mode", "1", "--fps", "30", "45"}, "00:01.500\n"},
        {{"--mode", "2", "--fps", "120", "130"}, "00:01.010\n"},
        {{"--mode", "0", "--fps", "25", "-5"}, "-5\n"},
        {{"--mode", "1", "--fps", "30", "--ms", "1501"}, "00:01.533\n"},
    };
    for (auto& c : cases) {
        std::vector<std::string> args = {"timecode"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(RunQcutil(args), c.out);
    }
    // The bad mode is refused as soon as it is read, so the missing rate and frame number play no
    // part.
    auto bad = qc::test::RunCommand({Qcutil(), "timecode", "--mode", "x"});
    EXPECT_EQ(bad.exitCode, 2);
}

TEST(QcutilOracle, Md5AndSha1) {
    QC_REQUIRE_TOOL("md5sum");
    auto path = qc::test::TestRoot() / "f.bin";
    // At this size the quick digest is expected to equal the full one, so both are compared with
    // md5sum.
    std::string bytes(40000, 'q');
    qc::test::WriteFileBytes(path, bytes);
    // md5sum prints the file name after the digest, so only the 32 hexadecimal digits are kept.
    std::string md5sum = qc::test::RunCommand({"md5sum", path.string()}).out.substr(0, 32);
    EXPECT_EQ(RunQcutil({"md5", path.string()}), md5sum + "\n");
    EXPECT_EQ(RunQcutil({"md5", "--quick", path.string()}), md5sum + "\n");
    // One digit shorter than the usual 40, as the byte 06 is printed as 6.
    EXPECT_EQ(RunQcutil({"sha1-text", "abc"}), "a9993e36476816aba3e25717850c26c9cd0d89d\n");
    auto missing =
        qc::test::RunCommand({Qcutil(), "md5", (qc::test::TestRoot() / "none").string()});
    // An unreadable file gives 1, apart from the 2 for bad arguments.
    EXPECT_EQ(missing.exitCode, 1);
}

} // namespace

namespace {

TEST(QcutilOracle, AudioSync) {
    QC_REQUIRE_TOOL("sox");
    auto path = [](const char* name) { return (qc::test::TestRoot() / name).string(); };
    // Returns nothing so that ASSERT_EQ can be used; a failure leaves only this lambda, and the
    // test goes on.
    auto sox = [](std::vector<std::string> args) {
        args.insert(args.begin(), "sox");
        ASSERT_EQ(qc::test::RunCommand(args).exitCode, 0);
    };
    sox({"-n", "-r", "8000", "-c", "1", "-b", "16", path("n.wav"), "synth", "30", "whitenoise"});
    // With no input and no synth effect this is two seconds of silence. Joined in front of n.wav
    // it makes b.wav, the same noise 2000 ms later.
    sox({"-n", "-r", "8000", "-c", "1", "-b", "16", path("s.wav"), "trim", "0", "2"});
    sox({path("s.wav"), path("n.wav"), path("b.wav")});
    sox({"-n", "-r", "8000", "-c", "1", "-b", "16", path("u.wav"), "synth", "30", "whitenoise"});
    EXPECT_EQ(RunQcutil({"audio-sync", path("n.wav"), path("b.wav")}), "found +2000.000 ms\n");
    EXPECT_EQ(RunQcutil({"audio-sync", path("b.wav"), path("n.wav")}), "found -2000.000 ms\n");
    EXPECT_EQ(RunQcutil({"audio-sync", path("n.wav"), path("n.wav")}), "found +0.000 ms\n");
    // RunQcutil also demands status 0 here, so "not found" must not count as an error.
    EXPECT_EQ(RunQcutil({"audio-sync", path("n.wav"), path("u.wav")}), "not found\n");
}

} // namespace

namespace {

TEST(QcutilOracle, LutFile) {
    QC_REQUIRE_TOOL("ociobakelut");
    const std::string cube = (qc::test::TestRoot() / "off.cube").string();
    ASSERT_EQ(qc::test::RunCommand({"ociobakelut", "--offset", "0.1", "0", "0", "--format",
                                    "iridas_cube", "--cubesize", "5", cube})
                  .exitCode,
              0);
    const std::string out = RunQcutil({"lut", cube});
    // Only the lines before the digests are compared, since those depend on the exact bytes the
    // baking tool writes.
    EXPECT_EQ(out.substr(0, out.find("file-md5")), "kind 2\nsize 5\nname off\n");
    // This test writes no x.txt, so the load fails and the status must be 1.
    EXPECT_EQ(
        qc::test::RunCommand({Qcutil(), "lut", (qc::test::TestRoot() / "x.txt").string()}).exitCode,
        1);
}

} // namespace

namespace {
// The XMP and font commands reach their libraries: a written packet is well-formed XML and reads
// back.
TEST(QcutilOracle, XmpAndFontCommands) {
    QC_REQUIRE_TOOL("xmllint");
    const auto tags = qc::test::TestRoot() / "tags.json";
    qc::test::WriteFileBytes(tags, R"({"title":"Harbour at dawn","width":1920,"height":1080})");
    const auto packet = qc::test::TestRoot() / "out.xmp";
    // The printed packet is stored unchanged, so xmllint and xmp-read both work on exactly what
    // the command wrote.
    qc::test::WriteFileBytes(packet, RunQcutil({"xmp-write", tags.string()}));
    EXPECT_EQ(qc::test::RunCommand({"xmllint", "--noout", packet.string()}).exitCode, 0);
    EXPECT_NE(RunQcutil({"xmp-read", packet.string()}).find("Harbour at dawn"), std::string::npos);

    // A face that is not installed must still resolve to some family, with status 0.
    EXPECT_NE(RunQcutil({"font-resolve", "NoSuchFont", "700", "italic"}).find("family:"),
              std::string::npos);
    EXPECT_NE(qc::test::RunCommand({Qcutil(), "xmp-read"}).exitCode, 0);
}
} // namespace

namespace {
// Hostile inputs of the XMP commands: each is refused with a message naming what is wrong, and the
// process ends normally (exit 1) instead of aborting.
TEST(QcutilOracle, XmpCommandsRefuseHostileInput) {
    const auto file = [](const char* name, const std::string& bytes) {
        const auto path = qc::test::TestRoot() / name;
        qc::test::WriteFileBytes(path, bytes);
        return path.string();
    };
    const std::string fifo = (qc::test::TestRoot() / "fifo.xmp").string();
    // Opening a FIFO that has no writer would normally block, so the command has to refuse it by
    // its type instead of trying to read it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = file("huge.xmp", "");
    // Far above the packet cap, yet it takes almost no disk space.
    std::filesystem::resize_file(huge, std::uintmax_t(8) << 30); // sparse
    // The elements are never closed, but the text is only 300000 bytes, so the expected refusal is
    // about nesting and not about size.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // Thumbnails that do not decode were embedded as they were, labelled JPEG; a true-colour TGA
    // of 8 bits a pixel was read past its end.
    const std::string junk = file("junk.jpg", "\xFF\xD8\xFF garbage, not a picture");
    std::string tga8 = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 8, 0x20};
    tga8.append(16, '\x7F');
    const std::string tga = file("eight.tga", tga8);
    // The path goes into the JSON without escaping, so it must hold no quotes or backslashes.
    const auto thumbnail = [&](const char* name, const std::string& picture) {
        return file(name, R"({"includeThumbnail":true,"thumbnailWidth":4,"thumbnailHeight":4,)"
                          R"("thumbnailFile":")" +
                              picture + "\"}");
    };
    // Each message is a part of the expected error text. In the cases with two files the tags
    // document is valid, so the refusal must come from the markers.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"xmp-write", file("s1.json", R"({"title":"\ud800"})")}, "not a JSON document"},
        {{"xmp-write", file("s2.json", R"({"title":"\udc00"})")}, "surrogate"},
        {{"xmp-write", file("s3.json", R"({"title":"x"})"),
          file("s4.json", R"([{"name":"\ud800\u0041"}])")},
         "surrogate"},
        {{"xmp-write", file("w.json", R"({"width":1e300})")}, "\"width\" must be a whole number"},
        {{"xmp-write", file("r.json", R"({"sampleRate":-1})")}, "\"sampleRate\" must be"},
        {{"xmp-write", file("h.json", R"({"thumbnailHeight":2.5})")}, "\"thumbnailHeight\""},
        {{"xmp-write", file("f.json", R"({"frameRate":25})"),
          file("m2.json", R"([{"start":1e999,"name":"A"}])")},
         "\"start\" must be a finite number"},
        {{"xmp-write", thumbnail("t1.json", junk)}, "is not a picture that can be decoded"},
        {{"xmp-write", thumbnail("t2.json", tga)}, "is not a picture that can be decoded"},
        {{"xmp-read", file("deep.xmp", deep)}, "elements nest more than"},
        {{"xmp-read", "/dev/zero"}, "not a regular file"},
        {{"xmp-read", fifo}, "not a regular file"},
        {{"xmp-read", huge}, "more than"},
    };
    for (auto& c : cases) {
        auto args = c.args;
        args.insert(args.begin(), Qcutil());
        auto r = qc::test::RunCommand(args);
        // Exactly 1 is required, so a crash or a usage error (2) does not pass as a refusal.
        EXPECT_EQ(r.exitCode, 1) << c.args[1];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[1] << ": " << r.err;
    }
}
} // namespace
