#pragma once
// The trace: one text file per run in the logs folder, "<name>_<yyyymmdd-HHMMSS>_<pid>_<n>.trace",
// a new file (n + 1) when the roll size is reached, and at most a given number of ".trace" files
// kept in the folder (oldest deleted first). Files are never renamed, so the files of one run can
// be told from older ones by name. Each line carries time, level 1-5, the writing thread's
// registered name, source file:line, function ("Class::Method") and message.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/Log.h"

namespace qc::logging {

struct TraceOptions {
    std::string folder;                            // the logs folder
    std::string name = "Quillcut";                 // file name prefix
    unsigned files = 5;                            // files kept in the folder (at least 1)
    std::uint64_t rollBytes = 50ull * 1024 * 1024; // size at which a new file starts
};

// Reads the trace configuration text ("/P7.Dir=<folder> P7.On=0 /P7.Sink=FileBin /P7.Pool=32768
// /P7.Files=5 /P7.Roll=50mb"). Dir may contain blanks: its value runs up to the next " /P7." or "
// P7." token. Roll takes a number with "kb", "mb" or "gb" (or none for bytes); tokens this sink has
// no use for are ignored, and so are values that do not parse (the defaults stay). nullopt when the
// text names no folder.
std::optional<TraceOptions> ParseTraceConfiguration(std::string_view text);

class CTrace {
public:
    // Opens the first file of this run (creating the folder when missing); null when the folder
    // cannot be made or the file cannot be created.
    static std::shared_ptr<CTrace> Create(const TraceOptions& options,
                                          std::string* error = nullptr);
    ~CTrace();
    CTrace(const CTrace&) = delete;
    CTrace& operator=(const CTrace&) = delete;

    // function is "Class::Method"; file a source path (shown relative to the source tree).
    void Write(log::Level level, const char* file, int line, std::string_view function,
               std::string_view message);
    // Closes the current file; later writes do nothing.
    void Close();
    // The files this run has written, oldest first.
    std::vector<std::string> GetRunFiles() const;

private:
    CTrace();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace qc::logging
