/*
 * Ordinary code publishes texts here that a signal handler then reads, while the handler builds
 * its own in fixed buffers. The writer fills bytes that no reader knows of yet, then publishes
 * them with a release store of a size or of a block pointer. View's acquire loads pair with those
 * stores, so it covers finished bytes only. WriteAll sends such a view to a descriptor.
 */
#include "platform/crash/SignalSafe.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace crash {

void PublishedText::Append(std::string_view text) {
    const Block* current = m_current.load(std::memory_order_relaxed);
    const std::size_t size = current ? current->size.load(std::memory_order_relaxed) : 0;
    // With room left, only bytes past the published size are written, so views already handed out
    // stay valid. The size is stored last, or a reader could see bytes not yet copied.
    if (current && current->capacity - size >= text.size()) {
        Block* block = m_blocks.back().get(); // the current block is always the last one
        std::memcpy(block->data.get() + size, text.data(), text.size());
        block->size.store(size + text.size(), std::memory_order_release);
        return;
    }
    auto block = std::make_unique<Block>();
    // Doubling keeps repeated appends cheap: 100 bytes added to 1000 in a block of 1024 give a
    // capacity of 2200.
    block->capacity = std::max<std::size_t>(2 * (size + text.size()), 1024);
    block->data = std::make_unique<char[]>(block->capacity);
    if (size)
        std::memcpy(block->data.get(), current->data.get(), size);
    std::memcpy(block->data.get() + size, text.data(), text.size());
    // Relaxed is enough here: no reader knows the block until the release store of m_current.
    block->size.store(size + text.size(), std::memory_order_relaxed);
    m_blocks.push_back(std::move(block));
    m_current.store(m_blocks.back().get(), std::memory_order_release);
}

void PublishedText::Assign(std::string_view text) {
    // A new block, so that a reader of the old text keeps reading the old text.
    auto block = std::make_unique<Block>();
    block->capacity = std::max<std::size_t>(text.size(), 1);
    block->data = std::make_unique<char[]>(block->capacity);
    std::memcpy(block->data.get(), text.data(), text.size());
    block->size.store(text.size(), std::memory_order_relaxed);
    m_blocks.push_back(std::move(block));
    m_current.store(m_blocks.back().get(), std::memory_order_release);
}

std::string_view PublishedText::View() const {
    const Block* block = m_current.load(std::memory_order_acquire);
    if (!block)
        return {};
    return {block->data.get(), block->size.load(std::memory_order_acquire)};
}

void PublishedText::Clear() {
    m_current.store(nullptr, std::memory_order_release);
    m_blocks.clear();
}

FixedText& FixedText::Add(std::string_view text) {
    const std::size_t room = m_capacity - 1 - m_size;
    const std::size_t n = std::min(room, text.size());
    if (n < text.size())
        m_overflowed = true;
    std::memcpy(m_buffer + m_size, text.data(), n);
    m_size += n;
    m_buffer[m_size] = '\0';
    return *this;
}

FixedText& FixedText::AddUnsigned(std::uint64_t value) {
    // The largest 64-bit value has 20 digits. They are filled in from the right, and the do-while
    // writes one digit even for 0.
    char digits[20];
    std::size_t n = 0;
    do {
        digits[sizeof digits - 1 - n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    return Add({digits + sizeof digits - n, n});
}

FixedText& FixedText::AddSigned(std::int64_t value) {
    if (value < 0) {
        Add("-");
        // Negating as unsigned also works for the lowest int64 value, whose positive counterpart
        // does not fit in int64.
        return AddUnsigned(std::uint64_t(0) - std::uint64_t(value));
    }
    return AddUnsigned(std::uint64_t(value));
}

void FixedText::Resize(std::size_t size) {
    if (size >= m_capacity)
        return;
    m_size = size;
    m_buffer[m_size] = '\0';
    m_overflowed = false;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too, since retrying it could loop for ever.
        if (n <= 0)
            return false;
        text.remove_prefix(std::size_t(n));
    }
    return true;
}

} // namespace crash
