#pragma once
// Win32 MulDiv: a * b / c in 64-bit arithmetic, rounded half away from zero; -1 when c is 0.

namespace qc::win {

int MulDiv(int a, int b, int c);

} // namespace qc::win
