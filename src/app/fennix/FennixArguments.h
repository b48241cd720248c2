#pragma once
// The proxy helper's command line: exactly the options the program's proxy creation passes, each
// value checked against its table. Anything else is refused.

#include <optional>
#include <string>
#include <vector>

namespace qc::fennix {

struct FennixRequest {
    unsigned short progressPort = 0; // 0: no progress connection
    std::string hwaccel;             // empty: software decoding
    bool noAutoRotate = false;       // "-noautorotate": the frames as stored, not turned
    std::string input;               // absolute path of a regular file
    // The encoder: its FFmpeg name, its own options, the pixel format; hardware lines need a
    // device for the encoder.
    std::string encoderName;
    std::string codecName; // the FFmpeg codec the encoder writes
    std::vector<std::pair<std::string, std::string>> encoderOptions;
    std::string pixelFormat;
    bool hardwareEncoder = false;
    int scaleWidth = 0; // 0: the source size
    int scaleHeight = 0;
    std::string scaleFlags;
    int gopSize = 0;
    bool audioAac = false; // else the sound is kept (as 16-bit PCM)
    bool hvc1 = false;
    std::string output; // "<folder named by 32 hex digits>/<name>.tmp", absolute
};

// The request of the arguments (argv[0] excluded); none, with the reason, for anything outside
// the tables or an input or output that does not pass its checks.
std::optional<FennixRequest> ParseFennixArguments(const std::vector<std::string>& arguments,
                                                  std::string* reason);

// Encodes the request; the exit code (0 success, 1 failure).
int RunFennix(const FennixRequest& request);

} // namespace qc::fennix
