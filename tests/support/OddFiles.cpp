#include "OddFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "TestEnvironment.h"

namespace qc::test {

std::vector<SpecialFile> MakeOddFiles(std::uint64_t pastCapBytes, const std::string& extension) {
    const std::filesystem::path folder = TestRoot() / "special";
    std::filesystem::create_directories(folder);
    std::vector<SpecialFile> files;
    const std::string dir = (folder / ("folder" + extension)).string();
    std::filesystem::create_directories(dir);
    files.push_back({"folder", dir});
    const std::string fifo = (folder / ("fifo" + extension)).string();
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    files.push_back({"fifo", fifo});
    files.push_back({"dev-zero", "/dev/zero"});
    const std::string big = (folder / ("past-cap" + extension)).string();
    WriteFileBytes(big, "");
    EXPECT_EQ(::truncate(big.c_str(), static_cast<off_t>(pastCapBytes)), 0);
    files.push_back({"past-cap", big});
    return files;
}

} // namespace qc::test
