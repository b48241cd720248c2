#pragma once
// The frame of the processors that compute the wet signal of a whole block at once.

#include <cmath>
#include <string>
#include <vector>

#include "platform/media/processors/FilterGraph.h"
#include "platform/media/processors/ProcessorBase.h"

namespace media {

class CBlockProcessor : public CAudioProcessorBase {
protected:
    // Gets ready for the rate and channels (called again after a seek, a gap or a format change);
    // false: the wet signal is the dry one.
    virtual bool Prepare(int rate, int channels) = 0;
    // The wet values of frames x channels interleaved dry samples.
    virtual void Process(const std::int16_t* in, std::size_t frames, double* wet) = 0;

    int Rate() const { return m_Rate; }
    int Channels() const { return m_Channels; }
    // A property bounded to [lo, hi]; missing or NaN: the default.
    double Prop(const char* key, double def, double lo, double hi) const;

    void BeginBlock(const std::int16_t* pcm, std::size_t frames, const AudioFormatInfo& format,
                    double startMs) override;
    void Reset() override { m_Rate = 0; }
    double Wet(double dry, int channel, double, const Zone&) override {
        const std::size_t i = CurrentFrame() * std::size_t(m_Channels) + std::size_t(channel);
        return i < m_Wet.size() ? m_Wet[i] : dry;
    }

private:
    int m_Rate = 0, m_Channels = 0;
    bool m_Ready = false;
    double m_Next = 0.0;
    std::vector<double> m_Wet;
};

// A block processor through one filter chain; an empty description passes the signal.
class CGraphProcessor : public CBlockProcessor {
protected:
    virtual std::string Filters(int rate, int channels) const = 0;
    // How much of the filtered signal the wet signal holds (the rest is dry).
    virtual double Mix() const { return 1.0; }
    bool Prepare(int rate, int channels) override;
    void Process(const std::int16_t* in, std::size_t frames, double* wet) override;

private:
    CFilterGraph m_Graph;
    std::vector<double> m_Out;
};

} // namespace media
