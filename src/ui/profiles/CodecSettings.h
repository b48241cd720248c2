#pragma once
// The "Configure..." buttons of the generic profile page: the codec's settings dialog for the
// current profile, then the page shows the profile again. Most codecs ask the application's
// profile configuration; MPEG-4 and XviD open the program's own XviD settings; the Video for
// Windows codecs (DivX, the On2 VP6 profiles, Lagarith) are configured by their driver, with the
// bit rate carried to and from the codec's registry settings around it. This system has no Video
// for Windows drivers, so the driver step finds none and only the registry transfers run.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/window/core/Dialog.h"

namespace qc::ui {

class CAVIProfilesEditor;

// The registry keys of the codecs' own settings.
inline constexpr const char* kDivXSettingsKey = "Software\\DivXNetworks\\DivX4Windows\\";
inline constexpr const char* kDivXBitrateValue = "Bitrate";
inline constexpr const char* kOn2SettingsValue = "bSettings";
// The most bytes of an On2 settings block that are read or written.
inline constexpr std::size_t kOn2SettingsMax = 102400;
// "Software\On2 Technologies\VFW Encoder/Decoder Settings\" followed by the profile name.
std::string On2SettingsKey(const std::string& profile);

// The handler the page's two buttons call (installed by default).
void ConfigureCodecSettings(wk::Dialog& page, bool audio);
void OnBnClickedConfigureVideo(CAVIProfilesEditor& page);
void OnBnClickedConfigureAudio(CAVIProfilesEditor& page);

// The driver dialog of a Video for Windows codec (fcc: its four characters, lowest byte first).
void ConfigureVfwCodec(wk::Dialog& page, std::uint32_t fcc);
// Called where the driver's dialog would run when no driver opens (tests change the codec's
// settings there); empty by default.
void SetVfwDialogHook(std::function<void(std::uint32_t fcc)> hook);

// The current profile's video bit rate to and from the codecs' registry settings.
void WriteDivXBitrate(CAVIProfilesEditor& page, const std::string& key);
void ReadDivXBitrate(CAVIProfilesEditor& page, const std::string& key);
void WriteOn2Bitrate(CAVIProfilesEditor& page, const std::string& key);
void ReadOn2Bitrate(CAVIProfilesEditor& page, const std::string& key);

} // namespace qc::ui
