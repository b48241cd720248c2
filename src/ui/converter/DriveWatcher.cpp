/*
 * Polls the machine's optical drives on a background thread and turns what it finds into menu
 * items. Start fills the drive list before the thread exists; Run then waits, lets RunPass query
 * the drives in turn, and posts WM_DRIVES_CHANGED when an entry changed. A query combines sysfs,
 * the mounts table and libblkid into a DiscVolume, which DriveLabel makes into text. The list is
 * shared with callers under m_mtxDrives, while m_mtxWake guards the wake flag that lets Stop cut
 * the wait short.
 */
#include "ui/converter/DriveWatcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <blkid/blkid.h>

#include "base/resources/ResourceStore.h"
#include "platform/win/Log.h"
#include "platform/window/core/Wnd.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {

namespace fs = std::filesystem;

namespace {

// The pause before a pass, not a fixed period: the time the queries take comes on top of it.
constexpr auto kPassWait = std::chrono::milliseconds(200);

// Reads to the end of the stream instead of asking for a size first, since files under /proc
// report a size of 0. A file that cannot be opened gives an empty string.
std::string ReadSmallFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The fields of /proc/self/mounts write space, tab, newline and backslash as octal escapes.
std::string UnescapeMountField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // An escape needs three digits after the backslash; anything shorter is copied as it
        // stands. For "\040" the sum is 0 * 64 + 4 * 8 + 0 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::isdigit(static_cast<unsigned char>(field[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 3]))) {
            out +=
                char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            // Skips the three digits; the loop's own step passes the backslash.
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Follows symbolic links, so two names of one device compare equal. A path that cannot be resolved
// comes back unchanged and is then compared as plain text.
std::string Canonical(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::canonical(path, ec);
    return ec ? path : p.string();
}

// An empty mount point has to be refused first: joined to the folder name it would give a relative
// path, looked up in the current directory.
bool HasVideoTs(const std::string& mount) {
    if (mount.empty())
        return false;
    std::error_code ec;
    // Discs mounted without the case mapping of the disc's file system show the names in lower
    // case.
    const std::string folder = "VIDEO_TS", info = folder + ".IFO";
    std::string lowerFolder = folder, lowerInfo = info;
    for (std::string* s : {&lowerFolder, &lowerInfo})
        for (char& c : *s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
    // The names must be wholly upper or wholly lower case; a mix of the two is not found. With the
    // error code, a failing lookup counts as false and does not throw.
    return fs::is_regular_file(fs::path(mount) / folder / info, ec) ||
           fs::is_regular_file(fs::path(mount) / lowerFolder / lowerInfo, ec);
}

// The length of the UTF-8 sequence at s[i], or 0 when it is not one.
size_t Utf8Length(const std::string& s, size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    std::uint32_t cp = 0;
    if (b < 0x80)
        return 1;
    if ((b & 0xE0) == 0xC0)
        n = 2, cp = b & 0x1F;
    else if ((b & 0xF0) == 0xE0)
        n = 3, cp = b & 0x0F;
    else if ((b & 0xF8) == 0xF0)
        n = 4, cp = b & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the string is refused before its missing bytes are read.
    if (i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // The smallest code point that needs n bytes, indexed by n. It refuses overlong forms: C0 80
    // decodes to 0, below the 0x80 required for two bytes. Surrogates and values above 0x10FFFF
    // are refused as well.
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Strips spaces alone; a tab or newline at the ends stays and is later shown as an escape. Text
// made up of spaces becomes empty.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

class SystemDriveEnumerator : public IDriveEnumerator {
public:
    std::vector<std::string> ListDrives() override {
        std::vector<std::string> names;
        std::error_code ec;
        // Errors end the loop instead of throwing, so an unreadable /sys/block gives the drives
        // found up to then, or none.
        for (fs::directory_iterator it("/sys/block", ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.rfind("sr", 0) == 0)
                names.push_back(name);
        }
        // sr0, sr1, ..., sr10 in number order.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            // Comparing lengths first puts sr2 before sr10; plain text order would put sr10 first.
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        std::vector<std::string> roots;
        for (const std::string& n : names)
            roots.push_back("/dev/" + n);
        return roots;
    }

    std::optional<DiscVolume> QueryDrive(const std::string& root) override {
        const std::string name = fs::path(root).filename().string();
        // No medium: the kernel reports a size of 0 sectors; sysfs answers without touching the
        // drive.
        const std::string size = ReadSmallFile(fs::path("/sys/block") / name / "size");
        // An empty text means the size file could not be read, for instance because the device is
        // gone; it is treated like a drive without a disc.
        if (size.empty() || std::strtoll(size.c_str(), nullptr, 10) <= 0)
            return std::nullopt;
        DiscVolume v;
        v.mountPoint = FindOpticalDiscMount(root, ReadSmallFile("/proc/self/mounts"));
        v.hasVideoTs = HasVideoTs(v.mountPoint);
        v.name = ReadLabel(root);
        return v;
    }

private:
    static std::string ReadLabel(const std::string& device) {
        // With O_NONBLOCK the open does not wait for a disc to become ready. O_CLOEXEC keeps the
        // descriptor out of programs started meanwhile.
        const int fd = ::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return {};
        std::string label;
        if (blkid_probe probe = blkid_new_probe()) {
            if (blkid_probe_set_device(probe, fd, 0, 0) == 0) {
                blkid_probe_enable_superblocks(probe, 1);
                blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL);
                const char* value = nullptr;
                // Only 0 is a clear result: the safe probe also returns other values when it finds
                // nothing or finds conflicting signatures, and the label then stays empty.
                if (blkid_do_safeprobe(probe) == 0 &&
                    blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0 && value)
                    label = value;
            }
            // The value belongs to the probe, so it had to be copied into label before this call.
            blkid_free_probe(probe);
        }
        ::close(fd);
        return label;
    }
};

} // namespace

// A missing resource gives nullopt silently; one that is there but does not parse is also logged.
std::optional<wk::Menu> LoadConverterMenu(UINT id) {
    const auto text =
        resources::ResourceStore::Current().Load("CONVERTER_MENU", std::to_string(id));
    if (!text)
        return std::nullopt;
    auto menu = ParseMenuXml(*text);
    if (!menu)
        QC_LOG_WARNING("Converter menu %u cannot be read", id);
    return menu;
}

std::unique_ptr<IDriveEnumerator> CreateSystemDriveEnumerator() {
    return std::make_unique<SystemDriveEnumerator>();
}

std::string FindOpticalDiscMount(const std::string& device, const std::string& mountsText) {
    const std::string wanted = Canonical(device);
    std::istringstream lines(mountsText);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string source, target;
        if (!(fields >> source >> target))
            continue;
        source = UnescapeMountField(source);
        // The exact name is tried first. Links are resolved only for sources under /dev/, so
        // entries such as "sysfs" are not looked up as paths. The first matching line wins.
        if (source == device || (source.rfind("/dev/", 0) == 0 && Canonical(source) == wanted))
            return UnescapeMountField(target);
    }
    return {};
}

std::string EscapeLabelText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const size_t n = Utf8Length(text, i);
        // A bad byte is escaped alone and the scan goes on at the next one, so valid text after it
        // survives: FF followed by "DISC" becomes "\xFFDISC".
        if (n == 0 || b < 0x20 || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(b));
            out += hex;
            ++i;
            continue;
        }
        out.append(text, i, n);
        i += n;
    }
    return out;
}

// Case is changed before escaping, otherwise the hex digits would be lowered too and \x0A would
// read \x0a. "MY_DVD" becomes "My_dvd".
std::string DriveLabel(const std::string& root, const std::optional<DiscVolume>& volume) {
    std::string label = root + "   ";
    if (!volume)
        return label + "[No disc]";
    if (!volume->hasVideoTs)
        return label + "[Disc is not DVD]";
    std::string name = Trim(volume->name);
    if (name.empty())
        return label + "[DVD hasn't name]";
    // Letters of the Latin alphabet change case; other characters stay as they are.
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x80)
            name[i] = char(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return label + "[" + EscapeLabelText(name) + "]";
}

CDriveWatcher::CDriveWatcher(std::unique_ptr<IDriveEnumerator> enumerator)
    : m_pEnumerator(std::move(enumerator)) {}

CDriveWatcher::~CDriveWatcher() {
    Stop();
}

void CDriveWatcher::Start(wk::HWND notify) {
    // A second Start does nothing until Stop has joined the thread.
    if (m_Thread.joinable() || !m_pEnumerator)
        return;
    m_hNotify = notify;
    ListDrives();
    m_bStopDrives = 0;
    {
        std::lock_guard lock(m_mtxWake);
        // Stop can leave the flag set when the thread ended without consuming it; clearing it
        // gives a restarted thread its normal first wait.
        m_bWake = false;
    }
    m_Thread = std::thread([this] { Run(); });
}

void CDriveWatcher::ListDrives() {
    if (!m_pEnumerator)
        return;
    // The drives are enumerated before the lock is taken. RunPass reads the count once and then
    // indexes the list, so it must not be refilled during a pass.
    const std::vector<std::string> roots = m_pEnumerator->ListDrives();
    std::lock_guard lock(m_mtxDrives);
    m_vecDrives.clear();
    for (const std::string& root : roots) {
        if (int(m_vecDrives.size()) == kMaxDrives)
            break;
        m_vecDrives.push_back(DriveEntry{root, {}, false, {}});
    }
}

void CDriveWatcher::Stop() {
    // The stop flag is set before the wake, so the woken thread finds it. Setting m_bWake under
    // the mutex means the notification cannot slip in between the thread's test of the flag and
    // its sleep.
    m_bStopDrives = 1;
    {
        std::lock_guard lock(m_mtxWake);
        m_bWake = true;
    }
    m_cvWake.notify_all();
    // Every query ends on its own (sysfs, a non-blocking open), so waiting cannot hang; the thread
    // is never left behind with the list it writes.
    if (m_Thread.joinable())
        m_Thread.join();
}

void CDriveWatcher::Run() {
    while (!m_bStopDrives) {
        {
            std::unique_lock lock(m_mtxWake);
            // The wait comes before the pass, so the first labels appear a moment after Start. The
            // predicate ignores spurious wake-ups.
            m_cvWake.wait_for(lock, kPassWait, [this] { return m_bWake; });
            m_bWake = false;
        }
        if (m_bStopDrives)
            break;
        // Posting does not wait for the window to handle the message. Without a window the passes
        // still run and update the list.
        if (RunPass() && m_hNotify)
            wk::PostMessage(m_hNotify, WM_DRIVES_CHANGED, 1, 0);
    }
}

bool CDriveWatcher::RunPass() {
    bool changed = false;
    const int count = GetDriveCount();
    for (int i = 0; i < count; ++i) {
        std::string root;
        {
            std::lock_guard lock(m_mtxDrives);
            root = m_vecDrives[size_t(i)].root;
        }
        // The query runs without the lock, so the menu never waits for a drive.
        const std::optional<DiscVolume> volume = m_pEnumerator->QueryDrive(root);
        const std::string label = DriveLabel(root, volume);
        const bool video = volume && volume->hasVideoTs;
        {
            std::lock_guard lock(m_mtxDrives);
            DriveEntry& e = m_vecDrives[size_t(i)];
            // A new mount point alone is stored but does not count as a change. After ListDrives
            // the labels are empty, so the first pass over a drive reports one.
            if (e.hasVideoDvd != video || e.label != label)
                changed = true;
            e.label = label;
            e.hasVideoDvd = video;
            e.mountPoint = volume ? volume->mountPoint : std::string();
        }
        // Tested after storing, so the answer of the query that was running is kept and the
        // remaining drives are skipped.
        if (m_bStopDrives)
            break;
    }
    return changed;
}

std::vector<DriveEntry> CDriveWatcher::GetDrives() const {
    std::lock_guard lock(m_mtxDrives);
    return m_vecDrives;
}

int CDriveWatcher::GetDriveCount() const {
    std::lock_guard lock(m_mtxDrives);
    return int(m_vecDrives.size());
}

std::string CDriveWatcher::GetDvdPath(int index) const {
    std::lock_guard lock(m_mtxDrives);
    if (index < 0 || index >= int(m_vecDrives.size()))
        return {};
    const DriveEntry& e = m_vecDrives[size_t(index)];
    if (e.mountPoint.empty())
        return {};
    // "/media/u/dvd" becomes "/media/u/dvd/", while a path already ending in a slash is left
    // alone.
    return e.mountPoint.back() == '/' ? e.mountPoint : e.mountPoint + "/";
}

bool CDriveWatcher::IsDriveItemEnabled(int index) const {
    std::lock_guard lock(m_mtxDrives);
    if (index < 0 || index >= int(m_vecDrives.size()))
        return true;
    return m_vecDrives[size_t(index)].hasVideoDvd;
}

wk::Menu CDriveWatcher::BuildMenu() const {
    wk::Menu popup;
    std::optional<wk::Menu> menu = LoadConverterMenu(IDR_CONVERTER_DVD_MENU);
    // When the menu cannot be loaded the popup starts empty, and the drives are still added to it.
    if (menu && menu->GetSubMenu(1))
        popup = *menu->GetSubMenu(1);
    std::lock_guard lock(m_mtxDrives);
    int before = 0;
    // Finds the placeholder's position; without one the count runs to the end and the drives are
    // appended.
    while (before < popup.GetMenuItemCount() && popup.GetMenuItemID(before) != ID_DRIVES_NOT_FOUND)
        ++before;
    for (size_t i = 0; i < m_vecDrives.size(); ++i) {
        const DriveEntry& e = m_vecDrives[i];
        // Ids follow the list index, so the third drive gets 34799 + 2 = 34801. A drive not yet
        // queried has no label and shows its device name.
        popup.InsertMenu(UINT(before++),
                         wk::MF_BYPOSITION | (e.hasVideoDvd ? wk::MF_ENABLED : wk::MF_GRAYED),
                         ID_FIRST_DRIVE + UINT(i), e.label.empty() ? e.root : e.label);
    }
    if (!m_vecDrives.empty())
        popup.DeleteMenu(ID_DRIVES_NOT_FOUND, wk::MF_BYCOMMAND);
    return popup;
}

} // namespace qc::ui
