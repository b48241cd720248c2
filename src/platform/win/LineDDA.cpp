/*
 * Walks the points of a line with integer error terms, stepping along the longer axis and passing
 * each point to visit until that returns false. The end point is not visited, so equal ends visit
 * nothing and return true. From (0,0) to (4,2) it visits (0,0), (1,1), (2,1) and (3,2).
 */
#include "platform/win/LineDDA.h"

#include <cstdint>
#include <cstdlib>

bool LineDDA(int x1, int y1, int x2, int y2, const std::function<bool(int x, int y)>& visit) {
    // Widened to 64 bits first, as the difference of two ints can overflow an int.
    const std::int64_t dx = std::int64_t(x2) - x1;
    const std::int64_t dy = std::int64_t(y2) - y1;
    const std::int64_t ax = std::llabs(dx);
    const std::int64_t ay = std::llabs(dy);
    const int sx = dx < 0 ? -1 : 1;
    const int sy = dy < 0 ? -1 : 1;
    std::int64_t x = x1;
    std::int64_t y = y1;
    if (ax >= ay) {
        std::int64_t err = 2 * ay - ax;
        for (std::int64_t i = 0; i < ax; ++i) {
            if (!visit(int(x), int(y))) {
                return false;
            }
            if (err >= 0) {
                y += sy;
                err -= 2 * ax;
            }
            err += 2 * ay;
            x += sx;
        }
    } else {
        std::int64_t err = 2 * ax - ay;
        for (std::int64_t i = 0; i < ay; ++i) {
            if (!visit(int(x), int(y))) {
                return false;
            }
            if (err >= 0) {
                x += sx;
                err -= 2 * ay;
            }
            err += 2 * ax;
            y += sy;
        }
    }
    return true;
}
