#pragma once
// Audio mixing kernels: the blocks of 16-bit PCM that the audio readers of a scene deliver, each
// with a volume weight in 1/32 units (32 = unity), are mixed into one output block. Every mode
// gives, for sample i:
//   weighted: (Σ sample[i] × weight) >> 5 (arithmetic, toward minus infinity), saturated to 16
//   bits; unity:    Σ sample[i], saturated to 16 bits.
// The vector kernels do groups of 8 samples and the rest with the scalar formula.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qc {

struct AudioMixSource {
    const std::int16_t* samples = nullptr; // interleaved channels; the same count for every source
    int weight = 32;
};

// Weights of sources 2k and 2k + 1, interleaved four times; an odd last source is paired with
// weight 0.
struct alignas(16) AudioMixPairEntry {
    std::int16_t w[8];
};

enum AudioMixMode : int {
    kMixCopy = 0,             // copy of the single source
    kMixWeighted32 = 1,       // scalar
    kMixWeighted64 = 2,       // scalar, 64-bit sums
    kMixUnity = 3,            // scalar
    kMixWeighted32Sse2 = 4,   // vector
    kMixWeighted64Sse2 = 5,   // vector, 64-bit sums
    kMixUnitySse2 = 6,        // vector, sums of 8 samples kept across all sources
    kMixUnityScratchSse2 = 7, // vector, source by source into the scratch buffer
    kMixWeighted64Sse41 = 8,  // vector, 64-bit sums, SSE4.1
};

// The table the weighted vector kernels use: (count + 1) / 2 entries.
void BuildWeightPairTable(const AudioMixSource* sources, int count, AudioMixPairEntry* table);
std::vector<AudioMixPairEntry> BuildWeightPairTable(const AudioMixSource* sources, int count);

// The scene's choice of mode from its sources and the processor. tableAvailable false means the
// weight-pair table could not be had, so the vector weighted modes fall back to the scalar ones.
int ChooseAudioMixMode(const AudioMixSource* sources, int count, bool hasSse2, bool hasSse41,
                       bool tableAvailable = true);

// The scratch buffer of mode 7: count 32-bit integers, 32-byte aligned with 64 bytes to spare,
// grown when a larger block comes and reused between blocks.
class CAudioMixScratch {
public:
    CAudioMixScratch() = default;
    ~CAudioMixScratch();
    CAudioMixScratch(const CAudioMixScratch&) = delete;
    CAudioMixScratch& operator=(const CAudioMixScratch&) = delete;
    // False when the memory cannot be had (the buffer is then empty).
    bool Reserve(std::size_t count);
    std::int32_t* Data() const { return m_data; }
    std::size_t Capacity() const { return m_capacity; }

private:
    std::int32_t* m_data = nullptr;
    std::size_t m_capacity = 0;
};

// Mixes count sources into out (samples values). pairs is the weight-pair table (modes 4, 5 and 8),
// scratch the scratch buffer of mode 7 (null: mode 6 is used). Allocates nothing. A mode the
// processor lacks must not be asked for (ChooseAudioMixMode never does); an unknown mode falls back
// to the scalar weighted kernel.
void MixAudio(int mode, const AudioMixSource* sources, int count, std::int16_t* out,
              std::size_t samples, const AudioMixPairEntry* pairs = nullptr,
              std::int32_t* scratch = nullptr);

bool CpuHasSse2();
bool CpuHasSse41();

} // namespace qc
