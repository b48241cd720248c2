/*
 * A ten-band equalizer whose values live in m_Settings, laid out by the constexpr table
 * kEqualizer. They change through the property grid or through a settings dialog that is shared by
 * all equalizer effects and opened by a grid button, after which ShowValues writes the stored
 * values back into the rows. For the processor, BuildCurve bounds the ten gains, has
 * FlattenEqualizerSegment draw a smooth curve between neighbouring bands and gives each point a
 * width. ApplyToAudio sends the resulting frequencies, gains and widths as byte arrays, along with
 * the normalization and the filter type.
 */
#include "audio/effects/EqualizerEffect.h"

#include <agg_curves.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"
#include "platform/media/core/ProcessorKeys.h"

using qc::params::ParamDeclaration;

namespace {

constexpr int kBands = CEqualizeWaveEffect::kBands;

// The equalizer's table: the normalization, the filter design and the band gains, then the
// button of the settings dialog.
constexpr qc::params::ParamChoice kTypes[] = {
    qc::params::ChoiceOr("Butterworth", 0, nullptr, 27053),
    qc::params::ChoiceOr("Chebyshev1", 1, nullptr, 27054),
    qc::params::ChoiceOr("Chebyshev2", 2, nullptr, 27055)};
// The keys, captions and text ids run in parallel, one entry per band from low to high, and
// BuildCurve pairs the gains with kFrequencies by the same index. A change to the bands has to be
// made in all of them.
constexpr const char* kGainKeys[kBands] = {"dbGain70",    "dbGain180",  "dbGain320",  "dbGain600",
                                           "dbGain1000",  "dbGain3000", "dbGain6000", "dbGain12000",
                                           "dbGain14000", "dbGain16000"};
constexpr const char* kGainCaptions[kBands] = {
    "Gain 70 Hz (dB)",    "Gain 180 Hz (dB)",  "Gain 320 Hz (dB)",  "Gain 600 Hz (dB)",
    "Gain 1000 Hz (dB)",  "Gain 3000 Hz (dB)", "Gain 6000 Hz (dB)", "Gain 12000 Hz (dB)",
    "Gain 14000 Hz (dB)", "Gain 16000 Hz (dB)"};
// The ids are not consecutive, so they are listed instead of being computed from the band.
constexpr int kGainTexts[kBands] = {20403, 20405, 20407, 20409, 20410,
                                    20412, 20414, 20417, 20418, 20419};
// Row 0 is the heading, 1 the normalization, 2 the type, 3 to 12 the ten gains and 13 the button.
constexpr auto kEqualizer = [] {
    using namespace qc::audio;
    std::array<ParamDeclaration, 4 + kBands> t{};
    t[0] = OwnHeading("EqualizerSettings").Texts(27050, "Equalize effect settings");
    t[1] =
        OwnReal("AudioVolume", 0.0).Texts(27051, "Normalization coefficient (dB)").Range(-20, 20);
    t[2] = OwnChoice("EqualizerType", 0).Texts(27052, "Equalzier type").Choices(kTypes);
    for (std::size_t i = 0; i < std::size_t(kBands); ++i)
        t[3 + i] = OwnReal(kGainKeys[i], 0.0).Texts(kGainTexts[i], kGainCaptions[i]).Range(-12, 12);
    t[3 + kBands] = OwnButton("EqualizerDialog").Texts(27068, "Equalizer settings...");
    return t;
}();
constexpr const ParamDeclaration& kNormalization = kEqualizer[1];
constexpr const ParamDeclaration& kType = kEqualizer[2];
constexpr const ParamDeclaration& kButton = kEqualizer[3 + kBands];
const ParamDeclaration& GainRow(int band) {
    // The check is explicit because the table goes on around the gains: band 10 would give row 13,
    // the button, and band -1 row 2, the type, both valid indexes of the array.
    if (band < 0 || band >= kBands)
        throw std::out_of_range("equalizer band");
    return kEqualizer[3 + std::size_t(band)];
}
// Works on the address, so the row must be a reference to an element of kEqualizer; a copy would
// give a meaningless index.
std::size_t RowIndex(const ParamDeclaration& row) {
    return std::size_t(&row - kEqualizer.data());
}

// H doubles as little-endian bytes.
media::Bytes LittleEndian(const std::vector<double>& values) {
    media::Bytes bytes(values.size() * 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The double's bits are copied into an integer and shifted out lowest byte first, so the
        // result does not depend on the machine's byte order. 1.0 is 0x3FF0000000000000 and
        // becomes six zero bytes, then F0, then 3F.
        std::uint64_t bits = 0;
        std::memcpy(&bits, &values[i], 8);
        for (int b = 0; b < 8; ++b)
            bytes[i * 8 + std::size_t(b)] = std::uint8_t(bits >> (8 * b));
    }
    return bytes;
}

} // namespace

const ObjectClass CEqualizeWaveEffect::kClass{.id = 2006,
                                              .name = "CEqualizeWaveEffect",
                                              .kind = {.flags = 0x40012,
                                                       .command = 35497,
                                                       .nameString = 27069,
                                                       .name = "EqualizeWave",
                                                       .icon = 6,
                                                       .color1 = 0xDEC9F6,
                                                       .order = 152},
                                              .placement = EffectPlacement::Whole};

CEqualizeWaveEffect::CEqualizeWaveEffect() : m_Settings(kEqualizer) {
    InitClass(kClass);
}

void CEqualizeWaveEffect::Copy(const CDiagramEntity* source, int flags) {
    CBaseAudioEffect::Copy(source, flags);
    // A source of another class gives null here, and then no equalizer settings are copied.
    if (const auto* eq = dynamic_cast<const CEqualizeWaveEffect*>(source))
        m_Settings.CopyValues(eq->m_Settings);
}

double CEqualizeWaveEffect::GetNormalization() const {
    return m_Settings.Get(kNormalization);
}
void CEqualizeWaveEffect::SetNormalization(double dB) {
    m_Settings.Set(kNormalization, dB);
}
int CEqualizeWaveEffect::GetEqualizerType() const {
    return int(m_Settings.Get(kType));
}
void CEqualizeWaveEffect::SetEqualizerType(int t) {
    m_Settings.Set(kType, t);
}
double CEqualizeWaveEffect::GetGain(int band) const {
    return m_Settings.Get(GainRow(band));
}
void CEqualizeWaveEffect::SetGain(int band, double dB) {
    m_Settings.Set(GainRow(band), dB);
}
std::array<double, CEqualizeWaveEffect::kBands> CEqualizeWaveEffect::Gains() const {
    std::array<double, kBands> gains{};
    for (int i = 0; i < kBands; ++i)
        gains[std::size_t(i)] = GetGain(i);
    return gains;
}

bool CEqualizeWaveEffect::Load(CStorageReader& storage, CLoadContext* context) {
    return LoadWithOwnSettings(storage, context, m_Settings);
}

bool CEqualizeWaveEffect::Save(CStorageWriter& writer, CSaveContext* context) {
    return SaveWithOwnSettings(writer, context, m_Settings);
}

namespace {
constexpr double kMaxNormalization = 20.0;

// One dialog for all equalizer effects, empty until SetEqualizerSettingsDialog stores one. As a
// local static it is constructed on first use, so installing it does not depend on the order in
// which globals are initialized.
std::shared_ptr<IEqualizerSettingsDialog>& InstalledDialog() {
    static std::shared_ptr<IEqualizerSettingsDialog> dialog;
    return dialog;
}

// NaN and infinity become 0 instead of the limit, so an unusable value has no effect on the sound
// level: 25 with limit 20 gives 20, infinity gives 0.
double Bounded(double v, double limit) {
    return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0;
}

// A row whose item is not a double item fails the cast and is passed over.
void ShowDouble(const GridItemRef& row, double value) {
    if (auto* d = dynamic_cast<IGridDoubleItem*>(row.Get()))
        d->SetDouble(value);
}
} // namespace

void SetEqualizerSettingsDialog(std::shared_ptr<IEqualizerSettingsDialog> dialog) {
    InstalledDialog() = std::move(dialog);
}

void CEqualizeWaveEffect::ShowValues() {
    ShowDouble(m_Rows.normalization, GetNormalization());
    if (auto* list = dynamic_cast<IGridEnumItem*>(m_Rows.type.Get()))
        list->SetEnum(GetEqualizerType());
    for (int i = 0; i < kBands; ++i)
        ShowDouble(m_Rows.gains[std::size_t(i)], GetGain(i));
}

void CEqualizeWaveEffect::FillPropertyGrid(const GridRefreshContext& context) {
    // Handles from an earlier grid are dropped before a fresh fill, so the early return below
    // cannot leave them behind; a refresh keeps the rows it already has.
    if (!context.refresh)
        m_Rows = GridRows{};
    CBaseAudioEffect::FillPropertyGrid(context);
    IGridItemFactory* factory = GetGridItemFactory();
    if (context.refresh || !context.grid || !factory || !GetParent())
        return;
    std::vector<GridItemRef> kept;
    m_Settings.FillGrid(*context.grid, *factory, kept);
    m_Rows.category = kept[0];
    // Looks rows up in kept by their table index, which counts on FillGrid giving one entry for
    // each row in table order.
    m_Rows.normalization = kept[RowIndex(kNormalization)];
    m_Rows.type = kept[RowIndex(kType)];
    m_Rows.button = kept[RowIndex(kButton)];
    for (int i = 0; i < kBands; ++i)
        m_Rows.gains[std::size_t(i)] = kept[RowIndex(GainRow(i))];
    if (m_Rows.category)
        ShowValues();
}

int CEqualizeWaveEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseAudioEffect::OnPropertyChanged(change);
    if (GetParent()) {
        PropertyChangeNotice* notice = &change.notice;
        IGridItem* item = change.Item();
        // Handles one number row, and only if it is the edited item. The stored value is the
        // starting point, and a difference of up to 1e-6 is ignored, so that rounding in the grid
        // item does not replace it: 3.0000004 leaves a stored 3 alone.
        const auto readDouble = [&](const GridItemRef& row, const ParamDeclaration& value) {
            if (!row || item != row.Get())
                return;
            const double field = m_Settings.Get(value);
            double v = field;
            if (ReadChangedDoubleItem(row.Get(), v, notice) && std::isfinite(v) &&
                std::fabs(v - field) > 1e-6)
                m_Settings.Set(value, v);
        };
        readDouble(m_Rows.normalization, kNormalization);
        if (m_Rows.type && item == m_Rows.type.Get()) {
            int v = GetEqualizerType();
            if (ReadChangedEnumItem(m_Rows.type.Get(), v, notice))
                SetEqualizerType(v);
        }
        for (int i = 0; i < kBands; ++i)
            readDouble(m_Rows.gains[std::size_t(i)], GainRow(i));
        // A local copy of the shared pointer keeps the dialog alive while Run is open, even if
        // another one is installed meanwhile.
        const std::shared_ptr<IEqualizerSettingsDialog> dialog = InstalledDialog();
        if (m_Rows.button && ReadChangedButtonItem(m_Rows.button.Get(), notice) && dialog) {
            // Taken after the row edits above, so the dialog opens with the current values. An
            // empty answer from Run changes nothing.
            EqualizerSettings values{GetEqualizerType(), GetNormalization(), Gains()};
            if (const std::optional<EqualizerSettings> chosen = dialog->Run(values)) {
                // The dialog's answer is bounded as the processor's curve bounds gains.
                if (chosen->type >= 0 && chosen->type <= 2)
                    SetEqualizerType(chosen->type);
                // The answer does not pass through the grid rows, so it is bounded here; a type
                // outside 0..2 was dropped above and the current one stays.
                SetNormalization(Bounded(chosen->normalization, kMaxNormalization));
                for (int i = 0; i < kBands; ++i)
                    SetGain(i, Bounded(chosen->gains[std::size_t(i)], kMaxCurveGain));
                // The rows still show the values from before the dialog and have to be brought up
                // to date.
                ShowValues();
            }
        }
    }
    RefreshParentWaveforms();
    return result;
}

int CEqualizeWaveEffect::FlattenEqualizerSegment(double scale, double x1, double y1, double x2,
                                                 double y2, double* x, double* y, int capacity) {
    // Both inner control points lie at the middle x, one at the height of each end. The curve
    // therefore leaves and reaches the bands horizontally, so neighbouring segments join without a
    // corner, and x never runs backwards.
    const double m = (x1 + x2) / 2.0;
    agg::curve4_div curve;
    // These settings must come before init, which does the subdivision with them. A scale of 5
    // gives 0.05, a coarse setting that yields few points; the angle tolerance is 15 degrees in
    // radians, and a cusp limit of 0 turns cusp handling off.
    curve.approximation_scale(scale / 100.0);
    curve.angle_tolerance(0.2617993877991494);
    curve.cusp_limit(0.0);
    curve.init(x1, y1, m, y1, m, y2, x2, y2);
    curve.rewind(0);
    int n = 0;
    double vx = 0, vy = 0;
    // The capacity is tested first, so no vertex is taken that could not be stored. A capacity of
    // 0 returns 0 and leaves x and y untouched.
    while (n < capacity && !agg::is_stop(curve.vertex(&vx, &vy))) {
        x[n] = vx;
        y[n] = vy;
        ++n;
    }
    return n;
}

CEqualizeWaveEffect::Curve CEqualizeWaveEffect::BuildCurve(const std::array<double, kBands>& in) {
    std::array<double, kBands> g{};
    for (int i = 0; i < kBands; ++i) {
        const double v = in[std::size_t(i)];
        // Finiteness is tested before clamping, since std::clamp would pass NaN on into the curve.
        g[std::size_t(i)] = std::isfinite(v) ? std::clamp(v, -kMaxCurveGain, kMaxCurveGain) : 0.0;
    }
    std::vector<double> x(kCurveCapacity), y(kCurveCapacity), w(kCurveCapacity);
    int h = 0;
    // Ten bands make nine segments, each appended after the points so far with the remaining
    // capacity. A segment includes both of its ends, so an inner band's frequency appears twice in
    // a row.
    for (int i = 0; i + 1 < kBands; ++i)
        h += FlattenEqualizerSegment(5.0, kFrequencies[std::size_t(i)], g[std::size_t(i)],
                                     kFrequencies[std::size_t(i + 1)], g[std::size_t(i + 1)],
                                     x.data() + h, y.data() + h, kCurveCapacity - h);
    x.resize(std::size_t(h));
    y.resize(std::size_t(h));
    w.resize(std::size_t(h));
    if (h >= 2) {
        // The first point has a neighbour on one side only, so its half cell is doubled: for x =
        // 0, 10 the width is 2 * (5 - 0) = 10. With fewer than two points the widths stay 0.
        w[0] = 2.0 * ((x[0] + x[1]) / 2.0 - x[0]);
        for (int j = 1; j + 1 < h; ++j) {
            const double right = (x[std::size_t(j)] + x[std::size_t(j + 1)]) / 2.0;
            const double left = (x[std::size_t(j)] + x[std::size_t(j - 1)]) / 2.0;
            w[std::size_t(j)] = right - left;
            // The point moves to the middle of its cell, and the next pass uses the moved x for
            // its left edge, so the order of these steps affects the result. For x = 0, 10, 30, 60
            // the second point gets edges 5 and 20, width 15 and x = 12.5; the third then has its
            // left edge at (30 + 12.5) / 2 = 21.25.
            x[std::size_t(j)] = (left + right) / 2.0;
        }
        w[std::size_t(h - 1)] =
            2.0 * (x[std::size_t(h - 1)] - (x[std::size_t(h - 1)] + x[std::size_t(h - 2)]) / 2.0);
    }
    return {std::move(x), std::move(y), std::move(w)};
}

media::Ref<media::Object> CEqualizeWaveEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(
        upstream, force, media::CLSID_EqualizerProcessor, true, [this](media::IPropertyBag& bag) {
            const Curve curve = BuildCurve(Gains());
            // The gate effect uses the same processor class and writes 2 under this key; the 1
            // marks the equalizer.
            bag.PutInt(media::keys::FilterType, 0, 1);
            bag.PutDouble(media::keys::dBVolumeLevel, 0, GetNormalization());
            bag.PutInt(media::keys::EqualizerType, 0, GetEqualizerType());
            // The three arrays have the same number of points in the same order, 8 bytes for each,
            // so entry j of one belongs to entry j of the others.
            bag.PutBytes(media::keys::FrequencyArray, 0, LittleEndian(curve.frequencies));
            bag.PutBytes(media::keys::dbGainArray, 0, LittleEndian(curve.gains));
            bag.PutBytes(media::keys::WidthArray, 0, LittleEndian(curve.widths));
        });
}
