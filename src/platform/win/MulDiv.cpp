/*
 * Divides 64-bit magnitudes after adding half the divisor, then restores the sign: 7 * 1 / -2
 * gives -4.
 */
#include "platform/win/MulDiv.h"

namespace qc::win {

int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    const long long p = static_cast<long long>(a) * b;
    const long long ap = p < 0 ? -p : p;
    const long long ac = c < 0 ? -static_cast<long long>(c) : c;
    const long long q = (ap + ac / 2) / ac;
    return int(((p < 0) != (c < 0)) ? -q : q);
}

} // namespace qc::win
