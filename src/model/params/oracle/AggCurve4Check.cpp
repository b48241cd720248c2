// Flattens cubic Bezier curves with the system's AGG library (recursive subdivision), for checking
// the Bezier trajectories of key-framed numbers. Each input line holds
//   x1 y1 x2 y2 x3 y3 x4 y4 approximation-scale
// and gets the vertices, one "x y" line each (17 significant digits), then a line "end".
#include <agg_curves.h>

#include <cstdio>

int main() {
    double c[8], scale;
    while (std::scanf("%lf %lf %lf %lf %lf %lf %lf %lf %lf", &c[0], &c[1], &c[2], &c[3], &c[4],
                      &c[5], &c[6], &c[7], &scale) == 9) {
        agg::curve4_div curve;
        curve.approximation_scale(scale);
        curve.angle_tolerance(0.0);
        curve.cusp_limit(0.0);
        curve.init(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
        curve.rewind(0);
        double x, y;
        while (!agg::is_stop(curve.vertex(&x, &y)))
            std::printf("%.17g %.17g\n", x, y);
        std::printf("end\n");
    }
    return 0;
}
