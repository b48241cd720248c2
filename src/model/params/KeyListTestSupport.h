#pragma once
// Key lists of key-framed parameters as (position, value) pairs for the tests, and a matcher that
// compares them within rounding.

#include <gmock/gmock.h>

#include <cmath>
#include <vector>

struct KeyPV {
    double position, value;
};

template <class P> std::vector<KeyPV> KeysOf(const P& p) {
    std::vector<KeyPV> out;
    for (const auto& k : p.GetPoints())
        out.push_back({k->m_Position, double(k->m_Value)});
    return out;
}

MATCHER_P(KeysAre, expected, "") {
    const std::vector<KeyPV>& e = expected;
    if (arg.size() != e.size())
        return false;
    for (std::size_t i = 0; i < arg.size(); ++i)
        if (std::abs(arg[i].position - e[i].position) > 1e-9 ||
            std::abs(arg[i].value - e[i].value) > 1e-9)
            return false;
    return true;
}
