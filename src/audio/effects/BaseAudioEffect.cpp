/*
 * Gives audio effects their shared parameters, the project's unit conversions and the common part
 * of a processor's configuration. The constructor declares one table of rows, and grid, load and
 * processor code reach the parameters through references into it. To build audio, an effect takes
 * its span from ApplicableSpan, creates the objects with CreateProcessorParts, fills the bag
 * through SetCommonProperties and passes everything to Connect. Class ids decide which shared
 * settings apply, and grid and processor properties ask the same two predicates, so what is shown
 * matches what is sent.
 */
#include "audio/effects/BaseAudioEffect.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/project/ProjectSettings.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/ProcessorKeys.h"
#include "platform/win/Log.h"

const FMTID FMTID_AudioEffectSettings = {
    0x30AB2E9B, 0xEC15, 0x40FD, {0xB3, 0x2F, 0x78, 0x0E, 0x2C, 0xB0, 0x06, 0x99}};
const FMTID FMTID_AudioEffectSmoothing = {
    0x1174CFFC, 0xD619, 0x4A20, {0xB8, 0xE6, 0x3A, 0x05, 0x75, 0x24, 0xE0, 0xBE}};

namespace {

using namespace qc::params;

// The settings every audio effect shares: smoothing at both ends and the strength per channel.
// The times take the language's direction texts over their own.
// clang-format off
constexpr ParamDeclaration kShared[] = {
    Category("AudioSettings").Texts(27000, "Audio effect settings"),
    KeyedSwitch("SmoothEnabled", true).Texts(27001, "Enable smoothing").Expanded(),
    Keyed("LSmoothTime", 20).Texts(27002, "Duration at the beginning")
        .TextKeyOver("Common.EffectDirectionMode0").Range(0, 200).Unit("ms").Edit(5).Flags(4)
        .Under("SmoothEnabled"),
    Keyed("RSmoothTime", 20).Texts(27003, "Duration at the end")
        .TextKeyOver("Common.EffectDirectionMode1").Range(0, 200).Unit("ms").Edit(5).Flags(4)
        .Under("SmoothEnabled"),
    KeyedSwitch("StrengthPerCh", false).Caption("Effect strength per channel")
        .TextKeyOver("Audio.StrengthPerCh"),
    Keyed("LeftStrength", 10000).Caption("Left channel").TextKeyOver("Audio.LeftChannel")
        .Range(0, 10000).Unit("%").Divider(100).Edit(5).Flags(16).Under("StrengthPerCh"),
    Keyed("CenterStrength", 10000).Caption("Center channel").TextKeyOver("Audio.CenterChannel")
        .Range(0, 10000).Unit("%").Divider(100).Edit(5).Flags(16).Under("StrengthPerCh"),
    Keyed("RightStrength", 10000).Caption("Right channel").TextKeyOver("Audio.RightChannel")
        .Range(0, 10000).Unit("%").Divider(100).Edit(5).Flags(16).Under("StrengthPerCh"),
};
// clang-format on
constexpr const ParamDeclaration& kCategory = kShared[0];
// These names are tied to positions in the table. A row inserted or moved there has to be followed
// here, or Declared would fetch a neighbour's parameter.
constexpr const ParamDeclaration& kSmooth = kShared[1];
constexpr const ParamDeclaration& kLeftTime = kShared[2];
constexpr const ParamDeclaration& kRightTime = kShared[3];
constexpr const ParamDeclaration& kPerChannel = kShared[4];
constexpr const ParamDeclaration& kLeft = kShared[5];
constexpr const ParamDeclaration& kCenter = kShared[6];
constexpr const ParamDeclaration& kRight = kShared[7];

const qc::project::CProjectSettings* ProjectOf(const CBaseObject& o) {
    return dynamic_cast<const qc::project::CProjectSettings*>(o.GetProject());
}

bool ClassIn(const CBaseObject& o, std::initializer_list<int> ids) {
    return std::find(ids.begin(), ids.end(), o.GetClassId()) != ids.end();
}

// Turns key positions, which are fractions of the duration, into times: with d = 2000 and b = 0,
// position 0.5 becomes 1000 ms. Entries follow the key order and may repeat times already in the
// list, so the caller sorts and removes duplicates.
template <class P> void AppendKeyTimes(const P& p, double d, double b, AudioKeyTimes& out) {
    auto push = [&](double t, double v) {
        // The cap counts what the list already holds, so two parameters collected into one list
        // share the 4096 entries.
        if (out.size() < kMaxAudioKeyTimes)
            out.push_back({t, v});
    };
    const int mode = p.GetChangingMode();
    if (mode > 1) {
        for (const auto& k : p.GetPoints()) {
            push(k->m_Position * d + b, double(k->m_Value));
            if (mode == 3 || mode == 4)
                for (const auto& [pos, val] : k->GetTrajectory())
                    push(pos * d + b, val);
        }
    } else if (p.GetKeyPointCount() > 0) {
        // Modes up to 1 give a start and an end entry, the end repeating the first value unless
        // mode 1 takes the last key. A constant therefore still yields two times; without key
        // points nothing is added.
        push(b, double(p.FirstKey()->m_Value));
        push(b + d, double(mode == 1 ? p.LastKey()->m_Value : p.FirstKey()->m_Value));
    }
}

// The first key of a switch or a whole value (0 without the parameter).
int FirstKeyOf(const CBaseParameter* p) {
    if (!p)
        return 0;
    if (const auto* flag = dynamic_cast<const CParameterComplexBool*>(p))
        return flag->GetKeyValueAt(0) ? 1 : 0;
    std::int32_t v = 0;
    p->GetKeyValue(0, &v);
    return v;
}

} // namespace

const ObjectClass CBaseAudioEffect::kClass{.id = 2000,
                                           .setFlags = kObjAudioEffect,
                                           .name = "CBaseAudioEffect",
                                           .kind = {.flags = 0x80000012,
                                                    .nameString = 27009,
                                                    .name = "AudioEffect",
                                                    .icon = 6,
                                                    .color1 = 0xDEC9F6,
                                                    .order = 133}};

CBaseAudioEffect::CBaseAudioEffect() {
    InitClass(kClass);
    DeclareParameters(kShared);
}

bool CBaseAudioEffect::IsKindOf(std::string_view className) const {
    return className == kClassName || CBaseEffect::IsKindOf(className);
}

CBaseEffect* CBaseAudioEffect::Clone(int flags) {
    auto* clone = new CBaseAudioEffect();
    clone->Copy(this, flags);
    return clone;
}

bool CBaseAudioEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CBaseEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(FMTID_AudioEffectSmoothing);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t enabled = 1;
    // The presence of the switch key tells two layouts apart. With it, a missing time becomes 20:
    // a section holding just the switch and LSmoothTime 50 gives left 50 and right 20. Without it,
    // the section goes to LoadLegacyParameters.
    if (section.ReadInt(kSmooth.key.data(), &enabled)) {
        std::int32_t right = 20, left = 20;
        section.ReadIntDef(kRightTime.key.data(), &right, 20);
        section.ReadIntDef(kLeftTime.key.data(), &left, 20);
        if (CBaseParameter* p = Declared(kSmooth))
            p->SetKeyValue(0, enabled != 0);
        SetStartEndValuesRaw(Declared(kRightTime), right, right);
        SetStartEndValuesRaw(Declared(kLeftTime), left, left);
    } else {
        (void)LoadLegacyParameters(section);
    }
    return true;
}

// The class-qualified call bypasses virtual dispatch; a plain Load would re-enter a derived Load
// that called this method and recurse without end. Without a settings section, the settings keep
// their incoming values.
bool CBaseAudioEffect::LoadWithOwnSettings(CStorageReader& storage, CLoadContext* context,
                                           qc::audio::COwnSettings& settings) {
    (void)CBaseAudioEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(FMTID_AudioEffectSettings);
    if (!section.IsPropertiesFailed())
        settings.Load(section);
    return true;
}

bool CBaseAudioEffect::SaveWithOwnSettings(CStorageWriter& writer, CSaveContext* context,
                                           const qc::audio::COwnSettings& settings) {
    CPropertiesWriter section = writer.CreateProperties(FMTID_AudioEffectSettings);
    bool ok = !section.IsPropertiesFailed();
    if (ok)
        ok = settings.Save(section);
    // The base save is the left operand so that it runs even when writing the settings failed;
    // with ok first, the short circuit would skip it. The section must still be open here to
    // record the result.
    ok = section.UpdatePropertiesResult(CBaseEffect::Save(writer, context)) && ok;
    section.CloseProperties();
    return ok;
}

// Visibility is taken on both sides of the base call, since that call may change it. An effect
// just hidden counts as much as one just shown; one hidden before and after invalidates nothing
// here.
int CBaseAudioEffect::OnPropertyChanged(PropertyChange& change) {
    const bool wasVisible = IsVisible();
    const int result = CBaseEffect::OnPropertyChanged(change);
    const bool visible = IsVisible();
    bool anyMarked = false;
    for (const auto& p : GetParameters())
        anyMarked = anyMarked || p->IsChanged();
    if (!anyMarked && (wasVisible || visible))
        InvalidateRootWaveforms(10);
    const CBaseParameter* smooth = Declared(kSmooth);
    const CBaseParameter* perChannel = Declared(kPerChannel);
    if ((smooth && smooth->IsChanged()) || (perChannel && perChannel->IsChanged()))
        UpdateSharedSettingStates();
    return result;
}

void CBaseAudioEffect::UpdateSharedSettingStates() {
    const bool smoothOff = FirstKeyAt(kSmooth) == 0;
    for (const ParamDeclaration* row : {&kLeftTime, &kRightTime})
        SetParameterItemReadOnly(Declared(*row), smoothOff);
    const bool strengthOff = FirstKeyAt(kPerChannel) == 0;
    for (const ParamDeclaration* row : {&kLeft, &kCenter, &kRight})
        SetParameterItemReadOnly(Declared(*row), strengthOff);
}

void CBaseAudioEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CBaseEffect::FillPropertyGrid(context);
    const bool noSmoothing = SmoothingNotUsed();
    const bool noStrength = ChannelStrengthNotUsed();
    if (noSmoothing && noStrength) {
        SetParameterItemHidden(Declared(kCategory), true);
        return;
    }
    // The times sit under the switch: hiding it hides them.
    if (noSmoothing)
        SetParameterItemHidden(Declared(kSmooth), true);
    if (noStrength) {
        SetParameterItemHidden(Declared(kPerChannel), true);
    } else {
        // At least one channel is certain here, because ChannelStrengthNotUsed is true for none.
        // One channel shows the center strength, two or more show left and right, the same split
        // SetCommonProperties makes.
        const int channels = ProjectChannels();
        SetParameterItemHidden(Declared(kLeft), channels < 2);
        SetParameterItemHidden(Declared(kRight), channels < 2);
        SetParameterItemHidden(Declared(kCenter), channels != 1);
    }
    UpdateSharedSettingStates();
}

void CBaseAudioEffect::RefreshParentWaveforms() {
    if (CBaseObject* parent = GetParentObject())
        parent->RefreshChildWaveforms();
}

media::Ref<media::Object> CBaseAudioEffect::ApplyToAudio(media::Object* /*upstream*/,
                                                         bool /*force*/) {
    return {};
}

double CBaseAudioEffect::ProjectFrameRate() const {
    const IProject* p = GetProject();
    return p ? p->GetFrameRate() : 0.0;
}
int CBaseAudioEffect::ProjectSampleRate() const {
    const auto* p = ProjectOf(*this);
    return p ? p->GetFrequency() : 0;
}
int CBaseAudioEffect::ProjectChannels() const {
    const auto* p = ProjectOf(*this);
    return p ? p->GetChannels() : 0;
}

double CBaseAudioEffect::FramesToMs(std::int64_t frames) const {
    const double fps = ProjectFrameRate();
    return fps > 0 ? double(frames) * 1000.0 / fps : 0.0;
}

int CBaseAudioEffect::MsToFrame(double ms) const {
    const double fps = ProjectFrameRate();
    if (!(fps > 0) || !std::isfinite(ms))
        return 0;
    // Rounds up to a whole frame: at 25 fps, 1001 ms gives 25025, so 25 frames plus one for the
    // rest, while 40 ms gives 1000 and frame 1. The small addend keeps a product just under a
    // whole number from being truncated one too low.
    const auto n = std::int64_t(ms * fps + 1e-8);
    return int(n / 1000 + (n % 1000 != 0 ? 1 : 0));
}

bool CBaseAudioEffect::SpanHasAudio(double ms) const {
    // At 48000 Hz a span of 0.01 ms makes 0.48 samples, truncated to 0 and refused, while 1 ms
    // makes 48. A negative span or a missing project fails too.
    const auto samples = std::int64_t(double(ProjectSampleRate()) * ms / 1000.0 + 0.0001);
    return samples * ProjectChannels() * 2 > 0;
}

// The force flag overrides invisibility alone. In a scene of 10000 ms, an effect from 9000 to
// 12000 yields 9000 to 10000, and one starting past the end collapses to an empty span, which
// SpanHasAudio refuses. The outputs are untouched on the early return but already written when
// that last test fails.
bool CBaseAudioEffect::ApplicableSpan(bool force, double* start, double* end) const {
    if (!(force || IsVisible()) || GetDuration() <= 0 || !GetProject() || !GetScene())
        return false;
    const double scene = FramesToMs(GetScene()->GetDuration());
    const std::int64_t absStart = GetAbsoluteStartTime();
    *start = std::min(FramesToMs(absStart), scene);
    *end = std::min(FramesToMs(GetAbsoluteEndTime(absStart)), scene);
    return SpanHasAudio(*end - *start);
}

int CBaseAudioEffect::WholeAt(const ParamDeclaration& row, int frame) const {
    return GetLongParamIntAt(Declared(row), frame, GetDuration());
}
double CBaseAudioEffect::ValueAt(const ParamDeclaration& row, int frame) const {
    return GetLongParamValueAt(Declared(row), frame, GetDuration());
}
int CBaseAudioEffect::FirstKeyAt(const ParamDeclaration& row) const {
    return FirstKeyOf(Declared(row));
}
int CBaseAudioEffect::LongAt(const char* key, int frame) const {
    return GetLongParamIntAt(FindParameter(key), frame, GetDuration());
}
int CBaseAudioEffect::FirstKey(const char* key) const {
    return FirstKeyOf(FindParameter(key));
}

// Ids are compared exactly, without regard to inheritance, and an id left out gets smoothing, so a
// new effect that can't use it has to be added here. Remapping, 2028, is in both lists and takes
// neither setting.
bool CBaseAudioEffect::SmoothingNotUsed() const {
    return ClassIn(*this, {2001, 2002, 2003, 2005, 2028});
}

// Having no channels also counts as not used, so callers can rely on a count of at least 1 once
// this returns false.
bool CBaseAudioEffect::ChannelStrengthNotUsed() const {
    return ClassIn(*this, {2005, 2015, 2023, 2024, 2028}) || ProjectChannels() <= 0;
}

void CBaseAudioEffect::CollectKeyTimes(const CBaseParameter* parameter, double baseMs,
                                       AudioKeyTimes& out) const {
    const double d = FramesToMs(GetDuration());
    if (const auto* p = dynamic_cast<const CParameterComplexDouble*>(parameter))
        AppendKeyTimes(*p, d, baseMs, out);
    else if (const auto* q = dynamic_cast<const CParameterComplexLong*>(parameter))
        AppendKeyTimes(*q, d, baseMs, out);
}

void CBaseAudioEffect::SetCommonProperties(media::IPropertyBag& bag) {
    if (!SmoothingNotUsed()) {
        const bool on = FirstKeyAt(kSmooth) != 0;
        const int right = WholeAt(kRightTime), left = WholeAt(kLeftTime);
        // Smoothing is sent just for edges that lie inside the parent. With a parent of 100
        // frames, an effect at 10 lasting 90 ends with it, so the left time is sent and the right
        // one is 0. At 0 lasting 100, SmoothEnabled is false even with the switch on.
        const int s = GetStartTime();
        const CBaseObject* parent = GetParentObject();
        const bool endsEarly = parent && s + GetDuration() < parent->GetDuration();
        bag.PutBool(media::keys::SmoothEnabled, 0, on && (s > 0 || endsEarly));
        bag.PutInt(media::keys::RSmoothTime, 0, endsEarly ? right : 0);
        bag.PutInt(media::keys::LSmoothTime, 0, s > 0 ? left : 0);
    }
    if (ChannelStrengthNotUsed())
        return;
    const bool perChannel = FirstKeyAt(kPerChannel) != 0;
    bag.PutBool(media::keys::UseStrengthPerCh, 0, perChannel);
    if (!perChannel)
        return;
    const bool stereo = ProjectChannels() > 1;
    const std::vector<const ParamDeclaration*> rows =
        stereo ? std::vector{&kLeft, &kRight} : std::vector{&kCenter};
    // The channels' key times go into one list with base 0, so the times are relative to the
    // effect's start and a zone can break at either channel's key.
    AudioKeyTimes times;
    for (const ParamDeclaration* row : rows) {
        // The plain key holds the strength at the effect's start as a factor: a stored 7500
        // becomes 0.75.
        bag.PutDouble(row->key.data(), 0, WholeAt(*row) / 10000.0);
        CollectKeyTimes(Declared(*row), 0.0, times);
    }
    // Times within 0.00001 ms count as one, so keys shared by both channels don't make zones of
    // almost no length. Sorting is needed because the second channel's times were appended after
    // the first's.
    AudioKeyTimes kept;
    for (const AudioKeyTime& t : times)
        if (std::none_of(kept.begin(), kept.end(),
                         [&](const AudioKeyTime& k) { return std::fabs(k.time - t.time) <= 1e-5; }))
            kept.push_back(t);
    std::stable_sort(kept.begin(), kept.end(),
                     [](const AudioKeyTime& a, const AudioKeyTime& b) { return a.time < b.time; });
    if (kept.size() < 2)
        return;
    // Values are evaluated anew for each row, since a time that came from one channel needs the
    // other channel's value there too.
    auto valuesAt = [&](double ms) {
        std::vector<double> v;
        for (const ParamDeclaration* row : rows)
            v.push_back(ValueAt(*row, MsToFrame(ms)) / 10000.0);
        return v;
    };
    auto endKey = [](const ParamDeclaration* row) { return std::string(row->key) + "End"; };
    // Two times describe one span, so the end values go straight into the bag under keys such as
    // LeftStrengthEnd, without zones. Constant strengths take this path too, with equal start and
    // end.
    if (kept.size() == 2) {
        const std::vector<double> v = valuesAt(kept[1].time);
        for (std::size_t i = 0; i < rows.size(); ++i)
            bag.PutDouble(endKey(rows[i]), 0, v[i]);
        return;
    }
    std::vector<double> previous;
    for (const ParamDeclaration* row : rows)
        previous.push_back(WholeAt(*row) / 10000.0);
    // Each zone starts with the values and time at which the one before ended, which keeps the
    // strength continuous. Times 0, 1000 and 3000 give zone 0 from 0 lasting 1000 and zone 1 from
    // 1000 lasting 2000.
    double start = 0.0;
    for (std::size_t i = 1; i < kept.size(); ++i) {
        const std::vector<double> v = valuesAt(kept[i].time);
        media::Ref<media::IPropertyBag> zone = media::CreatePropertyBag();
        for (std::size_t c = 0; c < rows.size(); ++c) {
            zone->PutDouble(rows[c]->key.data(), 0, previous[c]);
            zone->PutDouble(endKey(rows[c]), 0, v[c]);
        }
        zone->PutDouble(media::keys::EffectStart, 0, start);
        zone->PutDouble(media::keys::EffectDuration, 0, kept[i].time - start);
        bag.SetChild("StrengthZone", int(i - 1), zone.Get(), media::kChildElement);
        previous = v;
        start = kept[i].time;
    }
}

bool CreateProcessorParts(const CBaseObject& effect, const CLSID& clsid,
                          media::Ref<media::Object>& processor,
                          media::Ref<media::IPropertyBag>& bag,
                          media::Ref<media::IRangeList>& zones) {
    const media::Result hr = media::CreateClass(clsid, processor);
    bag = media::CreatePropertyBag();
    zones = media::CreateRangeList();
    // Querying the interface here is what lets Connect use its own query without a null check. If
    // creation succeeded but another part is missing, the log shows E_NOINTERFACE instead of the
    // success code.
    if (FAILED(hr) || !media::Query<media::IAudioProcessor>(processor) || !bag || !zones) {
        QC_LOG_ERROR("Create interface fail: 0x%.8X (%s)",
                     unsigned(FAILED(hr) ? hr : E_NOINTERFACE), effect.GetRuntimeClassName());
        processor.Reset();
        bag.Reset();
        zones.Reset();
        return false;
    }
    return true;
}

// Expects a processor that passed CreateProcessorParts. Properties, zones and source are set
// before Initialize, and the returned reference is the same processor.
media::Ref<media::Object> CBaseAudioEffect::Connect(media::Ref<media::Object> processor,
                                                    media::IPropertyBag* bag,
                                                    media::IRangeList* zones,
                                                    media::Object* upstream) {
    auto audio = media::Query<media::IAudioProcessor>(processor);
    audio->SetProperties(bag);
    audio->SetZones(zones);
    audio->SetSource(upstream);
    audio->Initialize(0);
    return processor;
}
