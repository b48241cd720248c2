#pragma once
// For the toolkit's tests: the colour ImageMagick reads at a pixel of a PNG, as a COLORREF
// (0xFFFFFFFF when it cannot be read).

#include <cstdio>
#include <string>

#include "TestEnvironment.h"
#include "platform/win/WinTypes.h"

namespace wk::test {

inline COLORREF ProbePng(const std::string& png, POINT at) {
    const std::string x = std::to_string(at.x), y = std::to_string(at.y);
    auto r =
        qc::test::RunCommand({qc::test::FindTool("convert"), png, "-format",
                              "%[fx:int(255*p{" + x + "," + y + "}.r+0.5)] %[fx:int(255*p{" + x +
                                  "," + y + "}.g+0.5)] %[fx:int(255*p{" + x + "," + y + "}.b+0.5)]",
                              "info:"});
    int red = -1, green = -1, blue = -1;
    if (std::sscanf(r.out.c_str(), "%d %d %d", &red, &green, &blue) != 3)
        return 0xFFFFFFFFu;
    return RGB(BYTE(red), BYTE(green), BYTE(blue));
}

} // namespace wk::test
