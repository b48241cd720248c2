#include "model/project/ProjectBuild.h"

#include <gtest/gtest.h>

#include "base/streams/MemoryStream.h"

namespace qc::project {
namespace {

TEST(FillMetaTagsDocument, HoldsTheRecordsTagsWithTheThumbnailBytes) {
    xmp::ProjectMetaTags tags;
    tags.title = "  Holiday ";
    tags.author = "Ann";
    tags.isrc = "GB-XYZ-26-00001";
    tags.thumbnailWidth = 2;
    tags.thumbnailHeight = 1;
    tags.thumbnailStream = std::make_shared<MemoryStream>(std::string("\x89PNG", 4));
    // A stream already read to its end still gives all its bytes.
    char sink[8];
    tags.thumbnailStream->Read(sink, sizeof sink, nullptr);

    media::Ref<media::IPropertyBag> document = media::CreatePropertyBag();
    FillMetaTagsDocument(tags, *document);
    EXPECT_EQ(document->GetString("Title", 0, ""), "Holiday");
    EXPECT_EQ(document->GetString("Artist", 0, ""), "Ann");
    EXPECT_EQ(document->GetString("ISRC", 0, ""), "GB-XYZ-26-00001");
    EXPECT_EQ(document->GetInt("ThumbnailWidth", 0, 0), 2);
    media::Value thumbnail;
    ASSERT_EQ(document->Get("Thumbnail", 0, thumbnail), S_OK);
    ASSERT_NE(thumbnail.AsBytes(), nullptr);
    EXPECT_EQ(thumbnail.AsBytes()->size(), 4u);
    EXPECT_FALSE(document->Exists("Date"));
}

} // namespace
} // namespace qc::project
