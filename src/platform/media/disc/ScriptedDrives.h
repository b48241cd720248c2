#pragma once
// A drive provider played from a script, for tests: drives with their discs, erase and write
// outcomes, and a gate that holds an erase or a write until the test opens it (so a test sees the
// operation running without waiting on a clock).

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/disc/DiscIO.h"

namespace media {

struct ScriptedDisc {
    DiscDrive drive;
    DiscStatus status;
    std::int32_t eraseResult = kDiscOk;
    std::int32_t writeResult = kDiscOk;
    std::vector<std::int32_t> writeStates{9, 10, 11, 11, 12, 13}; // reported in order
    DiscStatus afterErase{};                                      // the disc once erased
    bool hasAfterErase = false;
    // Writes go for real into the session image (status.sessionImage) through libburn's file
    // pseudo-drive, a continued disc growing by a session.
    bool writesSessions = false;
};

class ScriptedDriveProvider final : public IDiscDriveProvider {
public:
    struct Script {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<ScriptedDisc> drives;
        bool gated = false;     // erases and writes wait for Open()
        bool gatedScan = false; // so does the drive scan
        bool open = false;
        bool running = false; // an erase or a write waits at the gate
        int erases = 0, writes = 0, lastSpeed = -1, lastMethod = -1;
        bool lastClose = false;

        void Open() {
            std::lock_guard l(lock);
            open = true;
            changed.notify_all();
        }
        // Until an operation waits at the gate.
        void WaitRunning() {
            std::unique_lock l(lock);
            changed.wait(l, [&] { return running; });
        }
    };

    explicit ScriptedDriveProvider(std::shared_ptr<Script> script) : m_Script(std::move(script)) {}

    std::vector<DiscDrive> Scan() override {
        if (m_Script->gatedScan)
            Gate(true);
        std::lock_guard l(m_Script->lock);
        std::vector<DiscDrive> out;
        for (const auto& d : m_Script->drives)
            out.push_back(d.drive);
        return out;
    }
    DiscStatus Inspect(const DiscDrive& drive) override {
        std::lock_guard l(m_Script->lock);
        if (ScriptedDisc* d = Find(drive))
            return d->status;
        return {};
    }
    std::int32_t Erase(const DiscDrive& drive, std::int32_t method, std::int32_t speed) override {
        Gate();
        std::lock_guard l(m_Script->lock);
        ++m_Script->erases;
        m_Script->lastMethod = method;
        m_Script->lastSpeed = speed;
        ScriptedDisc* d = Find(drive);
        if (!d)
            return kDiscFailed;
        if (d->eraseResult == kDiscOk && d->hasAfterErase)
            d->status = d->afterErase;
        return d->eraseResult;
    }
    std::int32_t Write(const DiscDrive& drive, IDiscImage& image, std::int32_t speed, bool close,
                       const DiscProgress& progress) override {
        std::vector<std::int32_t> states;
        std::int32_t result = kDiscFailed;
        std::string sessions;
        {
            std::lock_guard l(m_Script->lock);
            ++m_Script->writes;
            m_Script->lastSpeed = speed;
            m_Script->lastClose = close;
            if (ScriptedDisc* d = Find(drive)) {
                states = d->writeStates;
                result = d->writeResult;
                if (d->writesSessions)
                    sessions = d->status.sessionImage;
            }
        }
        if (!sessions.empty()) {
            const Result r = image.WriteToDrive("stdio:" + sessions, speed, close, progress);
            return r == S_OK ? kDiscOk : r == S_FALSE ? kDiscCancelled : kDiscFailed;
        }
        std::int64_t blocks = 0;
        for (std::size_t i = 0; i < states.size(); ++i) {
            if (i == 1)
                Gate(); // held after the first lead-in report
            if (states[i] == 11)
                blocks += 100;
            if (progress && progress(states[i], blocks))
                return kDiscCancelled;
        }
        return result;
    }

private:
    ScriptedDisc* Find(const DiscDrive& drive) {
        for (auto& d : m_Script->drives)
            if (d.drive.path == drive.path)
                return &d;
        return nullptr;
    }
    void Gate(bool always = false) {
        std::unique_lock l(m_Script->lock);
        if (!m_Script->gated && !always)
            return;
        m_Script->running = true;
        m_Script->changed.notify_all();
        m_Script->changed.wait(l, [&] { return m_Script->open; });
        m_Script->running = false;
        m_Script->open = false;
    }
    std::shared_ptr<Script> m_Script;
};

} // namespace media
