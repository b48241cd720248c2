/*
 * Turns a list of command-line words into a FennixRequest, or refuses it with a reason. One pass
 * walks the words: each known option takes its values, checks them against a fixed table, pattern
 * or range, and stores them in the request. An encoder is accepted only as a whole line of the
 * preset table, which is then split into name, options and pixel format. After the pass come the
 * check for required words and, last, the checks of the input and output paths on disk.
 */
#include "app/fennix/FennixArguments.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <sstream>

namespace qc::fennix {

namespace {

// One accepted encoder line; its codec and hardware flag are copied into the request when the line
// matches.
struct EncoderLine {
    const char* line; // as the program writes it after "-c:v"
    const char* codec;
    bool hardware;
};

// Every encoder line of the program's preset table.
constexpr EncoderLine kEncoderLines[] = {
    {"libx264 -preset fast -crf 23", "h264", false},
    {"h264_nvenc -preset fast -rc:v vbr -cq 23 -b:v 0 -maxrate 0 -bf 0", "h264", true},
    {"h264_qsv -preset veryfast -global_quality 23", "h264", true},
    {"h264_amf -quality quality -rc:v cqp -qp_i 23 -qp_p 23 -qp_b 23", "h264", true},
    {"libx265 -preset fast -crf 28", "hevc", false},
    {"hevc_nvenc -preset fast -rc:v vbr -cq 28 -b:v 0 -maxrate 0 -bf 0", "hevc", true},
    {"hevc_qsv -preset veryfast -global_quality 28", "hevc", true},
    {"hevc_amf -quality quality -rc:v cqp -qp_i 28 -qp_p 28 -qp_b 28", "hevc", true},
    {"prores_ks -profile:v 5 -pix_fmt yuva444p10le", "prores", false},
    {"prores_ks -profile:v 4 -pix_fmt yuva444p10le", "prores", false},
    {"prores_ks -profile:v 3 -pix_fmt yuv422p10le", "prores", false},
    {"prores_ks -profile:v 2 -pix_fmt yuv422p10le", "prores", false},
    {"prores_ks -profile:v 1 -pix_fmt yuv422p10le", "prores", false},
    {"prores_ks -profile:v 0 -pix_fmt yuv422p10le", "prores", false},
    {"dnxhd -profile:v dnxhr_444 -pix_fmt yuv444p10le", "dnxhd", false},
    {"dnxhd -profile:v dnxhr_hqx -pix_fmt yuv422p10le", "dnxhd", false},
    {"dnxhd -profile:v dnxhr_hq -pix_fmt yuv422p", "dnxhd", false},
    {"dnxhd -profile:v dnxhr_sq -pix_fmt yuv422p", "dnxhd", false},
    {"dnxhd -profile:v dnxhr_lb -pix_fmt yuv422p", "dnxhd", false},
};

constexpr const char* kHwaccels[] = {"nvdec", "qsv", "dxva2", "d3d11va", "cuda", "opencl"};
constexpr const char* kScaleFlags[] = {"neighbor", "bilinear", "bicubic", "spline", "lanczos"};

// Splits at whitespace only and knows no quoting, so a table value can't contain a space.
std::vector<std::string> Words(const char* text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Takes exactly 32 hex digits in either case. The lambda's unsigned char matters because isxdigit
// is undefined for negative values.
bool IsHexFolder(const std::string& name) {
    return name.size() == 32 && std::all_of(name.begin(), name.end(),
                                            [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// The encoder's own options of a line: "-profile:v X" → profile=X, "-rc:v X" → rc=X, other
// "-key value" pairs as they stand; "-pix_fmt" is the pixel format.
void TakeEncoderLine(const EncoderLine& line, FennixRequest& request) {
    const std::vector<std::string> words = Words(line.line);
    request.encoderName = words[0];
    request.codecName = line.codec;
    request.hardwareEncoder = line.hardware;
    // Reads the words after the encoder name in pairs, so every table option must have exactly one
    // value.
    for (std::size_t i = 1; i + 1 < words.size(); i += 2) {
        std::string key = words[i].substr(1);
        const std::size_t colon = key.find(':');
        // Drops the stream specifier: "-rc:v vbr" becomes rc=vbr and "-b:v 0" becomes b=0, while
        // "-bf 0" stays bf=0.
        if (colon != std::string::npos)
            key.erase(colon);
        if (key == "pix_fmt")
            request.pixelFormat = words[i + 1];
        else
            request.encoderOptions.emplace_back(key, words[i + 1]);
    }
}

} // namespace

// The reason may be null. It is written only on refusal, so after a success it still holds
// whatever the caller had in it.
std::optional<FennixRequest> ParseFennixArguments(const std::vector<std::string>& arguments,
                                                  std::string* reason) {
    FennixRequest request;
    const auto refuse = [&](const std::string& why) -> std::optional<FennixRequest> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    // Each branch below also tests that its option hasn't been seen, so a repeated option falls
    // through to the final else and is refused.
    bool haveInput = false, haveEncoder = false, haveFormat = false, haveOutput = false,
         haveAudio = false, overwrite = false, proxy = false;
    std::size_t i = 0;
    // Steps i onto the value and returns it, or returns null at the end of the list and leaves i
    // alone. The value may itself look like an option; the caller has to check it.
    const auto next = [&]() -> const std::string* {
        return i + 1 < arguments.size() ? &arguments[++i] : nullptr;
    };
    for (; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // Port 0 can serve as "not seen yet" because 0 is refused as a value below.
        if (word == "-progress" && request.progressPort == 0) {
            // The whole word must match, so nothing may follow the port. Five digits at most keep
            // stoi from overflowing; 99999 gets through here and fails the range check.
            static const std::regex url(R"(tcp://(127\.0\.0\.1|localhost):(\d{1,5}))");
            std::smatch match;
            const std::string* value = next();
            if (!value || !std::regex_match(*value, match, url))
                return refuse("bad progress address");
            const int port = std::stoi(match[2].str());
            if (port <= 0 || port > 65535)
                return refuse("bad progress port");
            request.progressPort = static_cast<unsigned short>(port);
        } else if (word == "-hwaccel" && request.hwaccel.empty()) {
            const std::string* value = next();
            if (!value || std::find(std::begin(kHwaccels), std::end(kHwaccels), *value) ==
                              std::end(kHwaccels))
                return refuse("unknown decoder");
            request.hwaccel = *value;
        } else if (word == "-noautorotate" && !haveInput && !request.noAutoRotate) {
            request.noAutoRotate = true;
        } else if (word == "-i" && !haveInput) {
            const std::string* value = next();
            if (!value)
                return refuse("no input");
            request.input = *value;
            haveInput = true;
        } else if (word == "-c:v" && !haveEncoder) {
            // The longest table line that the following words spell.
            const EncoderLine* found = nullptr;
            std::size_t length = 0;
            for (const EncoderLine& line : kEncoderLines) {
                const std::vector<std::string> words = Words(line.line);
                // The words would fill positions i + 1 to i + size, so this bound must hold before
                // std::equal reads them. With "-c:v" at 4, the five words of the libx264 line need
                // at least 10 arguments. No line in the table begins another, so the length test
                // matters only if such a line is added.
                if (i + words.size() < arguments.size() &&
                    std::equal(words.begin(), words.end(), arguments.begin() + long(i) + 1) &&
                    words.size() > length) {
                    found = &line;
                    length = words.size();
                }
            }
            if (!found)
                return refuse("unknown encoder line");
            TakeEncoderLine(*found, request);
            // Leaves i on the last word of the line; the loop's own increment then moves past it.
            i += length;
            haveEncoder = true;
        } else if (word == "-vf" && request.scaleWidth == 0) {
            // Spaces are allowed around "=" and ":", but the flags are required and nothing may
            // follow them, so a second filter after a comma doesn't match.
            static const std::regex scale(
                R"(scale\s*=\s*(\d{1,5})\s*:\s*(\d{1,5})\s*:\s*flags\s*=\s*([a-z]+))");
            std::smatch match;
            const std::string* value = next();
            if (!value || !std::regex_match(*value, match, scale))
                return refuse("bad scale");
            request.scaleWidth = std::stoi(match[1].str());
            request.scaleHeight = std::stoi(match[2].str());
            request.scaleFlags = match[3].str();
            // Sizes run from 1 to 16384. As the width can't be 0 once accepted, a width of 0 means
            // that no "-vf" was seen.
            if (request.scaleWidth <= 0 || request.scaleHeight <= 0 || request.scaleWidth > 16384 ||
                request.scaleHeight > 16384 ||
                std::find(std::begin(kScaleFlags), std::end(kScaleFlags), request.scaleFlags) ==
                    std::end(kScaleFlags))
                return refuse("bad scale");
        } else if (word == "-g" && request.gopSize == 0) {
            const std::string* value = next();
            if (!value || *value != "1")
                return refuse("bad group of pictures");
            request.gopSize = 1;
        } else if (word == "-c:a" && !haveAudio) {
            const std::string* value = next();
            if (!value || (*value != "aac" && *value != "copy"))
                return refuse("bad audio");
            // "-c:a" is optional: without it audioAac stays false, the same as "copy".
            request.audioAac = *value == "aac";
            haveAudio = true;
        } else if (word == "-f" && !haveFormat) {
            const std::string* value = next();
            if (!value || *value != "mov")
                return refuse("bad format");
            haveFormat = true;
            // The tag is accepted only right behind "-f mov"; anywhere else "-tag:v" is an
            // unexpected argument.
            if (i + 2 < arguments.size() && arguments[i + 1] == "-tag:v") {
                if (arguments[i + 2] != "hvc1")
                    return refuse("bad tag");
                request.hvc1 = true;
                i += 2;
            }
        } else if (word == "-y" && !overwrite) {
            overwrite = true;
        } else if (word == "-proxy" && !proxy) {
            proxy = true;
        } else if (!word.empty() && word[0] != '-' && !haveOutput && haveInput) {
            request.output = word;
            haveOutput = true;
        } else {
            return refuse("unexpected argument");
        }
    }
    // Only these five are required. "-y", "-g", "-c:a", "-vf", "-progress", "-hwaccel" and
    // "-noautorotate" may be absent and leave the request's defaults.
    if (!haveInput || !haveEncoder || !haveFormat || !haveOutput || !proxy)
        return refuse("missing argument");
    namespace fs = std::filesystem;
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file passes too.
    if (!fs::path(request.input).is_absolute() || stat(request.input.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return refuse("the input is not an absolute path of a regular file");
    const fs::path output(request.output);
    const fs::path folder = output.parent_path();
    // The folder must already exist, and its own name must be the hex one. The path isn't
    // normalised: in "<hex>/../x.tmp" the parent's name is "..", which is refused.
    if (!output.is_absolute() || output.extension() != ".tmp" || output.filename() == ".tmp" ||
        !IsHexFolder(folder.filename().string()) || !fs::is_directory(folder))
        return refuse("the output is not a .tmp file in a proxy folder");
    return request;
}

} // namespace qc::fennix
