#pragma once
// A stop shared between the thread that runs transfers and any thread that wants them ended: a
// raised stop makes every transfer holding it give up at once, also one waiting on a silent
// server (the transfer's hook shuts its connection down), and makes every later one fail before
// it sends. Clear makes it usable again once no transfer runs.

#include <functional>
#include <list>
#include <mutex>

namespace qc::http {

class TransferStop {
public:
    class Hook;

    // Raises the stop and runs every attached hook (from the calling thread).
    void Raise();
    // Lowers the stop; hooks attached meanwhile stay attached.
    void Clear();
    bool Raised() const;

    // Attaches fn for the life of the returned hook; a stop already raised runs it at once.
    [[nodiscard]] Hook Attach(std::function<void()> fn);

    class Hook {
    public:
        Hook() = default;
        Hook(Hook&& other) noexcept;
        Hook& operator=(Hook&& other) noexcept;
        Hook(const Hook&) = delete;
        Hook& operator=(const Hook&) = delete;
        // Detaches; once it returns the hook's function is not running and never runs again.
        ~Hook();
        void Detach();

    private:
        friend class TransferStop;
        TransferStop* m_Stop = nullptr;
        std::list<std::function<void()>>::iterator m_At;
    };

private:
    mutable std::mutex m_Mutex;
    bool m_Raised = false;
    std::list<std::function<void()>> m_Hooks;
};

} // namespace qc::http
