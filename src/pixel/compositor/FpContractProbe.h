#pragma once
// Probes of the floating-point flags the pixel library is built with. The functions are compiled
// for processors with FMA, so a build that lets the compiler contract a * b + c (anything but
// -ffp-contract=off) makes them differ from the plain formulas. Tests call them only where the
// processor has FMA.

namespace qc::pixel::layer {

// a * b + c as written, in a function that may use FMA instructions.
double ContractionProbe(double a, double b, double c);
// The per-pixel soft-light formula of the compositor in such a function; it must give the bytes
// of the baseline build.
int SoftLightProbe(double sA, double sC, double dC, double dA);

} // namespace qc::pixel::layer
