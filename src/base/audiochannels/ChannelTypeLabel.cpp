/*
 * Turns a channel count and speaker mask into a label, and a sample rate into text. Fixed labels
 * come from a table, while the pane texts are fetched from the language manager by id, with the
 * English word passed along. The pane name handles 0, 1 and 2 channels itself and uses the table
 * lookup for the rest.
 */
#include "base/audiochannels/ChannelTypeLabel.h"

#include "base/langstrings/LanguageManager.h"

namespace qc::audio {
namespace {

struct ChannelTypeRow {
    const char* label;
    int channels;
    std::uint64_t layout;
};

// One label can stand in two rows, once with side and once with back speakers: 0x607 holds the
// bits 0x200 and 0x400, 0x37 the bits 0x10 and 0x20.
constexpr ChannelTypeRow kChannelTypes[] = {
    {"Mono", 1, 0x4},  {"Stereo", 2, 0x3},      {"4.0", 4, 0x107},
    {"Quad", 4, 0x33}, {"5.0", 5, 0x607},       {"5.0", 5, 0x37},
    {"5.1", 6, 0x60F}, {"5.1", 6, 0x3F},        {"5.1+Downmix", 8, 0x6000060F},
    {"7.1", 8, 0x63F}, {"7.1 (Wide)", 8, 0xFF}, {"7.1+Downmix", 10, 0x6000063F},
};

} // namespace

std::string GetChannelTypeLabel(int channels, std::uint64_t layout) {
    if (channels == 0)
        return {};
    if (channels == 1)
        return "Mono";
    if (channels == 2)
        return "Stereo";
    for (const auto& row : kChannelTypes) {
        if (row.channels == channels && row.layout == layout)
            return row.label;
    }
    return {};
}

namespace {

std::string Text(std::uint32_t id, const char* english) {
    return qc::base::CLanguageManager::Instance().GetStringById(id, english);
}

// A count and a word; the word is an argument, never part of the format.
std::string CountAndWord(int n, const std::string& word) {
    return std::to_string(n) + " " + word;
}

} // namespace

std::string GetChannelLayoutName(int channels, std::uint64_t layout) {
    if (channels == 0)
        return "-";
    if (channels == 1)
        return Text(20050, "Mono");
    if (channels == 2)
        return Text(20051, "Stereo");
    std::string label = GetChannelTypeLabel(channels, layout);
    return label.empty() ? CountAndWord(channels, Text(20052, "Channels")) : label;
}

std::string GetSampleRateText(int sampleRate) {
    return sampleRate == 0 ? "-" : CountAndWord(sampleRate, Text(20037, "Hz"));
}

} // namespace qc::audio
