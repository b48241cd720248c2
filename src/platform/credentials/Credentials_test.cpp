/*
 * Checks that text sealed for one user folder and one purpose opens again only with that same
 * pair, and that a failed opening yields no text and keeps the secret out of the log. A folder
 * plays the part of a user: sealing makes a key file in it, so two folders give two keys. Further
 * tests cover unsealed and empty text, a key file with loose permissions, and the choice of
 * configuration folder.
 */
#include "platform/credentials/Credentials.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"

namespace qc::credentials {
namespace {

// QCKEY is the marker that the first test looks for in the sealed text and in the log, where it
// must not appear.
constexpr const char* kSecret = "QCKEY-1234-SECRET";

std::string Folder(const char* name) {
    return (qc::test::TestRoot() / name).string();
}

TEST(Credentials, SealedTextOpensOnlyForItsUserAndPurpose) {
    const std::string mine = Folder("mine/Quillcut");
    const auto sealed = SealText(kSecret, "GPXAPIKey", mine);
    ASSERT_TRUE(sealed);
    EXPECT_TRUE(IsSealedText(*sealed));
    EXPECT_EQ(sealed->find("QCKEY"), std::string::npos);
    // A fresh nonce each time.
    EXPECT_NE(*sealed, *SealText(kSecret, "GPXAPIKey", mine));
    // The key file was made private to the user, with its folder.
    struct stat st {};
    ASSERT_EQ(::stat((mine + "/" + kUserKeyFileName).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);

    const OpenedText opened = OpenText(*sealed, "GPXAPIKey", mine);
    EXPECT_EQ(opened.result, OpenResult::Opened);
    EXPECT_EQ(opened.text, kSecret);

    qc::test::LogCapture log;
    // Another user's key, another purpose, a damaged text: no text, a warning without the key.
    const std::string other = Folder("other/Quillcut");
    ASSERT_TRUE(SealText("x", "warm", other)); // makes the other key
    // Each row departs from the successful call above in one respect: the folder, the purpose or
    // the text. A bare prefix must count as a sealed text that fails, not as plain text.
    for (const auto& [text, purpose, folder] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {*sealed, "GPXAPIKey", other},
             {*sealed, "APIKeys", mine},
             {sealed->substr(0, sealed->size() - 4) + "AAAA", "GPXAPIKey", mine},
             {std::string(kSealedTextPrefix) + "not base64 !!", "GPXAPIKey", mine},
             {std::string(kSealedTextPrefix), "GPXAPIKey", mine}}) {
        const OpenedText failed = OpenText(text, purpose, folder);
        EXPECT_EQ(failed.result, OpenResult::Failed) << purpose;
        EXPECT_TRUE(failed.text.empty());
    }
    EXPECT_TRUE(log.Has("GPXAPIKey"));
    EXPECT_FALSE(log.Has("QCKEY"));
}

TEST(Credentials, PlainAndEmptyTextsStandAsTheyAre) {
    // The literal is split because a, b and c are hex digits: in one piece they would be read as
    // part of the \x0C escape.
    const OpenedText plain = OpenText("3\x0C"
                                      "abc\x1B",
                                      "APIKeys", Folder("k"));
    EXPECT_EQ(plain.result, OpenResult::Plain);
    EXPECT_EQ(plain.text, "3\x0C"
                          "abc\x1B");
    EXPECT_EQ(*SealText("", "GPXAPIKey", Folder("k")), "");
    EXPECT_EQ(OpenText("", "GPXAPIKey", Folder("k")).result, OpenResult::Plain);
}

TEST(Credentials, AKeyFileOthersCanReadIsRefused) {
    const std::string folder = Folder("loose");
    // Sealing first creates the key file, so the refusals below come from its changed mode and not
    // from a missing file.
    ASSERT_TRUE(SealText(kSecret, "p", folder));
    ::chmod((folder + "/" + kUserKeyFileName).c_str(), 0644);
    qc::test::LogCapture log;
    EXPECT_FALSE(UserKey(folder));
    EXPECT_FALSE(SealText(kSecret, "p", folder));
    EXPECT_TRUE(log.Has("not private"));
}

TEST(Credentials, TheConfigurationFolderFollowsXdgConfigHome) {
    ::setenv("XDG_CONFIG_HOME", Folder("cfg").c_str(), 1);
    EXPECT_EQ(UserConfigFolder(), Folder("cfg") + "/Tolvane/Quillcut");
    ::setenv("XDG_CONFIG_HOME", "relative/path", 1);
    EXPECT_EQ(UserConfigFolder(),
              (qc::test::TestRoot() / ".config").string() + "/Tolvane/Quillcut");
}

} // namespace
} // namespace qc::credentials
