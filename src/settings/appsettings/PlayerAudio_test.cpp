/*
 * Checks how balance and volume settings are converted, which calls a player receives and in what
 * order, and how renderer kinds are tried. Most tests use a player that only records its calls;
 * the last one goes through the adapter to the media layer's own player. The functions read the
 * shared application parameters and may write them, so the tests set the values they need before
 * each run.
 */
#include "settings/appsettings/PlayerAudio.h"

#include <algorithm>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/media/player/PlayerObjects.h"
#include "platform/media/player/Presenters.h"
#include "settings/appsettings/PlayerAudioAdapter.h"
#include "settings/params/AppParams.h"

namespace qc::settings {
namespace {

// A player that records what it is told; AttachToWindow answers from a list per renderer kind.
class RecordingPlayer : public IPlayerAudioOutput {
public:
    // One text per call, in order, so a single comparison checks both the values and their
    // sequence.
    std::vector<std::string> calls;
    std::vector<std::int32_t> acceptedKinds;
    // The kind set last. AttachToWindow answers by it, so a kind must be set before each attempt.
    std::int32_t kind = -1;

    void SetInt32Property(const std::string& name, std::int32_t value) override {
        calls.push_back(name + "=" + std::to_string(value));
    }
    void SetAudioDevice(std::int32_t device) override {
        calls.push_back("device=" + std::to_string(device));
    }
    void SetBalance(std::int32_t balance) override {
        calls.push_back("balance=" + std::to_string(balance));
    }
    void SetVolume(std::int32_t volume) override {
        calls.push_back("volume=" + std::to_string(volume));
    }
    void SetRendererKind(std::int32_t k) override {
        kind = k;
        calls.push_back("kind=" + std::to_string(k));
    }
    std::int32_t AttachToWindow(void*) override {
        const bool ok =
            std::find(acceptedKinds.begin(), acceptedKinds.end(), kind) != acceptedKinds.end();
        calls.push_back(ok ? "attach ok" : "attach failed");
        // The top bit makes this negative as a 32-bit integer, which AttachPlayerToWindow takes as
        // a refusal.
        return ok ? 0 : std::int32_t(0x80004005u);
    }
};

// Balance 50 leaves a = 0.5, and 10000 × log10(0.5) / 2 = -1505.1, cut to -1505 and turned
// positive for the right side. 99, 100 and 150 all end at the lower bound a = 0.01 and so at the
// full 10000.
TEST(PlayerAudio, BalanceAndVolumeInHundredthsOfADecibel) {
    // clang-format off
    const std::pair<int, int> balances[] = {
        {100, 10000}, {-100, -10000}, {0, 0}, {-50, -1505}, {50, 1505}, {99, 10000}, {-99, -10000},
        {150, 10000}, {1, 21}, {-1, -21},
    };
    // For 50 %, ln(0.5) × 2171 = -1504.8 is cut to -1504, one off the -1505 of the balance. 0 % is
    // raised to 0.01 and therefore equals 1 %.
    const std::pair<int, int> volumes[] = {{100, 0}, {50, -1504}, {1, -9997}, {0, -9997}};
    // clang-format on
    for (auto [v, balance] : balances)
        EXPECT_EQ(PlayerBalance(v), balance) << v;
    for (auto [volume, value] : volumes)
        EXPECT_EQ(PlayerVolume(volume, false), value) << volume;
    EXPECT_EQ(PlayerVolume(100, true), -10000);
}

TEST(PlayerAudio, SettingsReachThePlayerAndAnUndecidedRendererIsDecided) {
    AppParams& params = GetAppParams();
    const auto saved =
        std::tuple(params.AudioRender, params.AudioPlayerDevice, params.VolumeBalance);
    // A negative value means not decided yet.
    params.AudioRender = -1;
    params.AudioPlayerDevice = 3;
    params.VolumeBalance = -50;
    RecordingPlayer player;
    ApplyPlayerAudioSettings(&player, 50, false);
    EXPECT_EQ(params.AudioRender, 1); // decided once and kept
    EXPECT_EQ(player.calls, (std::vector<std::string>{"UseAudioAPI=1", "device=3", "balance=-1505",
                                                      "volume=-1504"}));
    // Zero is a decision already made, so it must be kept and passed on as 0.
    params.AudioRender = 0;
    player.calls.clear();
    ApplyPlayerAudioSettings(&player, 100, true);
    EXPECT_EQ(params.AudioRender, 0);
    // Muting replaces the volume only; device and balance are still sent.
    EXPECT_EQ(player.calls, (std::vector<std::string>{"UseAudioAPI=0", "device=3", "balance=-1505",
                                                      "volume=-10000"}));
    ApplyPlayerAudioSettings(nullptr, 100, false); // nothing happens without a player
    // The parameters are shared by the whole process, so the old values go back for later tests.
    std::tie(params.AudioRender, params.AudioPlayerDevice, params.VolumeBalance) = saved;
}

TEST(PlayerAudio, RendererKindsAreTriedInOrder) {
    RecordingPlayer player;
    player.acceptedKinds = {0};
    EXPECT_TRUE(AttachPlayerToWindow(&player, nullptr, {11, 10, 0}));
    EXPECT_EQ(player.calls, (std::vector<std::string>{"kind=11", "attach failed", "kind=10",
                                                      "attach failed", "kind=0", "attach ok"}));
    player.calls.clear();
    player.acceptedKinds = {11, 0};
    // 11 is accepted at once, so kinds 1 and 0 are not even set, although 0 would work too.
    EXPECT_TRUE(AttachPlayerToWindow(&player, nullptr, {11, 1, 0}));
    EXPECT_EQ(player.calls, (std::vector<std::string>{"kind=11", "attach ok"}));
    player.calls.clear();
    EXPECT_FALSE(AttachPlayerToWindow(&player, nullptr, {}));
    EXPECT_TRUE(player.calls.empty());
    player.acceptedKinds.clear();
    EXPECT_FALSE(AttachPlayerToWindow(&player, nullptr, {11, 10}));
    EXPECT_FALSE(AttachPlayerToWindow(nullptr, nullptr, {11, 10, 0}));
}

} // namespace
} // namespace qc::settings

namespace qc::settings {
namespace {

// The media layer's player takes the settings through the adapter: "UseAudioAPI", device, balance
// and volume on its output control, the window as its presenter.
TEST(PlayerAudioAdapter, MediaPlayerTakesTheSettings) {
    auto player = media::Query<media::IPlayer>(media::CreatePlayer());
    ASSERT_TRUE(player);
    // Only the player is given, so the adapter fetches the output control from it. The values are
    // read back below through the player's own control.
    CPlayerAudioAdapter adapter(player.Get());
    AppParams& params = GetAppParams();
    params.AudioRender = 0;
    params.AudioPlayerDevice = 2;
    params.VolumeBalance = -50;
    ApplyPlayerAudioSettings(&adapter, 50, false);
    media::Ref<media::Object> object;
    ASSERT_EQ(player->GetAudioOutput(object), S_OK);
    auto output = media::Query<media::IPlayerAudioOutput>(object);
    // Each start value differs from the expected one, so a getter that writes nothing is noticed.
    std::int32_t api = -1, device = -1, balance = 0, volume = 0;
    EXPECT_EQ(output->GetInt32Property("UseAudioAPI", &api), S_OK);
    EXPECT_EQ(output->GetAudioDevice(&device), S_OK);
    EXPECT_EQ(output->GetBalance(&balance), S_OK);
    EXPECT_EQ(output->GetVolume(&volume), S_OK);
    EXPECT_EQ(std::tie(api, device, balance, volume), std::make_tuple(0, 2, -1505, -1504));
    auto presenter = media::MakeRef<media::CRecordingPresenter>(0, 0);
    EXPECT_TRUE(AttachPlayerToWindow(&adapter, presenter.Get(), {11, 10, 0}));
    // Without a player every attempt returns E_POINTER, so all three kinds fail.
    CPlayerAudioAdapter none(nullptr);
    EXPECT_FALSE(AttachPlayerToWindow(&none, presenter.Get(), {11, 10, 0}));
}

} // namespace
} // namespace qc::settings
