#include "model/params/ParamFrame.h"

#include "LogCapture.h"
#include "model/params/ParamStoreTestSupport.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterText.h"

namespace {

using qc::paramtest::kOwnerSection;
using qc::test::LogCapture;

// An owner saves its parameters into numbered sub-storages and finds them again by key.
TEST(ParamFrame, OwnerNamesEachParametersSubStorage) {
    LogCapture log;
    const std::string path = (qc::test::TestRoot() / "o.stg").string();
    CParameterComplexLong size(nullptr, {3, 9}, "Size");
    CParameterText title(nullptr, "Hello", "Title");
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CPropertiesWriter owner = root.CreateProperties(kOwnerSection);
        EXPECT_TRUE(SaveParameterFrame(root, owner, size, 0));
        EXPECT_TRUE(SaveParameterFrame(root, owner, title, 1));
        // The same position twice cannot be saved: false.
        EXPECT_FALSE(SaveParameterFrame(root, owner, title, 1));
        owner.CloseProperties();
        EXPECT_TRUE(root.Commit());
    }
    // Only the storage's line on the failed create: the parameter itself did not fail.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries().back().message.find("Parameter saving fail"), std::string::npos);

    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    CPropertiesReader owner = root.OpenProperties(kOwnerSection);
    std::string name;
    EXPECT_TRUE(owner.ReadString("PropName_Title", &name));
    EXPECT_EQ(name, "Param1");
    CParameterComplexLong size2(nullptr, 0, "Size");
    CParameterText title2(nullptr, "", "Title");
    EXPECT_TRUE(LoadParameterFrame(root, owner, size2));
    EXPECT_TRUE(LoadParameterFrame(root, owner, title2));
    EXPECT_TRUE(size.IsEqual(size2));
    EXPECT_EQ(title2.GetText(), "Hello");

    CParameterText missing(nullptr, "", "Other");
    EXPECT_FALSE(LoadParameterFrame(root, owner, missing));
    EXPECT_EQ(log.Entries().back().message, "StorageName.IsEmpty() for PropName_Other");
}

} // namespace
