/*
 * Queues background commands and hands them to workers while keeping the running counts of
 * resources and objects balanced. A request method builds a record, applies its rule and appends
 * it; Take picks one by priority and raises the matching count, and the record's destructor lowers
 * it once the worker lets go. A record destroyed without having been taken must therefore lose its
 * counted reference first, as Clear and RequestWavePeak see to. One mutex guards the list, and
 * counts are raised under it, so a request sees a command either queued or counted.
 */
#include "base/threads/ThreadCommands.h"

#include <algorithm>
#include <new>

namespace qc {

// Lowers the count through m_Resource, so a record whose resource was never set or was reset
// leaves it alone. RequestReadThumbnails relies on this when it gives up early.
CReadThumbnailsCommand::~CReadThumbnailsCommand() {
    if (m_Resource) {
        if (std::atomic<std::int32_t>* reads = m_Resource->GetRunningThumbnailReads())
            --*reads;
    }
}

// The count belongs to m_Object; m_WorkObject and m_WorkClone have no part in it.
CWavePeakCommand::~CWavePeakCommand() {
    if (m_Object) {
        if (std::atomic<std::int32_t>* peaks = m_Object->GetRunningPeakComputations())
            --*peaks;
    }
}

// The makers use nothrow new, so failed allocation of the record gives null, which the request
// methods test for.
std::unique_ptr<CReadThumbnailsCommand> MakeReadThumbnailsCommand() {
    return std::unique_ptr<CReadThumbnailsCommand>(new (std::nothrow) CReadThumbnailsCommand);
}

std::unique_ptr<CFlushThumbnailsCommand> MakeFlushThumbnailsCommand() {
    return std::unique_ptr<CFlushThumbnailsCommand>(new (std::nothrow) CFlushThumbnailsCommand);
}

std::unique_ptr<CWavePeakCommand> MakeWavePeakCommand() {
    return std::unique_ptr<CWavePeakCommand>(new (std::nothrow) CWavePeakCommand);
}

CThreadCommandQueue::~CThreadCommandQueue() {
    Clear();
}

bool CThreadCommandQueue::RequestReadThumbnails(
    const std::shared_ptr<IThreadCommandResource>& resource, std::int32_t stream,
    const std::shared_ptr<IThreadCommandObject>& object,
    const std::vector<std::pair<std::int32_t, std::int32_t>>& positions,
    const std::string& cacheRoot, const std::atomic<std::int32_t>* storyboardSwitch,
    std::int32_t count, std::int32_t flag) {
    if (!resource)
        return false;
    // Made first, so no position is marked as requested for a command that could not be made.
    auto command = MakeReadThumbnailsCommand();
    if (!command)
        return false;
    auto missing = resource->MarkMissingThumbnails(positions);
    if (missing.empty())
        return false;
    command->m_Track = stream;
    command->m_Resource = resource;
    command->m_Object = object;
    command->m_CacheRoot = cacheRoot;
    command->m_Switch = storyboardSwitch;
    // The larger value wins: with the default of 120, a count of 50 gives 120 and a count of 200
    // gives 200.
    command->m_Limit = std::max(count, m_resourceLimit);
    command->m_Flag = flag;
    command->m_Positions = std::move(missing);
    std::lock_guard<std::mutex> lock(m_lock);
    m_commands.push_back(std::move(command)); // no look for duplicates
    return true;
}

bool CThreadCommandQueue::RequestFlushThumbnails(
    const std::shared_ptr<IThreadCommandResource>& resource, std::int32_t count) {
    if (!resource)
        return false;
    auto command = MakeFlushThumbnailsCommand();
    if (!command)
        return false;
    command->m_Resource = resource;
    command->m_Limit = std::max(count, m_resourceLimit);
    std::lock_guard<std::mutex> lock(m_lock);
    // The earlier command stays as it is, including its limit, even if this request carried a
    // different count.
    for (const auto& queued : m_commands)
        if (queued->m_Kind == kCommandFlushThumbnails && queued->m_Resource == resource)
            return false;
    m_commands.push_back(std::move(command));
    return true;
}

bool CThreadCommandQueue::RequestWavePeak(std::unique_ptr<CWavePeakCommand> command,
                                          const std::function<void()>& onAppend) {
    if (!command)
        return false;
    // A dropped record lets go of its object first, so its destruction lowers no count that was
    // never raised.
    auto drop = [&command] {
        command->m_Object.reset();
        command.reset();
        return false;
    };
    // A track of -1 means there is no audio track to compute.
    if (!command->m_Resource || command->m_Track == -1)
        return drop();
    // An early test that spares taking the lock when peaks are already being computed; the one
    // that decides comes later under the lock.
    if (command->m_Object) {
        std::atomic<std::int32_t>* peaks = command->m_Object->GetRunningPeakComputations();
        if (peaks && peaks->load() > 0)
            return drop();
    }
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& queued : m_commands) {
        // References are compared by identity, so two records without an object match when
        // resource and track agree.
        if (queued->m_Kind == kCommandWavePeak && queued->m_Resource == command->m_Resource &&
            queued->m_Object == command->m_Object && queued->m_Track == command->m_Track)
            return drop();
    }
    // Again under the lock: a worker raises the count while it holds it.
    if (command->m_Object) {
        std::atomic<std::int32_t>* peaks = command->m_Object->GetRunningPeakComputations();
        if (peaks && peaks->load() > 0)
            return drop();
    }
    // Reached only once no rule can drop the command. The callback runs with the mutex held, so it
    // must not call a method of this queue that locks, or it would deadlock.
    if (onAppend)
        onAppend();
    m_commands.push_back(std::move(command));
    return true;
}

namespace {
// A command without a resource, or whose resource has no read counter, counts as not running.
bool HasRunningRead(const CThreadCommand& command) {
    std::atomic<std::int32_t>* reads =
        command.m_Resource ? command.m_Resource->GetRunningThumbnailReads() : nullptr;
    return reads && reads->load() > 0;
}
} // namespace

// Picks in three steps: a read of the stream this worker last read, then the first read whose
// resource has no read running, then the front of the queue, or the first read while paused. Take
// a queue of flush A, read A and read B, with A being read and no last resource: read B goes
// first, then flush A, or read A if paused.
std::unique_ptr<CThreadCommand>
CThreadCommandQueue::Take(const IThreadCommandResource* lastResource, std::int32_t lastStream) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto chosen = m_commands.end();
    auto isRead = [](const std::unique_ptr<CThreadCommand>& c) {
        return c->m_Kind == kCommandReadThumbnails;
    };
    // This step ignores running reads, so a worker can carry on with its stream while others read
    // the same resource. The pointer is only compared, never followed.
    if (lastResource) {
        chosen = std::find_if(m_commands.begin(), m_commands.end(), [&](const auto& c) {
            return isRead(c) && c->m_Resource.get() == lastResource && c->m_Track == lastStream;
        });
    }
    if (chosen == m_commands.end())
        chosen = std::find_if(m_commands.begin(), m_commands.end(),
                              [&](const auto& c) { return isRead(c) && !HasRunningRead(*c); });
    if (chosen == m_commands.end()) {
        if (m_paused.load() > 0)
            chosen = std::find_if(m_commands.begin(), m_commands.end(), isRead);
        else
            chosen = m_commands.begin();
    }
    // Covers an empty queue as well as a paused one that holds no reads.
    if (chosen == m_commands.end())
        return nullptr;
    std::unique_ptr<CThreadCommand> command = std::move(*chosen);
    m_commands.erase(chosen);
    // Raised before the lock is released, so the next Take or RequestWavePeak already sees this
    // command as running. Flush commands have no count.
    if (command->m_Kind == kCommandReadThumbnails && command->m_Resource) {
        if (auto* reads = command->m_Resource->GetRunningThumbnailReads())
            ++*reads;
    } else if (command->m_Kind == kCommandWavePeak && command->m_Object) {
        if (auto* peaks = command->m_Object->GetRunningPeakComputations())
            ++*peaks;
    }
    return command;
}

void CThreadCommandQueue::Clear() {
    // The list is emptied under the lock but the records are destroyed after it is released, so
    // destructors of what they hold don't run with the mutex held.
    std::list<std::unique_ptr<CThreadCommand>> commands;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        commands.swap(m_commands);
    }
    for (auto& command : commands) {
        // Without this, destroying a queued read would lower a count that Take never raised.
        command->m_Resource.reset();
        // A queued wave-peak command never raised its object's count either.
        if (command->m_Kind == kCommandWavePeak)
            command->m_Object.reset();
    }
}

void CThreadCommandQueue::Append(std::unique_ptr<CThreadCommand> command) {
    if (!command)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_commands.push_back(std::move(command));
}

// The records come back with their references still set. Whoever destroys a read or wave-peak
// record without running it has to reset m_Resource or m_Object first, or its destructor lowers
// the count. The predicate runs under the lock and must not call back into the queue.
std::vector<std::unique_ptr<CThreadCommand>>
CThreadCommandQueue::RemoveIf(const std::function<bool(const CThreadCommand&)>& pick) {
    std::vector<std::unique_ptr<CThreadCommand>> removed;
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto it = m_commands.begin(); it != m_commands.end();) {
        if (pick(**it)) {
            removed.push_back(std::move(*it));
            it = m_commands.erase(it);
        } else {
            ++it;
        }
    }
    return removed;
}

// The predicate runs under the lock here too. The answer can be out of date once the call returns,
// since workers may take commands meanwhile.
bool CThreadCommandQueue::AnyOf(const std::function<bool(const CThreadCommand&)>& pick) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return std::any_of(m_commands.begin(), m_commands.end(),
                       [&](const auto& c) { return pick(*c); });
}

std::size_t CThreadCommandQueue::Size() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_commands.size();
}

} // namespace qc
