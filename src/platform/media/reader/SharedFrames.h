#pragma once
// The pictures that files open on one source share. A source file opened by many objects (tiles of
// one clip, copies of an object) is asked for the same picture by each of them: the first reader
// that asks decodes it, the others wait for it and get a view over the same pixels, so one decoder
// serves all of them and one frame is held, not one per reader. The picture shown at a time is the
// same whichever decoder made it, so what each reader gets is what it would have decoded itself.
// Only sources that more than one file has open take part; what is kept is bounded in frames and
// bytes, the least recently asked for going first.

#include <condition_variable>
#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/core/Frames.h"

namespace media {

// A file whose open decoder makes the pictures of its source for the other readers, so that the
// source keeps one decoder going on from picture to picture.
class ISharedDecoder {
public:
    enum class Answer { kMade, kUnfit };
    // Makes the picture of a shown seek to ms with the file's own decoder once the file's call
    // on another thread is over, unless the file has no decoder open or no longer gives the
    // pictures of the prefix (its output was set otherwise since its offer): kUnfit.
    virtual Answer MakeFor(const std::string& prefix, std::int32_t mode, double ms,
                           Ref<Object>& frame, Result& result) = 0;

protected:
    ~ISharedDecoder() = default;
};

class CSharedFrames {
public:
    static CSharedFrames& Instance();
    CSharedFrames(const CSharedFrames&) = delete;
    CSharedFrames& operator=(const CSharedFrames&) = delete;

    // A file of the source (its identity on disk) opened or closed.
    void Join(const std::string& source);
    void Leave(const std::string& source);
    // More than one file of the source is open.
    bool IsShared(const std::string& source) const;

    // The picture of the key: true with the picture (or the end, S_FALSE, and no picture) when
    // another reader has it or is making it (this waits for it); false when the caller is to
    // make it and then Publish or Abandon the key.
    bool Find(const std::string& key, Ref<IVideoFrame>& frame, Result& result);
    // The picture made for the key (null with S_FALSE at the end).
    void Publish(const std::string& key, const Ref<IVideoFrame>& frame, Result result);
    // The caller could not make it: a waiting reader makes it instead.
    void Abandon(const std::string& key);

    // The file offers its decoder for the pictures of the settings' prefix (the first offer
    // stays until it is unfit or withdrawn).
    void Offer(const std::string& prefix, ISharedDecoder* file);
    // The file's offers end; going away (wait), it waits while a reader uses it.
    void Withdraw(ISharedDecoder* file, bool wait);
    // Has the file offered for the prefix make the picture (not the asking file itself): kMade
    // with the frame and the result, else kUnfit (none offered, or it has no decoder).
    ISharedDecoder::Answer MakeWithOffered(const std::string& prefix, ISharedDecoder* asking,
                                           std::int32_t mode, double ms, Ref<Object>& frame,
                                           Result& result);

    std::size_t HeldFrames() const;
    // Tests bound what is kept; zero restores the bounds.
    void SetLimits(std::size_t frames, std::size_t bytes);

private:
    CSharedFrames() = default;
    struct Entry {
        bool ready = false;
        Result result = S_OK;
        Ref<IVideoFrame> frame;
        std::size_t bytes = 0;
        std::list<std::string>::iterator age;
    };
    void Trim();

    mutable std::mutex m_lock;
    std::condition_variable m_made;
    std::map<std::string, int, std::less<>> m_readers;
    std::map<std::string, Entry, std::less<>> m_entries;
    std::list<std::string> m_ages; // ready entries, most recently asked for last
    std::map<std::string, ISharedDecoder*, std::less<>> m_offered;
    std::vector<ISharedDecoder*> m_using; // offered files a reader is using
    std::condition_variable m_used;
    std::size_t m_bytes = 0;
    std::size_t m_maxFrames = 0;
    std::size_t m_maxBytes = 0;
};

} // namespace media
