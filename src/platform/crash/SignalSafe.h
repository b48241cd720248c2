#pragma once
// Pieces for code that runs inside a fatal-signal handler, where the heap may be corrupt and any
// lock may be held by the thread that crashed: nothing here allocates, locks or uses stdio.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace crash {

// A text that ordinary code extends or replaces (one writer at a time: the caller serialises
// them) and that a signal handler reads without a lock. A reader sees a whole version, never a
// torn one; versions that were replaced stay in memory until Clear, so a reader never meets freed
// memory.
class PublishedText {
public:
    PublishedText() = default;
    PublishedText(const PublishedText&) = delete;
    PublishedText& operator=(const PublishedText&) = delete;

    void Append(std::string_view text);
    void Assign(std::string_view text);
    // Safe in a signal handler.
    std::string_view View() const;
    // Drops every version; only while no reader can run.
    void Clear();

private:
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t capacity = 0;
        // Bytes before this count never change once published; an append writes after it first.
        std::atomic<std::size_t> size{0};
    };
    std::vector<std::unique_ptr<Block>> m_blocks;
    std::atomic<const Block*> m_current{nullptr};
};

// Text built in a fixed buffer (on the stack or in static storage). What does not fit is dropped
// and marks the text as overflowed; the text always stays NUL-terminated.
class FixedText {
public:
    FixedText(char* buffer, std::size_t capacity) : m_buffer(buffer), m_capacity(capacity) {
        Clear();
    }
    FixedText& Add(std::string_view text);
    FixedText& AddUnsigned(std::uint64_t value);
    FixedText& AddSigned(std::int64_t value);
    void Clear() { Resize(0); }
    // Shortens the text to a size it had before and forgets an overflow.
    void Resize(std::size_t size);

    const char* c_str() const { return m_buffer; }
    std::string_view View() const { return {m_buffer, m_size}; }
    std::size_t size() const { return m_size; }
    bool Overflowed() const { return m_overflowed; }

private:
    char* m_buffer;
    std::size_t m_capacity; // including the NUL
    std::size_t m_size = 0;
    bool m_overflowed = false;
};

template <std::size_t N> class FixedBuffer : public FixedText {
public:
    FixedBuffer() : FixedText(m_data, N) {}
    FixedBuffer(const FixedBuffer&) = delete;
    FixedBuffer& operator=(const FixedBuffer&) = delete;

private:
    char m_data[N];
};

// Writes the whole text (retrying after EINTR); false when the descriptor refused it.
bool WriteAll(int fd, std::string_view text);

// Calls f(field) for each NUL-terminated field of a text of records.
template <typename F> void ForEachField(std::string_view records, F&& f) {
    while (!records.empty()) {
        const std::size_t end = records.find('\0');
        f(records.substr(0, end));
        if (end == std::string_view::npos)
            break;
        records.remove_prefix(end + 1);
    }
}

} // namespace crash
