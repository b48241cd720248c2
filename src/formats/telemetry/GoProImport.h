#pragma once
// Importing a camera's GPS recording: the "gpmd" data stream of a video file is read piece by
// piece into memory, turned into a telemetry resource linked to the video resource and added to
// the library.

#include <cstdint>
#include <string>

#include "model/library/ResourceObject.h"

class CResourceLibrary;

namespace qc::formats {

// The progress display of an import, shown by the caller's window layer.
class IGoProImportProgress {
public:
    virtual ~IGoProImportProgress() = default;
    virtual void Open(const std::string& text, int range) = 0;
    virtual void SetPos(int position) = 0;
    // Dispatches the window's messages and says whether the user pressed cancel.
    virtual bool IsCancelled() = 0;
    virtual void Close() = 0;
};

// Most bytes reserved before the first read; the stream grows past it as pieces come.
constexpr std::uint64_t kGoProMaxPreallocation = 64ull << 20;
// Most steps of the progress bar, whatever duration the file declares.
constexpr int kGoProMaxProgressRange = 1000000;

// The bytes reserved before reading and the progress range for a stream of the given first piece
// and declared duration (milliseconds).
struct GoProReadBounds {
    std::uint64_t reserve = 0;
    int range = 0;
};
GoProReadBounds GetGoProReadBounds(std::uint64_t firstPiece, double duration);

// Reads the first "gpmd" data stream of a media file whole into memory. read says whether the file
// opened and held such a stream; the stream is null when it did not or reading failed or was
// cancelled.
enum class GoProDataRead { NotOpened, NoStream, Found };
IStreamPtr ReadGoProData(const std::string& file, const std::string& md5, GoProDataRead& read,
                         IGoProImportProgress* progress = nullptr);

// Imports the recording of `path`, or of the video's cached file when the path is empty. The
// outcome is what the user sees: a resource in the library (a new one, or the equal one it already
// held, which is returned), or "Errors.GoProFail" once a "gpmd" stream was found. Empty when
// nothing was added.
ResourceObjectRef AddGoProFromFile(CResourceLibrary& library, const ResourceObjectRef& video,
                                   const std::string& path,
                                   IGoProImportProgress* progress = nullptr);

} // namespace qc::formats
