#pragma once
// A named block of shared memory with a fixed header and a data area, optionally with a named mutex
// and an auto-reset event (POSIX named semaphores), through which the program publishes single
// values.
//
// Block layout (little-endian, no padding):
//   0   4   header size: 172
//   4   8   total block size: data size + 172
//   12  80  mutex name, 40 UTF-16 units with terminating zero (empty without synchronisation
//   objects) 92  80  event name, likewise 172 ... data area

#include <semaphore.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ipc/MappedFile.h"

namespace qc::ipc {

constexpr std::size_t kChannelHeaderSize = 172;
constexpr std::size_t kChannelNameUnits = 40;
// Largest data area a channel is created with.
constexpr std::uint64_t kMaxChannelDataSize = 64ull * 1024 * 1024;

struct SharedChannelHeader {
    std::uint32_t headerSize = 0;
    std::uint64_t totalSize = 0;
    char16_t mutexName[kChannelNameUnits] = {};
    char16_t eventName[kChannelNameUnits] = {};

    // The 172 bytes as they stand in the block, and back (fewer bytes leave the rest zero).
    void ToBytes(unsigned char out[kChannelHeaderSize]) const;
    static SharedChannelHeader FromBytes(const unsigned char* bytes, std::size_t count);
    std::string MutexName() const;
    std::string EventName() const;
};

class SharedChannel {
public:
    // Creates the block "name" with a data area of dataSize bytes (zero-filled) and, when asked, a
    // named mutex (free) and a named auto-reset event (not set) with generated names. Null on any
    // failure, with nothing left behind.
    static SharedChannel* Create(const std::string& name, std::uint64_t dataSize,
                                 bool withSynchronisation);
    // Opens the block of another creator. The block must belong to this user, be at least 172 bytes
    // and its total size must lie between 172 and the object's size; the header is copied up to its
    // own header size (at most 172 bytes). Null when anything is wrong.
    static SharedChannel* Open(const std::string& name);
    // The index-th mapped file of a channel, or null (also for a null channel).
    static MappedFile* GetFile(const SharedChannel* channel, std::size_t index);
    static constexpr std::size_t DataOffset() { return kChannelHeaderSize; }
    // Closes and deletes one file of the channel.
    static void RemoveFile(SharedChannel* channel, MappedFile* file);
    // Closes and deletes the channel (null is allowed). The creator's names disappear from the
    // system.
    static void Close(SharedChannel* channel);

    const SharedChannelHeader& GetHeader() const { return m_header; }
    // The named mutex and event, or null.
    sem_t* GetMutex() const { return m_mutex; }
    sem_t* GetEvent() const { return m_event; }

    struct Deleter {
        void operator()(SharedChannel* channel) const { Close(channel); }
    };

private:
    SharedChannel() = default;
    ~SharedChannel();

    std::vector<std::unique_ptr<MappedFile>> m_files;
    SharedChannelHeader m_header;
    sem_t* m_mutex = nullptr;
    sem_t* m_event = nullptr;
    std::string m_strMutexName, m_strEventName;
    bool m_bOwnsSynchronisation = false;
};

using SharedChannelPtr = std::unique_ptr<SharedChannel, SharedChannel::Deleter>;

} // namespace qc::ipc
