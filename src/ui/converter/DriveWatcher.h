#pragma once
// The optical drives of a converter window: one background thread per window names the disc in
// each drive and tells whether it holds a video DVD; the "Open DVD" drop-down lists them. The
// drives are reached through an enumerator, so tests give their own.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/core/Menu.h"

namespace qc::ui {

// The window message posted after a pass that changed an entry (wparam 1).
constexpr UINT WM_DRIVES_CHANGED = 1207;
constexpr UINT ID_DRIVES_NOT_FOUND = 34796;
constexpr UINT ID_DVD_FROM_HDD = 34798;
constexpr UINT ID_FIRST_DRIVE = 34799;
constexpr int kMaxDrives = 26;
constexpr UINT ID_LAST_DRIVE = ID_FIRST_DRIVE + kMaxDrives - 1;
// The converter window's own menu of the "Open DVD" drop-down (second popup).
constexpr UINT IDR_CONVERTER_DVD_MENU = 146;

// One optical drive: its device (the root shown in the menu), the menu text, whether it holds a
// video DVD, and where its disc is mounted (empty when not mounted).
struct DriveEntry {
    std::string root;
    std::string label;
    bool hasVideoDvd = false;
    std::string mountPoint;
};

// What a query of one drive finds: nullopt when there is no disc or it cannot be read.
struct DiscVolume {
    std::string name;        // the volume label, as the disc holds it
    std::string mountPoint;  // empty when the disc is not mounted
    bool hasVideoTs = false; // "VIDEO_TS/VIDEO_TS.IFO" under the mount point
};

class IDriveEnumerator {
public:
    virtual ~IDriveEnumerator() = default;
    // The optical drives, in device order.
    virtual std::vector<std::string> ListDrives() = 0;
    // One drive's disc. Must not hang: a drive spinning up may take its time, but no longer.
    virtual std::optional<DiscVolume> QueryDrive(const std::string& root) = 0;
};

// A menu of the converter window's own resources (their ids collide with the editor's menus).
std::optional<wk::Menu> LoadConverterMenu(UINT id);

// The drives of this machine: /sys/block/sr*, the disc's label through libblkid, its mount point
// from /proc/self/mounts.
std::unique_ptr<IDriveEnumerator> CreateSystemDriveEnumerator();

// The mount point of a block device in a mounts table (the text of /proc/self/mounts; octal
// escapes undone), or empty.
std::string FindOpticalDiscMount(const std::string& device, const std::string& mountsText);

// The menu text of a drive: root, three spaces, then "[No disc]", "[DVD hasn't name]", the
// bracketed volume name with only its first letter in capitals, or "[Disc is not DVD]". Control
// characters and bytes that are not UTF-8 are shown as \xNN.
std::string DriveLabel(const std::string& root, const std::optional<DiscVolume>& volume);
// Control characters and bytes that are not UTF-8 as \xNN; other text as it is.
std::string EscapeLabelText(const std::string& text);

class CDriveWatcher {
public:
    explicit CDriveWatcher(std::unique_ptr<IDriveEnumerator> enumerator);
    ~CDriveWatcher();
    CDriveWatcher(const CDriveWatcher&) = delete;
    CDriveWatcher& operator=(const CDriveWatcher&) = delete;

    // Lists the drives (once) and starts the thread; notify gets WM_DRIVES_CHANGED.
    void Start(wk::HWND notify);
    // Fills the list with the enumerator's drives, each without a label (at most 26).
    void ListDrives();
    // Asks the thread to stop, wakes it and waits for it: a running query ends first.
    void Stop();
    bool IsRunning() const { return m_Thread.joinable(); }
    bool IsStopRequested() const { return m_bStopDrives != 0; }

    std::vector<DriveEntry> GetDrives() const;
    int GetDriveCount() const;
    // The path of the DVD in the drive (its mount point with a trailing "/"), or empty.
    std::string GetDvdPath(int index) const;
    // Whether the drive item of that index may be chosen: outside the list, or a video DVD.
    bool IsDriveItemEnabled(int index) const;

    // The "Open DVD" popup: one item per drive (34799 + index, greyed without a video DVD)
    // before "Drives not found", which goes when a drive exists; then "From HDD drive...".
    wk::Menu BuildMenu() const;

    // One pass over every drive, as the thread makes it; true when an entry changed.
    bool RunPass();

private:
    void Run();

    std::unique_ptr<IDriveEnumerator> m_pEnumerator;
    mutable std::recursive_mutex m_mtxDrives;
    std::vector<DriveEntry> m_vecDrives;
    std::atomic<int> m_bStopDrives{0};
    std::mutex m_mtxWake;
    std::condition_variable m_cvWake;
    bool m_bWake = false;
    std::thread m_Thread;
    wk::HWND m_hNotify = 0;
};

} // namespace qc::ui
