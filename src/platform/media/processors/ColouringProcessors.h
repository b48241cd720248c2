#pragma once
// The processors that colour the sound with filtered, delayed and modulated copies of it. They
// compute the wet signal of each whole block (the processor frame then mixes it inside the zones
// with smoothing and strength), keeping their state from block to block; a seek, a gap in the
// stream or a block outside every zone starts them afresh (nothing before a zone colours it).
// Values from the property bag are bounded before use: NaN takes the default, delays are at most
// kMaxDelayMs before any line is sized.
//
// Through the filter graph (libavfilter):
//   modulation {57B0DB77}: "EffectType" 4 chorus (delay 5 + 25 x "DelayRate" % ms, decay
//     "MixDepth" %, speed 0.1 + 4.9 x "SweepRate" % Hz, depth 0.1 + 1.9 x "SweepDepth" % ms, and
//     a second voice at 1.5 x the delay with "FeedBackGain" % as its decay); "EffectType" 3
//     flanger (delay 30 x "DelayRate" % ms, depth 10 x "SweepDepth" % ms, regeneration 0.95 x
//     "FeedBackGain", width "MixDepth", speed 10 x "SweepRate" % Hz (at least 0.1), phase
//     "SweepPhase" / 359).
//   delay/phaser {AACCA97F}: "EffectType" 1 repeats every "DelayTime" ms, the first at
//     "MixDepth" %, each next one "FeedBackGain" % of the one before (taps below 0.001 or beyond
//     20 s left out, at most 16); "EffectType" 2 phaser (delay "DelayTime" / 100 ms up to 5,
//     decay "FeedBackGain" % up to 0.99), mixed with the dry signal by "MixDepth" %.
//   vibrato {8687FB4B}: frequency "SweepFrequency" Hz, depth "SweepDepth" %.
//   echo {E9965194}: one tap per reflection ("ReflectionsNumber" 1-10): delay "AudioOffset%d"
//     ms (0.01 to kMaxDelayMs), decay 10^(dB/20) of "dBVolumeLevel%d" (-100 to 0 dB), over the
//     dry signal.
//   filters {7316140E}: "FilterType" 1 low pass, 2 high pass, 3 notch, 4 band pass (0 dB at the
//     centre), 5 low shelf, 6 high shelf, 7 peaking, at "Frequency" Hz (below 0.49 x the rate)
//     with Q = "Steepness" / 50 x 0.7071 (steepness 10-150: Q 0.14-2.12) and "dbGain" dB.
//   equalizer/gate {4B502C05}, "FilterType" 2: the noise gate with "level_in", "range",
//     "threshold", "ratio", "attack", "release", "makeup", "knee", "detection" (0 peak, 1 RMS),
//     "link" (0 average, 1 maximum) within the gate's ranges.
// Own code:
//   equalizer/gate {4B502C05}, "FilterType" 1: the gain curve of "FrequencyArray", "dbGainArray"
//     and "WidthArray" (little-endian doubles, lengths equal and a multiple of 8, else the stream
//     passes with a log line) as a cascade of peaking sections, one per curve point (Q = centre /
//     (2 x width): twice the width, so neighbours overlap without ripple), whose gains are solved
//     so that the cascade's response at every point is the point's gain; then "dBVolumeLevel" dB
//     (-20 to 20). "EqualizerType" chooses no other design.
//   reverb {2717F035}: "nTapDelay" (1-10) feedback combs from "DelayTime" ms (1 to 1000) apart
//     by 13 % steps, feedback "FeedBackGain" % (up to 0.97), damped above
//     "ReverbrationFrequency" Hz, added at "ReverbrationGain" % x "MixDepth" %.
//   wah-wah {F510B8D6}: a resonant band pass swept by a sine LFO of "LFOFrequency" / 10 Hz from
//     "LFOStartPhase" degrees between 300 Hz and 3 kHz ("WahFreqOffset" % the lower end of the
//     sweep, "Depth" % its span), resonance "Resonance" %; "ClippingData" clips the wet signal to
//     16 bits before the mix.
//   median {F0E99970}: short-time spectra of "FFTBlockSize" (a power of two 16-131072; others
//     the power below, with a log line) under "WindowType", hop N ("OverlapMode" 0), N / 2 (1)
//     or N x (1 - "OverlapSize") (2, at least N / 16); each magnitude from "StartBin" to
//     "EndBin" becomes the median of the 2 x "MaskSize" + 1 around it (phases kept); weighted
//     overlap-add. The spectra of a block reach past its end over zeros.

#include "platform/media/core/Object.h"

namespace media {

inline constexpr double kMaxDelayMs = 5000.0;
inline constexpr double kMaxReverbDelayMs = 1000.0;

Ref<Object> CreateModulationProcessor();
Ref<Object> CreateDelayPhaserProcessor();
Ref<Object> CreateVibratoProcessor();
Ref<Object> CreateEchoProcessor();
Ref<Object> CreateFilterProcessor();
Ref<Object> CreateEqualizerProcessor();
Ref<Object> CreateReverbProcessor();
Ref<Object> CreateWahWahProcessor();
Ref<Object> CreateMedianProcessor();

} // namespace media
