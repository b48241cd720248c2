#pragma once
// The process-wide bound on open video decoders and the threads they run. Every media file that
// opens a decoder takes a slot first; when every slot is taken, the least recently used decoder
// whose file is not in a call is closed (its file reopens it on the next read and goes on where it
// was), and when none can be closed the read waits until one can: a frame is then drawn later,
// never with more decoders than the machine holds. Decoders left unused for a short while are
// closed by the budget's own thread. The limits follow the CPUs the process may run on and the
// memory available when the budget starts, not the number of files open.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace media {

// What a file holding an open decoder answers the budget.
class IDecoderHolder {
public:
    // Closes the decoder (and the demuxer reading for it) unless the file is in a call on
    // another thread; false when it is.
    virtual bool TryCloseDecoder() = 0;

protected:
    ~IDecoderHolder() = default;
};

class CDecoderBudget {
public:
    static CDecoderBudget& Instance();
    CDecoderBudget(const CDecoderBudget&) = delete;
    CDecoderBudget& operator=(const CDecoderBudget&) = delete;

    // A slot for the holder's decoder (none taken when it holds one): closes an idle decoder when
    // every slot is taken and waits while none can be closed. Answers the threads the decoder may
    // run.
    int Acquire(IDecoderHolder* holder);
    // The holder's decoder was used now.
    void Touch(IDecoderHolder* holder);
    // The holder's decoder was closed (nothing when it held none).
    void Release(IDecoderHolder* holder);
    // The holder goes away: waits while the budget is closing its decoder, then forgets it.
    void Forget(IDecoderHolder* holder);

    // A decode-ahead worker may start (false once as many run as the limit allows); each started
    // one ends with EndWorker.
    bool TryStartWorker();
    void EndWorker();

    int OpenDecoders() const;
    int MaxDecoders() const;
    int MaxWorkers() const;
    // Tests set small limits and a short idle time; zero values restore the machine's.
    void SetLimits(int decoders, int workers, std::chrono::milliseconds idle);

private:
    CDecoderBudget();
    struct Slot {
        IDecoderHolder* holder = nullptr;
        std::chrono::steady_clock::time_point used;
    };
    // Closes the least recently used decoder that is idle (used before `before`); the lock is
    // let go while the holder closes it. True when one was closed.
    bool CloseOneIdle(std::unique_lock<std::mutex>& lock,
                      std::chrono::steady_clock::time_point before);
    bool MemoryShort() const;
    void SweepLoop();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Slot> m_slots;
    IDecoderHolder* m_closing = nullptr;
    int m_cpus = 1;
    int m_maxDecoders = 2;
    int m_maxWorkers = 1;
    int m_machineDecoders = 2;
    int m_machineWorkers = 1;
    int m_workers = 0;
    std::chrono::milliseconds m_idle{3000};
    bool m_sweeping = false;
};

} // namespace media
