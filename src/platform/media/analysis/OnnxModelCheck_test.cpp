// The check of ONNX tensors before OpenCV's importer reads them, and the size cap of a model pair.
#include "platform/media/analysis/OnnxModelCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "platform/media/analysis/SegmentationModel.h"
#include "platform/media/classes/Create.h"

namespace media {
namespace {

std::string Varint(std::uint64_t v) {
    std::string out;
    do {
        out += char((v & 0x7F) | (v > 0x7F ? 0x80 : 0));
        v >>= 7;
    } while (v);
    return out;
}
std::string VarintField(std::uint32_t field, std::uint64_t v) {
    return Varint(field << 3) + Varint(v);
}
std::string BytesField(std::uint32_t field, const std::string& bytes) {
    return Varint(field << 3 | 2) + Varint(bytes.size()) + bytes;
}

// A TensorProto of the dimensions and type with the given data fields.
std::string Tensor(const std::vector<std::uint64_t>& dims, int type, const std::string& data) {
    std::string t;
    for (std::uint64_t d : dims)
        t += VarintField(1, d);
    return t + VarintField(2, std::uint64_t(type)) + BytesField(8, "w") + data;
}
std::string Model(const std::string& graph) {
    return VarintField(1, 8) + BytesField(7, graph);
}
std::string Initialiser(const std::string& tensor) {
    return BytesField(5, tensor);
}
// A Constant node whose "value" attribute holds the tensor.
std::string Constant(const std::string& tensor) {
    const std::string attribute = BytesField(1, "value") + BytesField(5, tensor);
    return BytesField(1, BytesField(4, "Constant") + BytesField(5, attribute));
}

TEST(OnnxModelCheck, AcceptsTensorsThatHoldWhatTheyDeclare) {
    const std::string floats6 = BytesField(4, std::string(24, '\0')); // packed float_data
    const std::string model = Model(
        Initialiser(Tensor({2, 3}, 1, BytesField(9, std::string(24, '\1')))) +
        Initialiser(Tensor({6}, 1, floats6)) +
        Initialiser(Tensor({3}, 7, VarintField(7, 1) + VarintField(7, 2) + VarintField(7, 3))) +
        Initialiser(Tensor({0, 5}, 1, "")) +
        Constant(Tensor({2}, 11, BytesField(9, std::string(16, '\0')))));
    std::uint64_t declared = 0;
    const OnnxModelCheck check = CheckOnnxModel(model, declared);
    EXPECT_TRUE(check.ok) << check.reason;
    EXPECT_EQ(declared, 24u + 24 + 24 + 0 + 16);
}

// Each model made the importer read past a tensor's data or allocate what its dimensions claim.
TEST(OnnxModelCheck, RefusesTensorsThatClaimMoreThanTheyHold) {
    struct Case {
        const char* name;
        std::string model;
        const char* reason;
    };
    const std::string four = BytesField(9, std::string(4, '\0'));
    const Case cases[] = {
        {"2^40 elements over 4 bytes", Model(Initialiser(Tensor({1u << 20, 1u << 20}, 1, four))),
         "past 1536 MiB"},
        {"four elements over one", Model(Initialiser(Tensor({2, 2}, 1, four))),
         "declares 4 elements but holds 4 bytes"},
        {"packed values short of the dimensions",
         Model(Initialiser(Tensor({6}, 1, BytesField(4, std::string(20, '\0'))))),
         "declares 6 elements but holds 5 values"},
        {"no data at all", Model(Initialiser(Tensor({8}, 6, ""))), "holds 0 values"},
        {"a Constant node's tensor", Model(Constant(Tensor({1000}, 1, four))),
         "declares 1000 elements"},
        {"data in an outside file",
         Model(Initialiser(
             Tensor({1}, 1,
                    BytesField(13, BytesField(1, "location") + BytesField(2, "/etc/passwd")) +
                        VarintField(14, 1)))),
         "outside file"},
        {"a dimension that overflows",
         Model(Initialiser(Tensor({1ull << 40, 1ull << 40}, 1, four))),
         "more elements than any model"},
        {"a negative dimension", Model(Initialiser(Tensor({std::uint64_t(-3)}, 1, four))),
         "not well formed"},
        {"a cut tensor", Model(BytesField(5, "\x0a\xff")), "not well formed"},
    };
    for (const Case& c : cases) {
        std::uint64_t declared = 0;
        const OnnxModelCheck check = CheckOnnxModel(c.model, declared);
        EXPECT_FALSE(check.ok) << c.name;
        EXPECT_NE(check.reason.find(c.reason), std::string::npos) << c.name << ": " << check.reason;
    }
    // The two halves of a pair count together.
    std::uint64_t declared = kMaxOnnxTensorBytes - 8;
    EXPECT_FALSE(
        CheckOnnxModel(Model(Initialiser(Tensor({4}, 1, BytesField(9, std::string(16, '\0'))))),
                       declared)
            .ok);
}

// Halves at the former 4 GiB cap each were read whole; the pair is refused by its size before a
// byte is read (sparse files, no disk used).
TEST(OnnxModelCheck, SegmentationModelRefusesAnOversizedPairUnread) {
    Ref<ISegmentationModel> model;
    ASSERT_EQ(create(CLSID_SegmentationModel, model), S_OK);
    const std::string base = (qc::test::TestRoot() / "big.sg").string();
    for (const char* half : {"1", "2"}) {
        qc::test::WriteFileBytes(base + half, "");
        std::filesystem::resize_file(base + half, std::uintmax_t(4) << 30);
    }
    EXPECT_EQ(model->LoadModel(base, 0), 3);
    std::filesystem::resize_file(base + "1", kMaxModelPairBytes / 2 + 1);
    std::filesystem::resize_file(base + "2", kMaxModelPairBytes / 2);
    EXPECT_EQ(model->LoadModel(base, 0), 3) << "together one byte past the cap";
}

} // namespace
} // namespace media
