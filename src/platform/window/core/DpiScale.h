#pragma once
// wk: window-free
//
// Pixel lengths given at 96 dots per inch, scaled to the screen. Two rules are in use, each where
// the window code names it: rounding (n x dpi / 96 to the nearest integer, and no scaling at 96 dpi
// or less) for sizes of controls and columns, and truncating (n x dpi / 96, rounded toward zero)
// for distances such as snapping.

namespace wk {

int ScaleRound(int n, int dpi);
int ScaleTrunc(int n, int dpi);

// The same at the screen's horizontal (X) or vertical (Y) resolution.
int ScaleX(int n);
int ScaleY(int n);
int ScaleXTrunc(int n);
int ScaleYTrunc(int n);

} // namespace wk
