#pragma once
// The choice lists that several chart settings share: fill modes, gradient directions, hatch
// styles, antialiasing, near/center/far alignments and dockings.

#include <array>

#include "model/params/ParamDeclaration.h"
#include "platform/win/FontTypes.h"

namespace qc::chart {

inline constexpr qc::params::ParamChoice kFillModes[] = {
    qc::params::ChoiceId(27471, 0), qc::params::ChoiceId(27472, 1),
    qc::params::ChoiceId(27473, 2), qc::params::ChoiceId(27474, 3)};
inline constexpr qc::params::ParamChoice kGradientDirections[] = {
    qc::params::ChoiceId(27541, 180), qc::params::ChoiceId(27542, 0),
    qc::params::ChoiceId(27543, 90),  qc::params::ChoiceId(27544, 270),
    qc::params::ChoiceId(27545, 135), qc::params::ChoiceId(27546, 315),
    qc::params::ChoiceId(27547, 45),  qc::params::ChoiceId(27548, 225)};
inline constexpr auto kHatchStyles = [] {
    std::array<qc::params::ParamChoice, 53> list{};
    for (int i = 0; i < 53; ++i)
        list[std::size_t(i)] = qc::params::ChoiceId(27481 + i, i);
    return list;
}();
inline constexpr qc::params::ParamChoice kAntialiasing[] = {qc::params::ChoiceId(26283, 0),
                                                            qc::params::ChoiceId(26284, 1)};
inline constexpr qc::params::ParamChoice kNearCenterFar[] = {qc::params::ChoiceId(27579, 0),
                                                             qc::params::ChoiceId(27580, 1),
                                                             qc::params::ChoiceId(27581, 2)};
inline constexpr qc::params::ParamChoice kDockings[] = {
    qc::params::ChoiceId(26279, 0), qc::params::ChoiceId(26281, 1),
    qc::params::ChoiceId(26275, 2), qc::params::ChoiceId(26277, 3)};

// The Tahoma font that chart texts start with, at the given height.
LOGFONTW ChartFont(int height);

} // namespace qc::chart
