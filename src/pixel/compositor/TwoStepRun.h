#pragma once
// The loop of the alpha-target runs that divide, for the units of every instruction set. It lives
// in an unnamed namespace, so each unit keeps its own copy, compiled with its own instruction set.

#include <cstdint>

namespace qc::pixel::layer {

namespace {

// `groups` groups in two steps kept a group apart: first(i) (the loads and the work before the
// division) of group i runs beside last(state) (the division and the packing) of group i - 1, so
// that the long chain of one group overlaps with the other's work. Two groups a turn, the two
// states taking turns, which leaves fewer values to copy from one register to another: where the
// processor does not rename such copies away they take the vector ports' slots (measured 4 %
// faster than a group a turn). store(i, v) stores group i. Requests for the lines ahead belong in
// first: a call of their own, whose result nothing uses, is dropped by the compiler.
template <class First, class Last, class Store>
[[gnu::always_inline]] inline void RunInTwoSteps(uint32_t groups, First first, Last last,
                                                 Store store) {
    if (groups == 0)
        return;
    auto state = first(0u);
    uint32_t i = 1;
    for (; i + 1 < groups; i += 2) {
        const auto next = first(i);
        store(i - 1, last(state));
        state = first(i + 1);
        store(i, last(next));
    }
    if (i < groups) {
        const auto next = first(i);
        store(i - 1, last(state));
        state = next;
    }
    store(groups - 1, last(state));
}

} // namespace

} // namespace qc::pixel::layer
