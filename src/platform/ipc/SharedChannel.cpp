/*
 * Builds and reads a shared block that starts with a 172-byte header, followed by the data. Create
 * makes the optional semaphores first, then the block, and writes their names into the header;
 * Open reads the header back and finds the semaphores by those names. The channel owns its
 * MappedFile objects and semaphore handles, and its destructor releases them, also when Create or
 * Open gives up halfway. Values read from a block are checked before they set a mapping's size or
 * name a semaphore.
 */
#include "platform/ipc/SharedChannel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace qc::ipc {
namespace {

// Writes the lowest byte first whatever the byte order of the machine: 172 (0xAC) becomes AC 00 00
// 00.
void PutU32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char)(v >> (8 * i));
}
void PutU64(unsigned char* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = (unsigned char)(v >> (8 * i));
}
// Starts at the highest byte and shifts it up, the reverse of PutU32.
std::uint32_t GetU32(const unsigned char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
std::uint64_t GetU64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Stops after 40 units even without a terminating zero. A unit outside ASCII becomes "?", which
// IsGeneratedName later refuses, so it cannot turn into a different valid name.
std::string NameText(const char16_t* units) {
    std::string s;
    for (std::size_t i = 0; i < kChannelNameUnits && units[i]; ++i)
        s += units[i] < 0x80 ? char(units[i]) : '?';
    return s;
}

// Copies at most 39 units, so the last one stays zero as terminator.
void SetName(char16_t* units, const std::string& name) {
    std::fill(units, units + kChannelNameUnits, u'\0');
    for (std::size_t i = 0; i < name.size() && i + 1 < kChannelNameUnits; ++i)
        units[i] = char16_t(name[i]);
}

// Generated names are 32 hexadecimal digits; a name read from a block must have that form before it
// is used.
bool IsGeneratedName(const std::string& name) {
    return name.size() == 32 && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
           });
}

// O_EXCL refuses a name already in use, so a semaphore returned here is new and starts with the
// given value.
sem_t* CreateSemaphore(const std::string& name, unsigned value) {
    sem_t* s = ::sem_open(("/" + name).c_str(), O_CREAT | O_EXCL, 0600, value);
    return s == SEM_FAILED ? nullptr : s;
}

// Opens a semaphore of another creator after checking that it is this user's and closed to others.
sem_t* OpenSemaphore(const std::string& name) {
    if (!IsGeneratedName(name))
        return nullptr;
    // glibc on Linux keeps the semaphore "/X" as the file /dev/shm/sem.X, which is where owner and
    // mode can be read. The form check above has already ruled out a slash in the name.
    struct stat st {};
    if (::stat(("/dev/shm/sem." + name).c_str(), &st) != 0 || st.st_uid != ::geteuid() ||
        (st.st_mode & 077))
        return nullptr;
    sem_t* s = ::sem_open(("/" + name).c_str(), 0);
    return s == SEM_FAILED ? nullptr : s;
}

} // namespace

// Fields are placed one by one because the block has no padding, while a compiler may align
// totalSize differently in the struct. Unit i of the mutex name is at 12 + 2 * i, so unit 39 ends
// at byte 91 and the event name fills 92 to 171.
void SharedChannelHeader::ToBytes(unsigned char out[kChannelHeaderSize]) const {
    std::memset(out, 0, kChannelHeaderSize);
    PutU32(out, headerSize);
    PutU64(out + 4, totalSize);
    for (std::size_t i = 0; i < kChannelNameUnits; ++i) {
        out[12 + 2 * i] = (unsigned char)(mutexName[i] & 0xFF);
        out[12 + 2 * i + 1] = (unsigned char)(mutexName[i] >> 8);
        out[92 + 2 * i] = (unsigned char)(eventName[i] & 0xFF);
        out[92 + 2 * i + 1] = (unsigned char)(eventName[i] >> 8);
    }
}

// Works on a zeroed full-size copy, so a short header is never read past its end: a count of 92
// gives the mutex name and an empty event name.
SharedChannelHeader SharedChannelHeader::FromBytes(const unsigned char* bytes, std::size_t count) {
    unsigned char full[kChannelHeaderSize] = {};
    std::memcpy(full, bytes, std::min(count, kChannelHeaderSize));
    SharedChannelHeader h;
    h.headerSize = GetU32(full);
    h.totalSize = GetU64(full + 4);
    for (std::size_t i = 0; i < kChannelNameUnits; ++i) {
        h.mutexName[i] = char16_t(full[12 + 2 * i] | (full[12 + 2 * i + 1] << 8));
        h.eventName[i] = char16_t(full[92 + 2 * i] | (full[92 + 2 * i + 1] << 8));
    }
    return h;
}

std::string SharedChannelHeader::MutexName() const {
    return NameText(mutexName);
}
std::string SharedChannelHeader::EventName() const {
    return NameText(eventName);
}

SharedChannel::~SharedChannel() {
    for (auto& file : m_files)
        file->Close();
    m_files.clear();
    if (m_mutex)
        ::sem_close(m_mutex);
    if (m_event)
        ::sem_close(m_event);
    // Only the creator removes the names; a channel from Open just closes its handles. A name that
    // was cleared in Create is skipped.
    if (m_bOwnsSynchronisation) {
        if (!m_strMutexName.empty())
            ::sem_unlink(("/" + m_strMutexName).c_str());
        if (!m_strEventName.empty())
            ::sem_unlink(("/" + m_strEventName).c_str());
    }
}

SharedChannel* SharedChannel::Create(const std::string& name, std::uint64_t dataSize,
                                     bool withSynchronisation) {
    if (!IsValidSharedName(name) || dataSize > kMaxChannelDataSize)
        return nullptr;
    // From here each early return runs the destructor through Deleter and so undoes the steps
    // already taken.
    std::unique_ptr<SharedChannel, Deleter> channel(new SharedChannel());
    if (withSynchronisation) {
        channel->m_strMutexName = NewSharedName();
        channel->m_strEventName = NewSharedName();
        if (!IsGeneratedName(channel->m_strMutexName) || !IsGeneratedName(channel->m_strEventName))
            return nullptr;
        // Set before the semaphores are made, so that if only one of them succeeds the destructor
        // still removes its name.
        channel->m_bOwnsSynchronisation = true;
        channel->m_mutex = CreateSemaphore(channel->m_strMutexName, 1); // a free mutex
        // The name must not stay when creation failed: the destructor would unlink a semaphore
        // that this channel did not make.
        if (!channel->m_mutex)
            channel->m_strMutexName.clear();
        channel->m_event = CreateSemaphore(channel->m_strEventName, 0); // an event that is not set
        if (!channel->m_event)
            channel->m_strEventName.clear();
        if (!channel->m_mutex || !channel->m_event)
            return nullptr;
    }
    // Cannot overflow and stays below kMaxMappedSize: at most 67108864 + 172 = 67109036 bytes.
    const std::uint64_t total = dataSize + kChannelHeaderSize;
    auto file = std::make_unique<MappedFile>();
    if (!file->Create(PAGE_READWRITE, name.c_str(), total))
        return nullptr;
    // Ownership moves into m_files on the next line; the object itself stays where it is, so this
    // pointer remains valid.
    MappedFile* raw = file.get();
    channel->m_files.push_back(std::move(file));
    // The zero fill matters when Create has taken over a left-over block, which may still hold old
    // data.
    void* view = raw->MapView(FILE_MAP_ALL_ACCESS, 0, std::size_t(total), true);
    if (!view)
        return nullptr;

    channel->m_header.headerSize = kChannelHeaderSize;
    channel->m_header.totalSize = total;
    // Without synchronisation both names are empty, which tells Open that there is nothing to look
    // for.
    SetName(channel->m_header.mutexName, channel->m_strMutexName);
    SetName(channel->m_header.eventName, channel->m_strEventName);
    channel->m_header.ToBytes(static_cast<unsigned char*>(view));
    return channel.release();
}

SharedChannel* SharedChannel::Open(const std::string& name) {
    if (!IsValidSharedName(name))
        return nullptr;
    std::unique_ptr<SharedChannel, Deleter> channel(new SharedChannel());
    auto file = std::make_unique<MappedFile>();
    // Write access is needed here already, because MapView refuses a writable view of a block
    // opened for reading only.
    if (!file->Open(FILE_MAP_ALL_ACCESS, name.c_str()))
        return nullptr;
    MappedFile* raw = file.get();
    channel->m_files.push_back(std::move(file));

    const std::uint64_t objectSize = raw->GetObjectSize();
    // 12 bytes hold the header size (4) and the total size (8), just enough to learn how much to
    // map.
    if (objectSize < 12)
        return nullptr;
    auto* head = static_cast<const unsigned char*>(raw->MapView(FILE_MAP_READ, 0, 12, false));
    if (!head)
        return nullptr;
    // A local copy, so the value that passes the checks is the one used for mapping, even if the
    // other process changes the block.
    const std::uint64_t total = GetU64(head + 4);
    // Dropping this small view makes the full mapping below view 0 of the file, as it is in a
    // channel from Create.
    raw->UnmapView(const_cast<unsigned char*>(head));
    // The total size comes from another process: map only what the object really holds.
    if (total < kChannelHeaderSize || total > objectSize)
        return nullptr;
    auto* block = static_cast<const unsigned char*>(
        raw->MapView(FILE_MAP_ALL_ACCESS, 0, std::size_t(total), false));
    if (!block)
        return nullptr;
    // The block states its own header size; the cap of 172 keeps the copy within the mapping,
    // which is at least that long.
    const std::uint32_t headerSize = GetU32(block);
    channel->m_header = SharedChannelHeader::FromBytes(
        block, std::min<std::size_t>(headerSize, kChannelHeaderSize));

    const std::string mutexName = channel->m_header.MutexName();
    const std::string eventName = channel->m_header.EventName();
    // If a named semaphore cannot be opened its pointer stays null and the channel is still
    // returned, so test GetMutex and GetEvent before use.
    if (!mutexName.empty())
        channel->m_mutex = OpenSemaphore(mutexName);
    if (!eventName.empty())
        channel->m_event = OpenSemaphore(eventName);
    return channel.release();
}

// The channel keeps ownership: the pointer is valid until RemoveFile or Close.
MappedFile* SharedChannel::GetFile(const SharedChannel* channel, std::size_t index) {
    if (!channel || index >= channel->m_files.size())
        return nullptr;
    return channel->m_files[index].get();
}

void SharedChannel::RemoveFile(SharedChannel* channel, MappedFile* file) {
    if (!channel || !file)
        return;
    auto& files = channel->m_files;
    // Found by address, so a file of another channel is ignored.
    auto it =
        std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.get() == file; });
    if (it == files.end())
        return;
    (*it)->Close();
    // Destroys the MappedFile, so the caller's pointer is dead afterwards, and later files move
    // down one index.
    files.erase(it);
}

// The destructor is private, so outside code ends a channel through this function or through
// Deleter, which calls it.
void SharedChannel::Close(SharedChannel* channel) {
    delete channel;
}

} // namespace qc::ipc
