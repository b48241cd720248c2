#include "cloud/model/ModelBase.h"

#include <gtest/gtest.h>

#include <sstream>

#include "TestEnvironment.h"

namespace org::openapitools::client::model {
namespace {

std::shared_ptr<HttpContent> Part(const std::string& name, const std::string& data,
                                  const std::string& type = "", const std::string& file = "") {
    auto part = ModelBase::toHttpContent(name, data, type);
    part->setFileName(file);
    return part;
}

std::string Bytes(MultipartFormData& form) {
    std::ostringstream out;
    form.writeTo(out);
    return out.str();
}

TEST(CloudMultipart, Boundary) {
    MultipartFormData a, b;
    EXPECT_NE(a.getBoundary(), b.getBoundary());
    for (const std::string& boundary : {a.getBoundary(), b.getBoundary()}) {
        ASSERT_EQ(boundary.size(), 36u);
        for (size_t i : {8u, 13u, 18u, 23u})
            EXPECT_EQ(boundary[i], '-') << boundary;
        EXPECT_EQ(boundary[14], '4') << boundary;
        EXPECT_NE(std::string("89ab").find(boundary[19]), std::string::npos) << boundary;
        EXPECT_EQ(boundary.find_first_not_of("0123456789abcdef-"), std::string::npos);
    }
}

TEST(CloudMultipart, BytesExact) {
    MultipartFormData one;
    one.add(Part("n", "x"));
    const std::string b = one.getBoundary();
    EXPECT_EQ(Bytes(one), "\r\n--" + b +
                              "\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\nx\r\n--" + b +
                              "--\r\n");
    EXPECT_EQ(Bytes(one), Bytes(one)); // writing again gives the same bytes

    MultipartFormData file;
    file.add(Part("f", "data", "text/plain", "a.txt"));
    auto unnamed = Part("", "y");
    file.add(unnamed);
    const std::string fb = file.getBoundary();
    EXPECT_EQ(Bytes(file),
              "\r\n--" + fb +
                  "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n"
                  "Content-Type: text/plain\r\n\r\ndata\r\n--" +
                  fb + "\r\nContent-Disposition: form-data\r\n\r\ny\r\n--" + fb + "--\r\n");

    MultipartFormData empty;
    EXPECT_EQ(Bytes(empty), "\r\n--" + empty.getBoundary() + "--\r\n");

    MultipartFormData twice;
    twice.add(Part("k", "first"));
    twice.add(Part("k", "second"));
    const std::string tb = Bytes(twice);
    EXPECT_LT(tb.find("first"), tb.find("second"));
    std::string text;
    EXPECT_TRUE(ModelBase::fromHttpContent(twice.getContent("k"), text));
    EXPECT_EQ(text, "second");
    EXPECT_FALSE(twice.hasContent("missing"));
    EXPECT_EQ(twice.getContent("missing"), nullptr);

    // A copied part shares its source's stream and keeps its type and file name.
    auto copy = ModelBase::toHttpContent("copy", file.getContent("f"));
    EXPECT_EQ(copy->getData(), file.getContent("f")->getData());
    EXPECT_EQ(copy->getFileName(), "a.txt");
    EXPECT_EQ(ModelBase::toHttpContent("none", std::shared_ptr<HttpContent>())->getName(), "");

    std::ostringstream json;
    JsonBody(web::json::value::null()).writeTo(json);
    EXPECT_EQ(json.str(), "null");
}

TEST(CloudMultipart, PythonEmailParserRecoversEveryPart) {
    const std::string binary("line\r\n--not a boundary\r\n\0end", 29);
    MultipartFormData form;
    form.add(Part("text", "plain text"));
    form.add(Part("blob", binary, "application/octet-stream", "blob.bin"));
    form.add(Part("empty", ""));
    const auto body = qc::test::TestRoot() / "form.bin";
    qc::test::WriteFileBytes(body, Bytes(form));
    // The independent parser reads the body under its Content-Type and prints each part's name,
    // file name and data in hexadecimal.
    const std::string script = R"(
import sys, email
from email import policy
data = open(sys.argv[1], 'rb').read()
head = b'Content-Type: multipart/form-data; boundary=' + sys.argv[2].encode() + b'\r\n\r\n'
msg = email.message_from_bytes(head + data, policy=policy.HTTP)
for part in msg.iter_parts():
    print(part.get_param('name', header='content-disposition'),
          part.get_filename(), part.get_payload(decode=True).hex())
)";
    const auto result =
        qc::test::RunCommand({"python3", "-c", script, body.string(), form.getBoundary()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    auto hex = [](const std::string& s) {
        static const char* digits = "0123456789abcdef";
        std::string out;
        for (unsigned char c : s) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    };
    EXPECT_EQ(result.out, "text None " + hex("plain text") + "\nblob blob.bin " + hex(binary) +
                              "\nempty None \n");
}

TEST(CloudModelBase, ValueConversions) {
    struct Case {
        std::string text;
        int64_t integer;
        bool boolean;
    };
    // A boolean takes the stream's rule: a number other than 0 and 1 gives true.
    for (const Case& c : {Case{"42", 42, true}, Case{"-7", -7, true}, Case{"1", 1, true},
                          Case{"0", 0, false}, Case{"none", 0, false}}) {
        int64_t i = 99;
        bool b = true;
        EXPECT_TRUE(ModelBase::fromString(c.text, i));
        EXPECT_TRUE(ModelBase::fromString(c.text, b));
        EXPECT_EQ(i, c.integer) << c.text;
        EXPECT_EQ(b, c.boolean) << c.text;
    }
    std::string text;
    EXPECT_EQ(ModelBase::toHttpContent("b", true)->getName(), "b");
    EXPECT_TRUE(ModelBase::fromHttpContent(ModelBase::toHttpContent("b", true), text));
    EXPECT_EQ(text, "1");
    EXPECT_TRUE(ModelBase::fromHttpContent(ModelBase::toHttpContent("i", int64_t(-12)), text));
    EXPECT_EQ(text, "-12");
    EXPECT_FALSE(ModelBase::fromHttpContent(nullptr, text));
    EXPECT_EQ(ModelBase::normalisePrefix("p"), "p.");
    EXPECT_EQ(ModelBase::normalisePrefix("p."), "p.");
    EXPECT_EQ(ModelBase::normalisePrefix(""), "");
    // A year past 9999 cannot be written.
    EXPECT_THROW(
        (void)ModelBase::toJson(utility::datetime() + utility::datetime::from_days(3300000)),
        std::exception);
}

} // namespace
} // namespace org::openapitools::client::model
