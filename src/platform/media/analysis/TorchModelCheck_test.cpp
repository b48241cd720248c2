// The walk over Torch7 model files before OpenCV's importer reads them: a small network passes and
// loads; hostile streams are refused with their reason, and the style component stays usable.
#include "platform/media/analysis/TorchModelCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestEnvironment.h"
#include "platform/media/analysis/StyleTransfer.h"
#include "platform/media/classes/Create.h"

namespace media {
namespace {

// Writes the object stream as torch.save does.
struct TorchWriter {
    std::string out;
    // The last index handed out. Table and Torch increment it first, so numbering starts at 1, and
    // every object they write gets a fresh index rather than a reference to an earlier one.
    int index = 0;

    TorchWriter& Int(std::int32_t v) {
        out.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    TorchWriter& Long(std::int64_t v) {
        out.append(reinterpret_cast<const char*>(&v), 8);
        return *this;
    }
    // Length and bytes without a tag, the form that versions and class names take; String puts the
    // tag in front for a string that is an object of its own.
    TorchWriter& Raw(const std::string& s) {
        Int(std::int32_t(s.size()));
        out += s;
        return *this;
    }
    TorchWriter& Number(double v) {
        Int(1);
        out.append(reinterpret_cast<const char*>(&v), 8);
        return *this;
    }
    TorchWriter& String(const std::string& s) { return Int(2).Raw(s); }
    // Writes only the header. The caller has to append a key object and a value object for each
    // pair, or the stream is cut short.
    TorchWriter& Table(std::int32_t pairs) { return Int(3).Int(++index).Int(pairs); }
    // Ends after the class name; the body that the class calls for must follow.
    TorchWriter& Torch(const std::string& className) {
        return Int(4).Int(++index).Raw("V 1").Raw(className);
    }
    // A float tensor of the given sizes, contiguous, over a storage of its own.
    TorchWriter& FloatTensor(std::initializer_list<std::int64_t> sizes,
                             std::int64_t storageElements = -1) {
        Torch("torch.FloatTensor").Int(std::int32_t(sizes.size()));
        std::int64_t count = 1;
        for (std::int64_t n : sizes)
            Long(n), count *= n;
        // Dividing the element count by each size in turn gives row-major strides: {3, 3, 1, 1}
        // has 9 elements and strides 3, 1, 1, 1. The sizes must not be 0, since each one is a
        // divisor.
        std::int64_t stride = count;
        for (std::int64_t n : sizes)
            Long(stride /= n);
        // The tensor's offset counts from 1, so this is the start of the storage.
        Long(1);
        // A caller may pass a smaller number to get a tensor that reaches past its storage.
        if (storageElements < 0)
            storageElements = count;
        Torch("torch.FloatStorage").Long(storageElements);
        out.append(std::size_t(storageElements) * 4, '\0');
        return *this;
    }
};

// nn.Sequential { nn.SpatialConvolution 3 -> 3, 1 x 1 }: what the component can load and run.
std::string SmallNetwork() {
    TorchWriter w;
    w.Torch("nn.Sequential").Table(2);
    w.String("modules").Table(1);
    // The ten entries are the two plane counts, four kernel and step sizes, two paddings, the
    // weight and the bias. The number has to be changed along with the fields below, because the
    // walk takes exactly that many pairs.
    w.Number(1).Torch("nn.SpatialConvolution").Table(10);
    for (const char* key : {"nInputPlane", "nOutputPlane"})
        w.String(key).Number(3);
    for (const char* key : {"kW", "kH", "dW", "dH"})
        w.String(key).Number(1);
    for (const char* key : {"padW", "padH"})
        w.String(key).Number(0);
    w.String("weight").FloatTensor({3, 3, 1, 1});
    w.String("bias").FloatTensor({3});
    // By now the convolution's table is complete, so this is the second entry of the outer table:
    // a boolean with the value false.
    w.String("train").Int(5).Int(0);
    return w.out;
}

TEST(TorchModelCheck, AcceptsANetworkThatTheComponentLoads) {
    const std::string net = SmallNetwork();
    const TorchModelCheck check = CheckTorchModelBytes(net);
    EXPECT_TRUE(check.ok) << check.reason;
    // The component loads by path, so the bytes that were just checked in memory are also written
    // to disk.
    const std::string path = (qc::test::TestRoot() / "small.t7").string();
    qc::test::WriteFileBytes(path, net);
    Ref<IStyleTransfer> styler;
    ASSERT_EQ(create(CLSID_StyleTransfer, styler), S_OK);
    ASSERT_EQ(styler->LoadModel(path, 2), 0);
    // Two rows of two BGRA pixels, hence the pitch of 8 bytes passed below for both buffers.
    std::uint8_t px[16] = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 1, 2, 3, 255};
    std::uint8_t out[16] = {};
    EXPECT_EQ(styler->Stylize(2, 2, 8, px, 8, out, 0), S_OK);
    EXPECT_EQ(out[3], 255) << "alpha is the source's";
}

// Each stream made the importer overflow its stack, allocate what the stream declared or read
// outside a storage; the walk refuses it first.
TEST(TorchModelCheck, RefusesHostileStreams) {
    struct Case {
        const char* name;
        std::string bytes;
        // A fragment looked for inside the reported reason, not the whole text. Some fragments
        // contain a limit, such as 128, and must follow it when it changes.
        const char* reason;
    };
    const auto deep = [] {
        TorchWriter w;
        // Each round opens a table with one pair whose key is the number 1 and whose value is the
        // next round's table; the final nil closes the innermost one. The walk gives up at depth
        // 129, long before the end.
        for (int i = 0; i < 100000; ++i)
            w.Table(1).Number(1);
        w.Int(0);
        return w.out;
    };
    const auto claim = [](auto&& body) {
        TorchWriter w;
        body(w);
        return w.out;
    };
    // Also the base of two damaged streams: one with four bytes appended, and one with three bytes
    // cut off, which leaves a single byte of the last boolean's four.
    const std::string net = SmallNetwork();
    const Case cases[] = {
        {"nested 100,000 deep", deep(), "nested deeper than 128"},
        {"storage of 2^40 elements",
         claim([](TorchWriter& w) { w.Torch("torch.FloatStorage").Long(std::int64_t(1) << 40); }),
         "storage declares 1099511627776 elements"},
        {"string of 2^31 - 1 bytes", claim([](TorchWriter& w) { w.Int(2).Int(0x7FFFFFFF); }),
         "string declares 2147483647 bytes"},
        {"negative string", claim([](TorchWriter& w) { w.Int(2).Int(-8); }), "string declares -8"},
        {"table of 2^31 - 1 pairs", claim([](TorchWriter& w) { w.Int(3).Int(1).Int(0x7FFFFFFF); }),
         "table declares 2147483647 entries"},
        {"tensor past its storage", claim([](TorchWriter& w) {
             // The last of the 16 elements has the zero-based position 15, one too far for 15
             // elements.
             w.FloatTensor({4, 4}, 15);
         }),
         "past the end of its storage"},
        {"tensor of a million dimensions",
         claim([](TorchWriter& w) { w.Torch("torch.FloatTensor").Int(1000000); }),
         "tensor of 1000000 dimensions"},
        {"tensor over a storage of another type", claim([](TorchWriter& w) {
             // One dimension of size 1 with stride 1 and offset 1: the tensor itself is valid, so
             // only the class of the storage that follows can be refused.
             w.Torch("torch.FloatTensor").Int(1).Long(1).Long(1).Long(1);
             w.Torch("torch.DoubleStorage").Long(1).Long(0);
         }),
         "storage is a \"torch.DoubleStorage\""},
        {"object inside itself", claim([](TorchWriter& w) {
             w.Torch("nn.ReLU").Int(3).Int(1).Int(0); // the module's table reuses its index
         }),
         "object 1 refers to itself"},
        {"Lua function", claim([](TorchWriter& w) { w.Int(6).Int(1).Raw("\x1bLua"); }),
         "Lua function"},
        {"unknown class", claim([](TorchWriter& w) { w.Torch("os.execute").Table(0); }),
         "\"os.execute\" is not one a model holds"},
        {"unknown element type", claim([](TorchWriter& w) { w.Torch("torch.HalfStorage"); }),
         "element type"},
        {"unknown tag", claim([](TorchWriter& w) { w.Int(99); }), "unknown type 99"},
        {"bytes after the model", net + "junk", "4 bytes follow"},
        {"truncated", net.substr(0, net.size() - 3), "ends inside the model"},
        {"empty", "", "ends inside the model"},
    };
    for (const Case& c : cases) {
        const TorchModelCheck check = CheckTorchModelBytes(c.bytes);
        // Expectations rather than assertions, so that one failing case does not hide the rest;
        // the name tells them apart.
        EXPECT_FALSE(check.ok) << c.name;
        EXPECT_NE(check.reason.find(c.reason), std::string::npos) << c.name << ": " << check.reason;
    }
}

// The two crashes of the importer, through the component: refused, and the component still loads
// a good model afterwards. The file walk reads through its window the way the memory walk does.
TEST(TorchModelCheck, ComponentRefusesModelsThatCrashedTheImporter) {
    Ref<IStyleTransfer> styler;
    ASSERT_EQ(create(CLSID_StyleTransfer, styler), S_OK);
    TorchWriter deep;
    for (int i = 0; i < 100000; ++i)
        deep.Table(1).Number(1);
    deep.Int(0);
    TorchWriter huge;
    huge.Torch("nn.Sequential").Table(1).String("weight");
    // Here the oversized storage sits inside a tensor, so Tensor reads it directly, unlike the
    // bare storage in the table of cases, which goes through TorchObject.
    huge.Torch("torch.FloatTensor").Int(1).Long(1).Long(1).Long(1);
    huge.Torch("torch.FloatStorage").Long(std::int64_t(1) << 40);
    const auto root = qc::test::TestRoot();
    for (const auto& [name, bytes] : {std::pair{"deep.t7", deep.out}, {"huge.t7", huge.out}}) {
        const std::string path = (root / name).string();
        qc::test::WriteFileBytes(path, bytes);
        EXPECT_EQ(styler->LoadModel(path, 2), E_FAIL) << name;
    }
    // Loaded by the same object that has just refused two models.
    const std::string good = (root / "good.t7").string();
    qc::test::WriteFileBytes(good, SmallNetwork());
    EXPECT_EQ(styler->LoadModel(good, 1), 0);
}

} // namespace
} // namespace media
