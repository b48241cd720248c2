/*
 * Builds and checks the paths of export outputs. ChooseOutputFileName joins the steps: it splits
 * the planned path, appends the cleaned marker name, tests the folder with a probe file, then
 * looks for a name that is neither used in this run nor present on disk. Questions go to the
 * callbacks of the request, and an unset callback counts as a refusal. The list of used names
 * belongs to the caller and carries the numbering from one call to the next, so it has to stay the
 * same list during a run.
 */
#include "media/export/OutputNames.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "base/fsutil/Paths.h"

namespace qc::exporting {

namespace {

constexpr std::size_t kMarkerNameLimit = 64;

bool IsReplaced(char c) {
    return fsutil::IsInvalidFileNameChar(c);
}

// The half-width forms replaced in marker names, as the last two bytes of their UTF-8 form (all
// start with EF BE or EF BF: U+FFA7..U+FFBB are EF BE A7..EF BE BB).
bool IsReplacedHalfWidth(unsigned char third) {
    switch (third) {
    case 0xAE:
    case 0xA9:
    case 0xB6:
    case 0xB1:
    case 0xAB:
    case 0xBB:
    case 0xA7:
        return true;
    default:
        return false;
    }
}

// An empty text counts as blank too, since all_of holds for an empty range. Underscores count
// because a name made only of replaced characters cleans to them.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '_'; });
}

} // namespace

std::string SanitizeFileNamePart(const std::string& text, std::size_t limit) {
    std::string out;
    out.reserve(text.size());
    std::size_t characters = 0;
    // The limit counts characters while i counts bytes. With limit 64, a text of 65 two-byte
    // characters ends after 64 rounds with 128 bytes copied.
    for (std::size_t i = 0; i < text.size() && characters < limit;) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80    ? 1
                             : lead >= 0xF0 ? 4
                             : lead >= 0xE0 ? 3
                             : lead >= 0xC0 ? 2
                                            : 1;
        // A sequence cut off at the end of the text is shortened to the bytes that remain, so
        // neither the append nor the look at the following bytes reads past the end.
        length = std::min(length, text.size() - i);
        if (length == 1) {
            const char c = text[i];
            out += (IsReplaced(c) || c == '&') ? '_' : c;
        } else if (length == 3 && lead == 0xEF && static_cast<unsigned char>(text[i + 1]) == 0xBE &&
                   IsReplacedHalfWidth(static_cast<unsigned char>(text[i + 2]))) {
            out += '_';
        } else {
            out.append(text, i, length);
        }
        i += length;
        ++characters;
    }
    return out;
}

bool IsFolderWritable(const std::string& folder) {
    // The probe is named and held like the media writer's working files ("quillcut_<16 hexadecimal
    // digits>.tmp", locked from its creation), so one that a killed run left is removed by the
    // next write into the folder and by the start-up sweep.
    const std::string base =
        fsutil::WithTrailingSeparator(folder.empty() ? std::string("./") : folder);
    std::random_device rd;
    for (int attempt = 0; attempt < 8; ++attempt) {
        char name[48];
        std::snprintf(name, sizeof name, "quillcut_%08x%08x.tmp", unsigned(rd()), unsigned(rd()));
        const std::string probe = base + name;
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            // The random name is already taken, so another is tried; O_EXCL keeps the existing
            // file from being opened.
            if (errno == EEXIST)
                continue;
            // Only a refusal of permission or a read-only file system gives false. A missing
            // folder, for example, gives true, and the failure is left to show up when the output
            // is written.
            return !(errno == EACCES || errno == EPERM || errno == EROFS);
        }
        (void)::flock(fd, LOCK_EX | LOCK_NB);
        ::unlink(probe.c_str());
        ::close(fd);
        return true;
    }
    return true;
}

bool OutputExists(const std::string& path, int outputType) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (outputType != kOutputTypeDvd)
        return fs::exists(path, ec);
    const std::string folder = fsutil::WithTrailingSeparator(path);
    for (const char* sub : {"VIDEO_TS", "AUDIO_TS"}) {
        fs::directory_iterator it(folder + sub, ec);
        // A folder that is absent or cannot be read sets ec, and an empty one yields the end
        // iterator. Both count as no output.
        if (!ec && it != fs::directory_iterator())
            return true;
    }
    return false;
}

std::string MakeOutputFileName(const std::string& folder, const std::string& title,
                               const std::string* scene, const std::string& extension) {
    auto clean = [](const std::string& part) {
        // The blank test has to follow the cleaning: "<>" is not blank itself but cleans to
        // underscores, and so becomes "Video".
        std::string cleaned = ReplaceInvalidFileNameChars(part);
        return IsBlank(cleaned) ? std::string(kDefaultOutputTitle) : cleaned;
    };
    std::string name = clean(title);
    if (scene)
        name += " - " + clean(*scene);
    return folder + name + extension;
}

OutputNameChoice ChooseOutputFileName(const OutputNameRequest& request) {
    OutputNameChoice choice;
    std::string folder, title, extension;
    fsutil::SplitPath(request.outputName, &folder, &folder, &title, &extension);
    if (!request.markerName.empty())
        title += "_" + SanitizeFileNamePart(request.markerName, kMarkerNameLimit);
    if (!IsFolderWritable(folder)) {
        std::string other =
            request.askOtherFolder ? request.askOtherFolder(folder + title + extension) : "";
        if (other.empty()) {
            choice.path = folder + title + extension;
            choice.stop = true;
            choice.folderRefused = true;
            return choice;
        }
        folder = fsutil::WithTrailingSeparator(other);
        choice.folderMoved = true;
    }
    static const std::vector<std::string> kNoNames;
    const std::vector<std::string>& used = request.usedNames ? *request.usedNames : kNoNames;
    // Round 0 tries the plain name and later rounds add the counter: "clip.mp4", "clip_1.mp4",
    // "clip_2.mp4".
    for (int n = 0;; ++n) {
        std::string candidate = folder + title;
        if (n > 0)
            candidate += "_" + std::to_string(n);
        candidate += extension;
        const bool taken = std::find(used.begin(), used.end(), candidate) != used.end();
        const bool exists = OutputExists(candidate, request.outputType);
        if (!taken && !exists) {
            choice.path = std::move(candidate);
            break;
        }
        // While splitting, a clash moves on to the next number, except for the plain name when
        // nothing has been used yet. That first clash is with a file from before the run, so the
        // user is asked.
        if (request.split && (n > 0 || !used.empty()))
            continue;
        OverwriteAnswer answer =
            request.askOverwrite ? request.askOverwrite(candidate) : OverwriteAnswer::Cancel;
        while (answer == OverwriteAnswer::No && request.askSavePath) {
            std::string picked = request.askSavePath(candidate);
            if (!picked.empty()) {
                choice.path = std::move(picked);
                choice.chosen = true;
                break;
            }
            // The answer No can only have come from askOverwrite, so the callback is set here.
            answer = request.askOverwrite(candidate);
        }
        if (choice.chosen)
            break;
        choice.path = std::move(candidate);
        if (answer == OverwriteAnswer::Yes) {
            // False when the name was only given earlier in this run and nothing is on disk under
            // it.
            choice.replaces = exists;
        } else {
            choice.stop = true;
        }
        break;
    }
    // Only accepted names are recorded. A stopped choice leaves the list as it was, so the same
    // name can be offered again.
    if (!choice.stop && request.usedNames)
        request.usedNames->push_back(choice.path);
    return choice;
}

} // namespace qc::exporting
