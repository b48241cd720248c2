#pragma once
// Small value formatters shared by reports, cards and property pages.

#include <cstdint>
#include <functional>
#include <string>

// decimals digits after the point ("%f" outside 0..9); with trimWhole a value that rounds to a
// whole number at that many places prints without decimals.
std::string FormatDouble(double value, int decimals, bool trimWhole);
// As FormatDouble, with at most two decimals ("%f" outside 0..9).
std::string FormatDoubleUpTo2(double value, int decimals, bool trimWhole);
// "%i".
std::string IntToString(std::int32_t value);
// A byte count with its unit, the number by FormatDoubleUpTo2 (3 places, trimmed) and one blank
// before the unit text: up to 999 the whole number with unit 20034 ("Bytes"), up to 999 KiB
// (1,022,976) the KiB with 20033 ("Kb"), then the whole KiB / 1024 with 20032 ("Mb"); with
// gigabytes, above 999 MiB (1,047,527,424) the whole MiB / 1024 with 20031 ("Gb").
std::string FormatByteSize(std::int64_t bytes, bool gigabytes,
                           const std::function<std::string(unsigned id)>& unitText);
// "hh:mm:ss.mmm" with hours not folded into days; values below 1 count as 0.
std::string FormatMilliseconds(std::int64_t ms);
// "mm:ss", "hh:mm:ss" from one hour on (or forced), "d:hh:mm:ss" from one day on; with
// milliseconds ".mmm" follows.
std::string FormatDuration(std::int64_t ms, bool withMilliseconds = false, bool forceHours = false);
// FormatDuration of the value truncated toward zero (non-finite values count as 0).
std::string FormatDurationFromDouble(double ms, bool withMilliseconds = false,
                                     bool forceHours = false);
// "%d Hz"; "-" for 0.
std::string FormatFrequency(int hz);
// "%d kbps" of the value / 1000; "-" when not positive.
std::string FormatBitrate(std::int64_t bitsPerSecond);
// "x:y"; "-" when a term is 0 or the terms are the width and height themselves.
std::string FormatAspectRatio(int x, int y, int width, int height);
// "-" for 0 channels, "Mono", "Stereo", a known layout's name by count and speaker mask, else
// "<count> Channels".
std::string FormatChannelLayout(int channels, std::uint64_t mask);
// "%g" with decimals −1; otherwise "%.<decimals>e" when "%g" gives an exponent, else
// "%.<decimals>f". With trim, trailing zeros and then decimal points go from the fixed part (the
// mantissa of an exponent form) when it holds the locale's decimal point. Formats in the process
// locale.
std::string FormatNumber(double value, int decimals, bool trim);
