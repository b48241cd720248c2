#include "effects/base/TemplateCatalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <pugixml.hpp>

#include "TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

std::string Folder(const std::string& name) {
    const fs::path p = qc::test::TestRoot() / name;
    fs::create_directories(p);
    return p.string() + "/";
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

// Titles with quotes, ampersands and angle brackets survive the catalogue; the old catalogue is
// kept as ".old"; names that are not plain names are refused when read.
TEST(TemplateCatalogue, CatalogueIsWrittenEscapedAndReadBack) {
    const std::string folder = Folder("catalogue");
    Write(folder + "a.vproj", "one");
    Write(folder + "b.vproj", "two");
    std::vector<qc::effects::TemplateRecord> records = {
        {"BB", folder + "b.vproj", "Zeta \"quoted\" & <tag>"},
        {"AA", folder + "a.vproj", "Alpha"},
        {"aa", folder + "c.vproj", "repeats A's digest"},
        {"CC", "/elsewhere/d.vproj", "another folder"}};
    ASSERT_TRUE(qc::effects::SaveTemplateCatalogue(records, folder + "templates.xml"));
    ASSERT_EQ(records.size(), 3u); // the repeated digest went
    EXPECT_EQ(records[0].title, "Alpha");
    EXPECT_EQ(records[2].title, "another folder");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((folder + "templates.xml").c_str()));
    EXPECT_EQ(std::distance(doc.child("List").begin(), doc.child("List").end()), 2);
    ASSERT_TRUE(qc::effects::SaveTemplateCatalogue(records, folder + "templates.xml"));
    EXPECT_TRUE(fs::exists(folder + "templates.xml.old"));
    EXPECT_FALSE(fs::exists(folder + "templates.xml.new"));

    std::vector<qc::effects::TemplateRecord> read;
    qc::effects::ReadTemplateFolder(folder, read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].title, "Alpha");
    EXPECT_EQ(read[1].title, "Zeta \"quoted\" & <tag>");
    EXPECT_EQ(read[1].path, folder + "b.vproj");

    // Entries naming paths, and ones whose file is missing, are not taken.
    Write(folder + "templates.xml",
          "<?xml version=\"1.0\"?><List><description MD5=\"11\" fname=\"../a.vproj\" desc=\"up\"/>"
          "<description MD5=\"22\" fname=\"/etc/passwd\" desc=\"abs\"/>"
          "<description MD5=\"33\" fname=\"missing.vproj\" desc=\"gone\"/>"
          "<description MD5=\"\" fname=\"a.vproj\" desc=\"no digest\"/></List>");
    read.clear();
    qc::effects::ReadTemplateFolder(folder, read);
    // The two files of the folder come back from the folder scan, with their own names.
    ASSERT_EQ(read.size(), 2u);
    for (const auto& r : read) {
        EXPECT_EQ(fs::path(r.path).parent_path(), fs::path(folder).parent_path());
        EXPECT_EQ(r.md5.size(), 32u);
    }
    EXPECT_FALSE(qc::effects::IsPlainFileName(".."));
    EXPECT_FALSE(qc::effects::IsPlainFileName("a\\b"));
    EXPECT_TRUE(qc::effects::IsPlainFileName("snow.vproj"));
}
