// The style transfer and the face landmark detector on real models: a Torch7 network written by
// the test and evaluated with numpy, and Debian's 68-point dlib model on a photograph.

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/serialize.h>
#include <opencv2/imgcodecs.hpp>

#include "TestEnvironment.h"
#include "platform/media/analysis/FaceLandmarker.h"
#include "platform/media/analysis/StyleTransfer.h"
#include "platform/media/classes/Create.h"

namespace media {
namespace {

namespace fs = std::filesystem;
using qc::test::RunCommand;
using qc::test::SourceDir;
using qc::test::TestRoot;

// Fixed install paths; the oracle tests skip themselves when the files they need are absent.
const char* const kPython = "/usr/bin/python3";
const char* const kFaceModel = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";
const char* const kAstronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

std::string Script() {
    return (SourceDir() / "src/platform/media/analysis/oracle/style_net.py").string();
}

// Looks for the interpreter first, then lets the exit code of a bare import tell whether numpy is
// installed.
bool NumpyPresent() {
    return fs::exists(kPython) && RunCommand({kPython, "-c", "import numpy"}).exitCode == 0;
}

// Uses EXPECT because a fatal ASSERT cannot return from a function with a result. The path comes
// back even after a failed write, and the caller's LoadModel check then stops the test.
std::string WriteNet() {
    const std::string path = (TestRoot() / "net.t7").string();
    const auto r = RunCommand({kPython, Script(), "write", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
}

// Gives each channel its own shape, so swapped channels, rows or columns show up: byte 0 ramps
// across, byte 1 ramps down, byte 2 alternates 200 and 40 in cells 3 wide and 2 high, and alpha
// runs along the diagonals. At width 37, x = 18 gives 18 * 255 / 36 = 127 in byte 0.
std::vector<std::uint8_t> Pattern(int w, int h) {
    std::vector<std::uint8_t> p(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* q = &p[(std::size_t(y) * w + x) * 4];
            // The max keeps the divisor at 1 or more for a picture one pixel wide.
            q[0] = std::uint8_t(x * 255 / std::max(1, w - 1));
            q[1] = std::uint8_t(y * 255 / std::max(1, h - 1));
            q[2] = std::uint8_t(((x / 3 + y / 2) & 1) ? 200 : 40);
            q[3] = std::uint8_t(100 + (x + y) % 150);
        }
    return p;
}

// Sends the picture through the script as raw bytes. The file has no header, so width and height
// travel as arguments.
std::vector<std::uint8_t> Numpy(const std::vector<std::uint8_t>& in, int w, int h) {
    const std::string a = (TestRoot() / "in.raw").string(), b = (TestRoot() / "out.raw").string();
    qc::test::WriteFileBytes(a, std::string(in.begin(), in.end()));
    const auto r =
        RunCommand({kPython, Script(), "eval", a, b, std::to_string(w), std::to_string(h)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string out = qc::test::ReadFileBytes(b);
    return std::vector<std::uint8_t>(out.begin(), out.end());
}

int MaxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Byte differences end at 255, so 1000 makes a size mismatch fail any tolerance used here.
    if (a.size() != b.size())
        return 1000;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

TEST(StyleTransferOracle, TestNetworkEqualsNumpy) {
    if (!NumpyPresent())
        GTEST_SKIP() << "python3-numpy not installed";
    Ref<IStyleTransfer> styler;
    ASSERT_EQ(create(CLSID_StyleTransfer, styler), S_OK);
    ASSERT_TRUE(styler);
    ASSERT_EQ(styler->LoadModel(WriteNet(), 2), 0);
    EXPECT_EQ(styler->SelectDevice({}), S_OK);
    const int w = 37, h = 23;
    const auto in = Pattern(w, h);
    std::vector<std::uint8_t> out(in.size(), 0);
    ASSERT_EQ(styler->Stylize(w, h, w * 4, in.data(), w * 4, out.data(), 0), S_OK);
    // One step per byte is allowed for rounding between the two evaluations; alpha is compared as
    // well.
    EXPECT_LE(MaxDifference(out, Numpy(in, w, h)), 1);

    // Bottom-up rows (negative strides) give the same picture.
    std::vector<std::uint8_t> flipped(in.size(), 0);
    const std::int32_t stride = w * 4;
    // Both pointers start at the last row in memory, byte 22 * 148 = 3256, and step upwards. The
    // output is written with the same layout, so it can be compared with the top-down result
    // directly.
    ASSERT_EQ(styler->Stylize(w, h, -stride, in.data() + std::size_t(h - 1) * stride, -stride,
                              flipped.data() + std::size_t(h - 1) * stride, 0),
              S_OK);
    EXPECT_EQ(flipped, out);

    // Keep colours: the source's colour differences with the stylised luma.
    std::vector<std::uint8_t> kept(in.size(), 0);
    ASSERT_EQ(styler->Stylize(w, h, stride, in.data(), stride, kept.data(), 1), S_OK);
    // These pixels are B, G, R, so the blue weight 0.114 falls on byte 0, unlike in LoadGrey
    // below.
    auto luma = [](const std::uint8_t* p) { return 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2]; };
    int checked = 0;
    for (std::size_t i = 0; i < in.size(); i += 4) {
        EXPECT_EQ(kept[i + 3], in[i + 3]);
        // One shift serves all three colours, which keeps their differences: a luma going from 100
        // to 130 adds 30 to each.
        const double shift = luma(&out[i]) - luma(&in[i]);
        bool clipped = false;
        for (int c = 0; c < 3; ++c) {
            const double want = in[i + c] + shift;
            // A channel pushed out of the byte range, such as 250 + 30, has no exact expected
            // value here, so it is skipped and its pixel is not counted.
            if (want < 0 || want > 255) {
                clipped = true;
                continue;
            }
            // Rounding to a byte moves a value by at most 0.5; the rest is slack for floating
            // point.
            EXPECT_NEAR(kept[i + c], want, 0.51) << i;
        }
        checked += clipped ? 0 : 1;
    }
    // Keeps the loop from passing on skipped pixels alone: of the 37 * 23 = 851 pixels more than
    // 3404 / 8 = 425, about half, must be free of clipping.
    EXPECT_GT(checked, int(in.size() / 8));
}

TEST(StyleTransfer, RefusesBadModelsAndCallsWithoutOne) {
    Ref<IStyleTransfer> styler;
    ASSERT_EQ(create(CLSID_StyleTransfer, styler), S_OK);
    std::uint8_t px[16] = {};
    // The 9 is a marker: a refused call must leave the output as it was.
    std::uint8_t out[16] = {9};
    EXPECT_EQ(styler->Stylize(2, 2, 8, px, 8, out, 0), E_FAIL) << "no model loaded";
    EXPECT_EQ(out[0], 9);
    const fs::path root = TestRoot();
    EXPECT_NE(styler->LoadModel((root / "missing.t7").string(), 2), 0);
    qc::test::WriteFileBytes(root / "junk.t7", "this is no torch file at all");
    EXPECT_NE(styler->LoadModel((root / "junk.t7").string(), 2), 0);
    // The explicit length 5 keeps the zero bytes, where a plain C string would end at the first
    // one.
    qc::test::WriteFileBytes(root / "short.t7", std::string("\x04\x00\x00\x00\x01", 5));
    EXPECT_NE(styler->LoadModel((root / "short.t7").string(), 2), 0);
    EXPECT_NE(styler->LoadModel(root.string(), 2), 0) << "a folder";
    // Over the cap: refused by its size (a sparse file, never read).
    const std::string big = (root / "big.t7").string();
    const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // One byte past the cap is the smallest size that must be refused; ftruncate sets the length
    // without writing data.
    ASSERT_EQ(::ftruncate(fd, off_t(kMaxStyleModelBytes + 1)), 0);
    ::close(fd);
    EXPECT_EQ(styler->LoadModel(big, 2), E_INVALIDARG);
    // No model is loaded at this point either, so E_INVALIDARG instead of E_FAIL shows that the
    // arguments are checked first. In the next call a stride of 4 is too short for two pixels of 4
    // bytes.
    EXPECT_EQ(styler->Stylize(0, 2, 8, px, 8, out, 0), E_INVALIDARG);
    EXPECT_EQ(styler->Stylize(2, 2, 4, px, 8, out, 0), E_INVALIDARG);
}

// The grey picture of the photograph with the effect's weights: 0.299 on byte 0, 0.587 on byte
// 1, 0.114 on byte 2 of B, G, R, A pixels.
bool LoadGrey(std::vector<std::uint8_t>& grey, int& w, int& h) {
    const cv::Mat bgr = cv::imread(kAstronaut, cv::IMREAD_COLOR);
    if (bgr.empty())
        return false;
    w = bgr.cols;
    h = bgr.rows;
    grey.resize(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
            const double v = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            // The weights add up to 1, so the rounded value stays within 0..255.
            grey[std::size_t(y) * w + x] = std::uint8_t(std::lround(v));
        }
    return true;
}

TEST(FaceLandmarkerOracle, AstronautGivesDlibsPoints) {
    if (!fs::exists(kFaceModel) || !fs::exists(kAstronaut))
        GTEST_SKIP() << "libdlib-data or python3-skimage not installed";
    std::vector<std::uint8_t> grey;
    int w = 0, h = 0;
    ASSERT_TRUE(LoadGrey(grey, w, h));
    Ref<IFaceLandmarker> landmarker;
    ASSERT_EQ(create(CLSID_FaceLandmarker, landmarker), S_OK);
    ASSERT_EQ(landmarker->LoadModel(kFaceModel), S_OK);
    std::vector<std::int32_t> points;
    ASSERT_EQ(landmarker->Detect(grey.data(), w, h, w, 68, &points), S_OK);
    // 68 points with an x and a y each make 136 numbers per face.
    ASSERT_EQ(points.size(), 136u) << "one face";

    // dlib itself on the same grey picture.
    dlib::array2d<unsigned char> image(h, w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image[y][x] = grey[std::size_t(y) * w + x];
    dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
    std::vector<dlib::rect_detection> found;
    detector(image, found, kFaceDetectionThreshold);
    std::vector<dlib::rectangle> faces;
    for (const auto& d : found)
        if (d.detection_confidence >= kFaceDetectionThreshold)
            faces.push_back(d.rect);
    // Fatal on purpose, since faces[0] is read below.
    ASSERT_EQ(faces.size(), 1u);
    dlib::shape_predictor predictor;
    dlib::deserialize(kFaceModel) >> predictor;
    const dlib::full_object_detection shape = predictor(image, faces[0]);
    const dlib::rectangle box = faces[0];
    for (int i = 0; i < 68; ++i) {
        // Exact equality is fair because both sides run the same library and model on the same
        // grey bytes. Point i has its x at 2i and its y at 2i + 1.
        EXPECT_EQ(points[i * 2], shape.part(i).x()) << i;
        EXPECT_EQ(points[i * 2 + 1], shape.part(i).y()) << i;
        // Inside the face's box, with the jaw allowed a little below and beside it.
        EXPECT_GE(points[i * 2], box.left() - box.width() / 4) << i;
        EXPECT_LE(points[i * 2], box.right() + box.width() / 4) << i;
        EXPECT_GE(points[i * 2 + 1], box.top() - box.height() / 4) << i;
        EXPECT_LE(points[i * 2 + 1], box.bottom() + box.height() / 4) << i;
    }

    // A flat grey frame: no face.
    std::vector<std::uint8_t> flat(std::size_t(w) * h, 128);
    // Reuses the vector that still holds the face, so the old points must be replaced. Having no
    // face is a success with one block of 136 numbers, all -1; index 68 samples its middle.
    ASSERT_EQ(landmarker->Detect(flat.data(), w, h, w, 68, &points), S_OK);
    ASSERT_EQ(points.size(), 136u);
    EXPECT_EQ(points[68], -1);

    // Bottom-up rows: the same points.
    std::vector<std::int32_t> again;
    std::vector<std::uint8_t> upside(grey.size());
    for (int y = 0; y < h; ++y)
        std::memcpy(&upside[std::size_t(h - 1 - y) * w], &grey[std::size_t(y) * w], w);
    // The picture's top row is now stored last, so the pointer starts there and the stride of -w
    // walks back through memory.
    ASSERT_EQ(landmarker->Detect(&upside[std::size_t(h - 1) * w], w, h, -w, 68, &again), S_OK);
    ASSERT_EQ(again.size(), 136u);
    EXPECT_EQ(again[68], shape.part(34).x());
}

// Covers calls without a model, files that are no model and bad arguments. The lone 7 in points
// shows that a failed Detect leaves the caller's vector alone.
TEST(FaceLandmarker, RefusesWhatIsNoShapePredictor) {
    Ref<IFaceLandmarker> landmarker;
    ASSERT_EQ(create(CLSID_FaceLandmarker, landmarker), S_OK);
    std::vector<std::uint8_t> grey(64, 0);
    std::vector<std::int32_t> points{7};
    EXPECT_EQ(landmarker->Detect(grey.data(), 8, 8, 8, 68, &points), E_FAIL);
    EXPECT_EQ(points, std::vector<std::int32_t>{7});
    const fs::path root = TestRoot();
    qc::test::WriteFileBytes(root / "junk.dat", std::string(5000, 'x'));
    EXPECT_EQ(landmarker->LoadModel((root / "junk.dat").string()), E_FAIL);
    qc::test::WriteFileBytes(root / "empty.dat", "");
    // An empty file is still a regular file within the cap, so it fails in parsing with E_FAIL;
    // the missing one below fails the file check with E_INVALIDARG.
    EXPECT_EQ(landmarker->LoadModel((root / "empty.dat").string()), E_FAIL);
    EXPECT_EQ(landmarker->LoadModel((root / "none.dat").string()), E_INVALIDARG);
    EXPECT_EQ(landmarker->Detect(grey.data(), 8, 8, 8, 5, &points), E_INVALIDARG);
    EXPECT_EQ(landmarker->Detect(grey.data(), 0, 8, 8, 68, &points), E_INVALIDARG);
}

} // namespace
} // namespace media
