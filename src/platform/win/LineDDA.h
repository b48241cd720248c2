#pragma once
// The integer points of a line from a start point up to, not including, its end point, one per
// step along the longer axis (the Win32 LineDDA walk).

#include <functional>

// Calls visit(x, y) for each point; stops early when visit returns false. False when stopped.
bool LineDDA(int x1, int y1, int x2, int y2, const std::function<bool(int x, int y)>& visit);
