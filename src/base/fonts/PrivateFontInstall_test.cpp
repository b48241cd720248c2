/*
 * Copies an installed DejaVu font into the test folder and checks InstallPrivateFont on it, on a
 * missing file and on a folder.
 */
#include "base/fonts/PrivateFontInstall.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace qc::fonts {
namespace {

TEST(PrivateFontInstall, InstallsOnceByPathAndRefusesMissingFiles) {
    const std::filesystem::path system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(system))
        GTEST_SKIP() << "no DejaVu Sans to install";
    const std::filesystem::path folder = test::TestRoot() / "Cache" / "Fonts";
    std::filesystem::create_directories(folder);
    const std::string font = (folder / "12345.font").string();
    std::filesystem::copy_file(system, font);

    EXPECT_TRUE(InstallPrivateFont(font));
    // Remembered by path without regard to case, even once the file is gone.
    std::filesystem::remove(font);
    std::string upper = (test::TestRoot() / "CACHE" / "FONTS" / "12345.FONT").string();
    // Succeeds without a file because the remembered paths are consulted before the disk.
    EXPECT_TRUE(InstallPrivateFont(upper));
    EXPECT_FALSE(InstallPrivateFont((folder / "missing.font").string()));
    // A folder exists but is not a regular file, so it is refused before fontconfig sees it.
    EXPECT_FALSE(InstallPrivateFont(folder.string()));
}

} // namespace
} // namespace qc::fonts
