#include "settings/appsettings/PlayerAudio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "settings/params/AppParams.h"

namespace qc::settings {

std::int32_t PlayerBalance(std::int32_t volumeBalance) {
    if (volumeBalance == 0)
        return 0;
    const double magnitude = std::abs(double(volumeBalance));
    const double a = std::max(0.01, (100.0 - magnitude) / 100.0);
    // 10000 × ln(a) / ln(100), as a base-100 logarithm so that a = 0.01 gives exactly -10000.
    const std::int32_t balance = std::int32_t(std::trunc(10000.0 * std::log10(a) / 2.0));
    return volumeBalance > 0 ? -balance : balance;
}

std::int32_t PlayerVolume(std::int32_t volumePercent, bool mute) {
    if (mute)
        return -10000;
    // The factor is 2171, not 10000 / ln(100): 1 % and below give -9997, not silence.
    return std::int32_t(std::trunc(std::log(std::max(0.01, volumePercent / 100.0)) * 2171.0));
}

void ApplyPlayerAudioSettings(IPlayerAudioOutput* player, std::int32_t volumePercent, bool mute) {
    if (!player)
        return;
    AppParams& params = GetAppParams();
    // The newer audio interface is there on every system this program runs on.
    if (params.AudioRender < 0)
        params.AudioRender = 1;
    player->SetInt32Property("UseAudioAPI", params.AudioRender != 0 ? 1 : 0);
    player->SetAudioDevice(params.AudioPlayerDevice);
    player->SetBalance(PlayerBalance(params.VolumeBalance));
    player->SetVolume(PlayerVolume(volumePercent, mute));
}

bool AttachPlayerToWindow(IPlayerAudioOutput* player, void* window,
                          const std::vector<std::int32_t>& rendererKinds) {
    if (!player)
        return false;
    for (std::int32_t kind : rendererKinds) {
        player->SetRendererKind(kind);
        if (player->AttachToWindow(window) >= 0)
            return true;
    }
    return false;
}

} // namespace qc::settings
