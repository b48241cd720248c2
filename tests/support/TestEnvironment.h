#pragma once
// Every test runs in a fresh temporary home: HOME, the XDG folders, TMPDIR and the fontconfig file
// all point into a folder made for that test, so no test touches the real user's or machine's
// settings, fonts or logs.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qc::test {

// The folder made for the running test (its HOME).
const std::filesystem::path& TestRoot();

// The source tree (for fixtures) and the build tree.
std::filesystem::path SourceDir();
std::filesystem::path BinaryDir();

// Full path of an outside program found on PATH, or empty.
std::string FindTool(const std::string& name);

struct CommandResult {
    int exitCode = -1; // -1 when the program could not be started or was killed by a signal
    std::string out;   // standard output
    std::string err;   // standard error
};

// Runs a program with an argument vector (never through a shell) and collects its output.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input = {});

// Reads a whole file as bytes; empty when missing.
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// How many of this process's open descriptors are on the file (its canonical path).
int DescriptorsOn(const std::filesystem::path& file);

// Makes the fresh environment; the test main calls this before each test.
void ResetTestEnvironment(const std::string& testName);
void RemoveTestEnvironment();

} // namespace qc::test

// Skips the current test when an outside program is not installed (oracle tests).
#define QC_REQUIRE_TOOL(tool)                                                                      \
    do {                                                                                           \
        if (::qc::test::FindTool(tool).empty())                                                    \
            GTEST_SKIP() << "outside tool not installed: " << (tool);                              \
    } while (0)
