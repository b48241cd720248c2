// The chart kit's figures that have no axes: pies and doughnuts, 3-D pies and tori (a projected
// 2.5-D drawing lit by the 3-D appearance), funnels, pyramids, and the radar diagram with its
// point, line, area and spline styles. Included at the end of ChartRenderer.cpp.

namespace chartkit {
namespace {

// An angle in degrees reduced into [0, 360); NaN and infinities give 0.
double ReducedDegrees(double a) {
    if (!std::isfinite(a))
        return 0;
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360 : a;
}

struct FigurePoint {
    double value = 0;
    std::string argument, label;
    Argb color = 0;
};

std::vector<FigurePoint> FigurePoints(const Element& series, bool positiveOnly) {
    std::vector<FigurePoint> points;
    const auto& items = series.Items("Points");
    points.reserve(items.size());
    for (const Element* p : items) {
        const double v = p->GetDouble("Value1", 0);
        if (!std::isfinite(v) || (positiveOnly && !(v > 0)))
            continue;
        FigurePoint f;
        f.value = v;
        f.argument = ArgumentText(*p, p->GetDouble("Argument", 0), nullptr);
        f.label = p->GetString("LabelText");
        f.color = p->GetColor("Color");
        points.push_back(std::move(f));
    }
    return points;
}

// A series' colour when the caller gives none: the palette's first.
Argb SeriesColour(const std::vector<PaletteItem>& palette) {
    return palette.empty() ? 0xFF5B9BD5 : palette[0].color;
}

Argb PointColour(const FigurePoint& p, std::size_t index, const Element& style,
                 const std::vector<PaletteItem>& palette, Argb series) {
    if (p.color)
        return p.color;
    if (style.GetBool("ColorEach", true) && !palette.empty())
        return palette[index % palette.size()].color;
    return series;
}

// Scales a colour's channels by a light factor per channel (0..1+), alpha kept.
Argb Lit(Argb c, double r, double g, double b) {
    const auto ch = [](unsigned v, double f) {
        return unsigned(std::clamp(std::lround(v * f), 0L, 255L));
    };
    return (c & 0xFF000000u) | ch((c >> 16) & 255, r) << 16 | ch((c >> 8) & 255, g) << 8 |
           ch(c & 255, b);
}

// The 3-D appearance's light on a surface, in view space (x right, y up, z towards the viewer):
// the point's colour is the material's ambient and diffuse colour (colour material); the light
// model's and the light's ambient parts and the diffuse part by the angle to the light scale
// it; the material's emission and the specular highlight (shininess 0..1 as exponent 0..128,
// from the half vector between the light and the viewer) add to it.
struct Light3D {
    double ambient[3], diffuse[3], specular[3], emission[3];
    double toLight[3] = {0, 0, 1}, half[3] = {0, 0, 1};
    double exponent = 0;
};

Light3D MakeLight(const ContentAppearance& look) {
    const auto channel = [](Argb c, int i) { return double((c >> (16 - 8 * i)) & 255) / 255; };
    Light3D l;
    for (int i = 0; i < 3; ++i) {
        l.ambient[i] = channel(look.modelAmbient, i) + channel(look.lightAmbient, i);
        l.diffuse[i] = channel(look.lightDiffuse, i);
        l.specular[i] = channel(look.lightSpecular, i) * channel(look.materialSpecular, i);
        l.emission[i] = channel(look.materialEmission, i);
    }
    double p[3];
    double length = 0;
    for (int i = 0; i < 3; ++i) {
        p[i] = std::isfinite(look.lightPosition[i]) ? double(look.lightPosition[i]) : 0;
        length += p[i] * p[i];
    }
    if (length > 1e-12) {
        length = std::sqrt(length);
        for (int i = 0; i < 3; ++i)
            l.toLight[i] = p[i] / length;
    }
    double h[3] = {l.toLight[0], l.toLight[1], l.toLight[2] + 1};
    const double hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    if (hl > 1e-12)
        for (int i = 0; i < 3; ++i)
            l.half[i] = h[i] / hl;
    const double shininess = std::isfinite(look.shininess) ? double(look.shininess) : 0;
    l.exponent = std::clamp(shininess, 0.0, 1.0) * 128;
    return l;
}

// A colour under the light for a surface of unit normal (nx, ny, nz); alpha kept.
Argb Shade(Argb c, const Light3D& l, double nx, double ny, double nz) {
    const double diffuse = std::max(0.0, nx * l.toLight[0] + ny * l.toLight[1] + nz * l.toLight[2]);
    const double facing = std::max(0.0, nx * l.half[0] + ny * l.half[1] + nz * l.half[2]);
    const double highlight = diffuse > 0 ? std::pow(facing, l.exponent) : 0;
    unsigned out = c & 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
        const int shift = 16 - 8 * i;
        const double base = double((c >> shift) & 255);
        const double v = base * (l.ambient[i] + diffuse * l.diffuse[i]) +
                         255 * (l.emission[i] + highlight * l.specular[i]);
        out |= unsigned(std::clamp(std::lround(v), 0L, 255L)) << shift;
    }
    return out;
}

// One band of a slice's wall: from the top edge at radius r between the angles a0 and a1 (in
// degrees) down by depth pixels.
agg::path_storage WallQuad(double cx, double cy, double r, double ry, double a0, double a1,
                           double depth) {
    const double k = ry / std::max(1e-9, r);
    const double x0 = cx + r * std::cos(a0 * kPi / 180), y0 = cy - r * k * std::sin(a0 * kPi / 180);
    const double x1 = cx + r * std::cos(a1 * kPi / 180), y1 = cy - r * k * std::sin(a1 * kPi / 180);
    agg::path_storage path;
    path.move_to(x0, y0);
    path.line_to(x1, y1);
    path.line_to(x1, y1 + depth);
    path.line_to(x0, y0 + depth);
    path.close_polygon();
    return path;
}

// A slice (or ring sector) as a path: the outer arc from start to start + sweep, back along the
// inner arc (or through the centre). ry scales the vertical radii (projection).
agg::path_storage SlicePath(double cx, double cy, double r, double hole, double ry, double start,
                            double sweep) {
    agg::path_storage path;
    const int steps = std::max(2, int(std::ceil(std::fabs(sweep) / 3)));
    const double k = ry / std::max(1e-9, r);
    for (int i = 0; i <= steps; ++i) {
        const double a = (start + sweep * i / steps) * kPi / 180;
        const double x = cx + r * std::cos(a), y = cy - r * k * std::sin(a);
        if (i == 0)
            path.move_to(x, y);
        else
            path.line_to(x, y);
    }
    if (hole > 0) {
        for (int i = steps; i >= 0; --i) {
            const double a = (start + sweep * i / steps) * kPi / 180;
            path.line_to(cx + hole * std::cos(a), cy - hole * k * std::sin(a));
        }
    } else {
        path.line_to(cx, cy);
    }
    path.close_polygon();
    return path;
}

void DrawLabelBox(Painter* painter, const Element& label, const ContentAppearance& look,
                  const std::string& text, double cx, double cy, Argb series, LaidSeries& laid) {
    const LOGFONTW font = FontOr(&label, "Font", -11);
    const Text m = Measure(font, text);
    if (!m.ok)
        return;
    const Box box{cx - m.width / 2 - 2, cy - m.height / 2 - 2, m.width + 4, m.height + 4};
    laid.labels.push_back({text, box});
    if (!painter)
        return;
    FillSpec f = ReadFill(label.Part("FillStyle"), FillSpec{1, 90, 0, 0, 0});
    f.color = f.color2 = Pick(label.GetColor("BackgroundColor"), look.labelBackground);
    painter->RectFill(box, f);
    const Element* border = label.Part("Border");
    if (border && border->GetBool("Visible", true))
        painter->RectOutline(
            box, Pick(border->GetColor("Color"), Pick(look.labelBorder, series)),
            double(std::clamp<std::int64_t>(border->GetInt("Thickness", 1), 0, 64)));
    DrawText(painter, font, text, box.x + 2, box.y + 2,
             Pick(label.GetColor("TextColor"), Pick(look.labelText, 0xFF000000)));
}

// A label turned by angle degrees (counter-clockwise) about its centre (cx, cy); the layout
// keeps the turned box's bounds.
void DrawTurnedLabel(Painter* painter, const Element& label, const ContentAppearance& look,
                     const std::string& text, double cx, double cy, double angle, Argb series,
                     LaidSeries& laid) {
    const LOGFONTW font = FontOr(&label, "Font", -11);
    const Text m = Measure(font, text);
    if (!m.ok)
        return;
    const double a = angle * kPi / 180, c = std::cos(a), s = std::sin(a);
    // A point (u, v) of the unturned box, from its centre, on the screen (y down).
    const auto at = [&](double u, double v) {
        return std::pair{cx + u * c + v * s, cy - u * s + v * c};
    };
    const double hw = m.width / 2 + 2, hh = m.height / 2 + 2;
    agg::path_storage box;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    bool first = true;
    for (const auto& [u, v] : {std::pair{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}}) {
        const auto [x, y] = at(u, v);
        if (first)
            box.move_to(x, y);
        else
            box.line_to(x, y);
        first = false;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    box.close_polygon();
    laid.labels.push_back({text, {x0, y0, x1 - x0, y1 - y0}});
    if (!painter)
        return;
    painter->Fill(box, Pick(label.GetColor("BackgroundColor"), look.labelBackground));
    const Element* border = label.Part("Border");
    if (border && border->GetBool("Visible", true))
        painter->Stroke(box, Pick(border->GetColor("Color"), Pick(look.labelBorder, series)),
                        double(std::clamp<std::int64_t>(border->GetInt("Thickness", 1), 0, 64)));
    const auto [tx, ty] = at(-m.width / 2, -m.height / 2);
    DrawText(painter, font, text, tx, ty,
             Pick(label.GetColor("TextColor"), Pick(look.labelText, 0xFF000000)), angle);
}

std::string LabelText(const Element& label, const FigurePoint& p, const std::string& series) {
    if (!p.label.empty())
        return p.label;
    const auto* format = static_cast<const NumberFormat*>(label.Part("NumberFormat"));
    return format ? format->FormatLabel(p.value, p.argument, series)
                  : NumberFormat().FormatNumber(p.value);
}

void RenderPies(Painter* painter, const Element& diagram, const std::vector<const Element*>& series,
                const std::vector<Argb>& colours, const std::vector<PaletteItem>& palette,
                const ContentAppearance& look, const Box& area, ChartLayout& out) {
    const bool threeD = diagram.Kind() == "3dPieDiagram";
    const std::size_t n = std::max<std::size_t>(1, series.size());
    for (std::size_t si = 0; si < series.size(); ++si) {
        const Element& s = *series[si];
        const Element* style = s.Part("Style");
        LaidSeries laid;
        laid.name = s.GetString("Name");
        laid.style = int(s.GetInt("StyleValue", -1));
        const int value = laid.style;
        if (!style || (value != 15 && value != 16 && value != 17)) {
            out.series.push_back(std::move(laid));
            continue;
        }
        // Each series its own cell, side by side.
        const Box cell{area.x + area.width * double(si) / double(n), area.y, area.width / double(n),
                       area.height};
        const std::vector<FigurePoint> points = FigurePoints(s, true);
        double total = 0;
        for (const FigurePoint& p : points)
            total += p.value;
        const Element* label = style->Part("Label");
        const bool labels = label && label->GetBool("Visible", false) && points.size() <= 2000;
        const int position = int(style->GetInt("LabelPosition", 0));
        const bool outside = labels && (position == 0 || position == 3);
        const double explode =
            std::clamp(double(style->GetInt("ExplodedDistance", 0)), 0.0, 100.0) / 100;
        double holePercent = std::clamp(double(style->GetInt("HolePercent", 0)), 0.0, 100.0);
        if (value == 17)
            holePercent = std::max(holePercent, 50.0);
        // Room for outside labels and the explosion.
        double r = std::min(cell.width, cell.height) / 2 * (outside ? 0.72 : 0.95);
        r /= 1 + explode;
        const double cx = cell.x + cell.width / 2;
        double cy = cell.y + cell.height / 2;
        double ry = r, depth = 0;
        double yaw = 0;
        if (threeD) {
            yaw = ReducedDegrees(style->GetDouble("Yaw", 0));
            const double pitch = ReducedDegrees(style->GetDouble("Pitch", 0));
            const double roll = ReducedDegrees(style->GetDouble("Roll", 0));
            // Tilted towards the viewer: the pitch flattens the disc, the roll turns it less.
            const double tilt = std::fabs(std::cos((pitch + 30) * kPi / 180)) *
                                (0.5 + 0.5 * std::fabs(std::cos(roll * kPi / 180)));
            ry = r * std::clamp(tilt, 0.15, 1.0);
            depth = std::clamp(double(style->GetInt("Depth", 10)), 0.0, 100.0) / 100 * r * 0.5 *
                    (1 - ry / r + 0.2);
            cy -= depth / 2;
        }
        const double hole = r * holePercent / 100;
        double start = ReducedDegrees(double(style->GetInt("Rotation", 0)) + yaw);
        laid.color = si < colours.size() ? colours[si] : SeriesColour(palette);
        if (total <= 0) {
            out.series.push_back(std::move(laid));
            continue;
        }
        // The disc is tilted away from the viewer by the angle whose cosine its projection keeps.
        const Light3D light = MakeLight(look);
        const double tiltCos = std::clamp(ry / std::max(1e-9, r), 0.0, 1.0);
        const double tiltSin = std::sqrt(1 - tiltCos * tiltCos);
        struct Slice {
            double start, sweep, dx, dy;
            Argb color;
        };
        std::vector<Slice> slices;
        slices.reserve(points.size());
        double at = start;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const double sweep = 360.0 * points[k].value / total;
            const double mid = (at + sweep / 2) * kPi / 180;
            const double dx = explode * r * std::cos(mid), dy = -explode * ry * std::sin(mid);
            const Argb c = PointColour(points[k], k, *style, palette, laid.color);
            slices.push_back({at, sweep, dx, dy, c});
            laid.slices.push_back({cx + dx, cy + dy, r, hole, ReducedDegrees(at), sweep, ry, c});
            at += sweep;
        }
        if (painter) {
            if (threeD && depth > 0) {
                // The body: each slice from the bottom up in the colour of its front wall, then
                // the walls that face the viewer band by band, each lit by its own normal (the
                // outer wall's front half; a torus's inner wall at the back of its hole).
                for (const Slice& sl : slices) {
                    const Argb body = Shade(sl.color, light, 0, -tiltCos, tiltSin);
                    for (double d = depth; d >= 0; d -= std::max(1.0, depth / 24)) {
                        agg::path_storage side =
                            SlicePath(cx + sl.dx, cy + sl.dy + d, r, hole, ry, sl.start, sl.sweep);
                        painter->Fill(side, body);
                    }
                }
                for (const Slice& sl : slices) {
                    const int steps = std::max(1, int(std::ceil(std::fabs(sl.sweep) / 3)));
                    for (int i = 0; i < steps; ++i) {
                        const double a0 = sl.start + sl.sweep * i / steps;
                        const double a1 = sl.start + sl.sweep * (i + 1) / steps;
                        const double mid = (a0 + a1) / 2 * kPi / 180;
                        const double c = std::cos(mid), sn = std::sin(mid);
                        // Radial normal in the disc's plane, seen tilted.
                        const double nx = c, ny = sn * tiltCos, nz = -sn * tiltSin;
                        if (nz > 0) {
                            agg::path_storage wall =
                                WallQuad(cx + sl.dx, cy + sl.dy, r, ry, a0, a1, depth);
                            painter->Fill(wall, Shade(sl.color, light, nx, ny, nz));
                        } else if (hole > 0 && nz < 0) {
                            agg::path_storage wall = WallQuad(cx + sl.dx, cy + sl.dy, hole,
                                                              hole * ry / r, a0, a1, depth);
                            painter->Fill(wall, Shade(sl.color, light, -nx, -ny, -nz));
                        }
                    }
                }
            }
            const Element* border = style->Part("Border");
            const bool borderOn = border && border->GetBool("Visible", true);
            for (const Slice& sl : slices) {
                agg::path_storage top =
                    SlicePath(cx + sl.dx, cy + sl.dy, r, hole, ry, sl.start, sl.sweep);
                const Argb c = threeD ? Shade(sl.color, light, 0, tiltSin, tiltCos) : sl.color;
                if (!threeD) {
                    FillSpec f = ReadFill(style->Part("FillStyle"), FillSpec{1, 90, 0, 0, 0});
                    f.color = c;
                    f.color2 = c;
                    painter->FillWith(top, f, {cx - r, cy - ry, 2 * r, 2 * ry});
                } else {
                    painter->Fill(top, c);
                }
                if (borderOn && border->GetInt("Thickness", 1) > 0)
                    painter->Stroke(
                        top, Pick(border->GetColor("Color"), look.pieBorder),
                        double(std::clamp<std::int64_t>(border->GetInt("Thickness", 1), 0, 32)));
            }
        }
        if (labels) {
            const double lineLength =
                double(std::clamp<std::int64_t>(label->GetInt("LineLength", 10), 0, 1000));
            // Two columns: each label beside the pie on its slice's side, in a column whose
            // labels keep their slices' order from the top and do not overlap.
            std::vector<std::pair<double, double>> columnAt(points.size());
            if (position == 3) {
                const LOGFONTW font = FontOr(label, "Font", -11);
                struct Row {
                    std::size_t k;
                    double y, height, width;
                };
                std::vector<Row> sides[2];
                for (std::size_t k = 0; k < points.size(); ++k) {
                    const double mid = (slices[k].start + slices[k].sweep / 2) * kPi / 180;
                    const Text m = Measure(font, LabelText(*label, points[k], laid.name));
                    sides[std::cos(mid) >= 0 ? 1 : 0].push_back(
                        {k, cy + slices[k].dy - ry * std::sin(mid), m.height + 4, m.width + 4});
                }
                for (int side = 0; side < 2; ++side) {
                    std::vector<Row>& rows = sides[side];
                    std::stable_sort(rows.begin(), rows.end(),
                                     [](const Row& a, const Row& b) { return a.y < b.y; });
                    double bottom = -INFINITY;
                    const double edge = side ? cx + r * (1 + explode) + lineLength + 2
                                             : cx - r * (1 + explode) - lineLength - 2;
                    std::vector<double> ys;
                    for (const Row& row : rows) {
                        ys.push_back(std::max(row.y, bottom + row.height / 2 + 2));
                        bottom = ys.back() + row.height / 2;
                    }
                    // Pushed back up from the cell's bottom (never above its top).
                    double limit = cell.y + cell.height;
                    for (std::size_t i = rows.size(); i-- > 0;) {
                        ys[i] = std::max(std::min(ys[i], limit - rows[i].height / 2),
                                         cell.y + rows[i].height / 2);
                        limit = ys[i] - rows[i].height / 2 - 2;
                    }
                    for (std::size_t i = 0; i < rows.size(); ++i)
                        columnAt[rows[i].k] = {edge + (side ? 1 : -1) * rows[i].width / 2, ys[i]};
                }
            }
            for (std::size_t k = 0; k < points.size(); ++k) {
                const Slice& sl = slices[k];
                const double mid = (sl.start + sl.sweep / 2) * kPi / 180;
                const double c = std::cos(mid), sn = std::sin(mid);
                const std::string text = LabelText(*label, points[k], laid.name);
                if (position == 3) {
                    const double ex = cx + sl.dx + r * c, ey = cy + sl.dy - ry * sn;
                    const auto [lx, ly] = columnAt[k];
                    const Text m = Measure(FontOr(label, "Font", -11), text);
                    if (painter && label->GetBool("ShowLines", true))
                        painter->Line(
                            ex, ey, lx - (c >= 0 ? 1 : -1) * (m.width / 2 + 2), ly,
                            Pick(label->GetColor("LineColor"), Pick(look.labelConnector, sl.color)),
                            1);
                    DrawLabelBox(painter, *label, look, text, lx, ly, sl.color, laid);
                } else if (outside) {
                    const double ex = cx + sl.dx + r * c, ey = cy + sl.dy - ry * sn;
                    const double lx = ex + lineLength * c, ly = ey - lineLength * sn;
                    if (painter && label->GetBool("ShowLines", true))
                        painter->Line(
                            ex, ey, lx, ly,
                            Pick(label->GetColor("LineColor"), Pick(look.labelConnector, sl.color)),
                            1);
                    const Text m = Measure(FontOr(label, "Font", -11), text);
                    DrawLabelBox(painter, *label, look, text,
                                 lx + (c >= 0 ? 1 : -1) * (m.width / 2 + 2), ly, sl.color, laid);
                } else {
                    const double rr = hole > 0 ? (r + hole) / 2 : r * 0.6;
                    const double lx = cx + sl.dx + rr * c, ly = cy + sl.dy - rr * (ry / r) * sn;
                    if (position == 2) {
                        // Radial: along the slice's bisector, turned to read from the left.
                        double angle = sl.start + sl.sweep / 2;
                        if (c < 0)
                            angle += 180;
                        DrawTurnedLabel(painter, *label, look, text, lx, ly, angle, sl.color, laid);
                    } else {
                        DrawLabelBox(painter, *label, look, text, lx, ly, sl.color, laid);
                    }
                }
            }
        }
        out.series.push_back(std::move(laid));
    }
}

void RenderFunnels(Painter* painter, const std::vector<const Element*>& series,
                   const std::vector<Argb>& colours, const std::vector<PaletteItem>& palette,
                   const ContentAppearance& look, const Box& area, ChartLayout& out) {
    const std::size_t n = std::max<std::size_t>(1, series.size());
    for (std::size_t si = 0; si < series.size(); ++si) {
        const Element& s = *series[si];
        const Element* style = s.Part("Style");
        LaidSeries laid;
        laid.name = s.GetString("Name");
        laid.style = int(s.GetInt("StyleValue", -1));
        const bool pyramid = laid.style == 24;
        if (!style || (laid.style != 23 && laid.style != 24)) {
            out.series.push_back(std::move(laid));
            continue;
        }
        const Box cell{area.x + area.width * double(si) / double(n), area.y, area.width / double(n),
                       area.height};
        const std::vector<FigurePoint> points = FigurePoints(s, true);
        double total = 0, largest = 0;
        for (const FigurePoint& p : points) {
            total += p.value;
            largest = std::max(largest, p.value);
        }
        laid.color = si < colours.size() ? colours[si] : SeriesColour(palette);
        if (total <= 0) {
            out.series.push_back(std::move(laid));
            continue;
        }
        const double ratio = std::max(0.01, style->GetDouble("HeightToWidthRatio", 1));
        const double gap =
            double(std::clamp<std::int64_t>(style->GetInt("PointDistance", 0), 0, 1000));
        const bool equal = !pyramid && style->GetBool("EqualHeight", false);
        double height = cell.height, width = height / ratio;
        if (width > cell.width) {
            width = cell.width;
            height = std::min(cell.height, width * ratio);
        }
        const double x0 = cell.x + (cell.width - width) / 2,
                     y0 = cell.y + (cell.height - height) / 2;
        const double gaps = gap * double(points.size() > 0 ? points.size() - 1 : 0);
        const double room = std::max(0.0, height - gaps);
        const double cx = x0 + width / 2;
        double y = y0;
        const Element* border = style->Part("Border");
        const Element* label = style->Part("Label");
        const bool labels = label && label->GetBool("Visible", false) && points.size() <= 2000;
        const int position = int(style->GetInt("LabelPosition", 0));
        double done = 0; // the pyramid's share above
        for (std::size_t k = 0; k < points.size(); ++k) {
            const double share = points[k].value / total;
            const double h = equal ? room / double(points.size()) : room * share;
            double topHalf, bottomHalf;
            if (pyramid) {
                // Apex up: widths grow linearly with the share drawn so far.
                topHalf = width / 2 * done;
                bottomHalf = width / 2 * (done + share);
                done += share;
            } else {
                // Each segment as wide as its value against the largest, narrowing to the next.
                topHalf = width / 2 * points[k].value / largest;
                const double next =
                    k + 1 < points.size() ? points[k + 1].value : points[k].value * 0.5;
                bottomHalf = width / 2 * next / largest;
            }
            const Argb c = PointColour(points[k], k, *style, palette, laid.color);
            laid.bars.push_back(
                {cx - std::max(topHalf, bottomHalf), y, 2 * std::max(topHalf, bottomHalf), h});
            if (painter && h > 0) {
                agg::path_storage seg;
                seg.move_to(cx - topHalf, y);
                seg.line_to(cx + topHalf, y);
                seg.line_to(cx + bottomHalf, y + h);
                seg.line_to(cx - bottomHalf, y + h);
                seg.close_polygon();
                FillSpec f = ReadFill(style->Part("FillStyle"), FillSpec{1, 90, 0, 0, 0});
                f.color = c;
                f.color2 = c;
                painter->FillWith(seg, f, {cx - width / 2, y, width, h});
                if (border && border->GetBool("Visible", true) &&
                    border->GetInt("Thickness", 1) > 0)
                    painter->Stroke(
                        seg, Pick(border->GetColor("Color"), Lit(c, 0.6, 0.6, 0.6)),
                        double(std::clamp<std::int64_t>(border->GetInt("Thickness", 1), 0, 32)));
            }
            if (labels) {
                const std::string text = LabelText(*label, points[k], laid.name);
                const Text m = Measure(FontOr(label, "Font", -11), text);
                const double half = std::max(topHalf, bottomHalf);
                const double lx = position == 2   ? cx
                                  : position == 0 ? cx - half - 8 - m.width / 2
                                                  : cx + half + 8 + m.width / 2;
                DrawLabelBox(painter, *label, look, text, lx, y + h / 2, c, laid);
            }
            y += h + gap;
        }
        out.series.push_back(std::move(laid));
    }
}

void RenderRadar(Painter* painter, const Element& diagram,
                 const std::vector<const Element*>& series, const std::vector<Argb>& colours,
                 const std::vector<PaletteItem>& palette, const ContentAppearance& look,
                 const Box& area, ChartLayout& out) {
    // Spokes: the most points of a series; the value range from 0 (or the smallest) to a whole
    // step.
    std::size_t spokes = 0;
    double lo = 0, hi = -INFINITY;
    std::vector<std::vector<FigurePoint>> data;
    for (const Element* s : series) {
        data.push_back(FigurePoints(*s, false));
        spokes = std::max(spokes, data.back().size());
        for (const FigurePoint& p : data.back()) {
            lo = std::min(lo, p.value);
            hi = std::max(hi, p.value);
        }
    }
    const Element* yAxis = DiagramAxis(diagram, 1);
    const Element* range = yAxis ? yAxis->Part("Range") : nullptr;
    if (range && !range->GetBool("AutoRange", true)) {
        lo = range->GetDouble("MinValue", 0);
        hi = range->GetDouble("MaxValue", lo + 1);
    } else if (hi > lo) {
        const double step = NiceStep(hi - lo, 5);
        lo = std::floor(lo / step + 1e-9) * step;
        hi = std::ceil(hi / step - 1e-9) * step;
    }
    if (!(hi > lo))
        hi = lo + 1;
    const double r = std::max(1.0, std::min(area.width, area.height) / 2 * 0.85);
    const double cx = area.x + area.width / 2, cy = area.y + area.height / 2;
    out.centreX = cx;
    out.centreY = cy;
    const auto at = [&](std::size_t i, double v) {
        const double a = kPi / 2 - 2 * kPi * double(i) / double(std::max<std::size_t>(1, spokes));
        const double rr = std::clamp((v - lo) / (hi - lo), 0.0, 1.5) * r;
        return std::make_pair(cx + rr * std::cos(a), cy - rr * std::sin(a));
    };
    if (painter) {
        FillSpec back = FromStyle(look.diagramFill);
        back.color = look.diagramBackground;
        back.color2 = look.diagramBackground2;
        agg::ellipse disc(cx, cy, r, r, 96);
        agg::path_storage ground;
        ground.concat_path(disc);
        painter->FillWith(ground, back, {cx - r, cy - r, 2 * r, 2 * r});
        for (double v : TicksOf(lo, hi, NiceStep(hi - lo, 4))) {
            const double rr = (v - lo) / (hi - lo) * r;
            if (rr <= 0)
                continue;
            agg::ellipse e(cx, cy, rr, rr, 96);
            agg::path_storage circle;
            circle.concat_path(e);
            painter->Stroke(circle, look.gridLines, 1);
        }
    }
    for (std::size_t i = 0; i < spokes && spokes <= 4096; ++i) {
        const auto end = at(i, hi);
        out.spokes.push_back(end);
        if (painter)
            painter->Line(cx, cy, end.first, end.second, look.axis, 1);
    }
    // The value axis's ticks along the first spoke, labelled in its format.
    const Element* yLabel = yAxis ? yAxis->Part("Label") : nullptr;
    if (spokes > 0 && (!yLabel || yLabel->GetBool("Visible", true))) {
        const auto* format =
            yLabel ? static_cast<const NumberFormat*>(yLabel->Part("NumberFormat")) : nullptr;
        const LOGFONTW font = FontOr(yLabel, "Font", -11);
        LaidAxis axis;
        axis.name = "AxisY";
        axis.vertical = true;
        axis.minimum = lo;
        axis.maximum = hi;
        for (double v : TicksOf(lo, hi, NiceStep(hi - lo, 4))) {
            const auto p = at(0, v);
            const std::string text =
                format ? format->FormatNumber(v) : NumberFormat().FormatNumber(v);
            const Text m = Measure(font, text);
            axis.ticks.push_back(v);
            axis.tickPixels.push_back(p.second);
            if (!m.ok)
                continue;
            const Box box{p.first + 3, p.second - m.height / 2, m.width, m.height};
            axis.labels.push_back({text, box});
            DrawText(painter, font, text, box.x, box.y, look.axisLabelText);
        }
        out.axes.push_back(std::move(axis));
    }
    // The argument axis's labels just beyond the spoke ends: each spoke's argument from the first
    // series that has a point there, the box turned away from the centre.
    const Element* xAxis = DiagramAxis(diagram, 0);
    const Element* xLabel = xAxis ? xAxis->Part("Label") : nullptr;
    if (spokes > 0 && spokes <= 4096 && (!xLabel || xLabel->GetBool("Visible", true))) {
        const LOGFONTW font = FontOr(xLabel, "Font", -11);
        LaidAxis axis;
        axis.name = "AxisX";
        for (std::size_t i = 0; i < spokes; ++i) {
            std::string text;
            for (const auto& points : data)
                if (i < points.size()) {
                    text = points[i].argument;
                    break;
                }
            const Text m = Measure(font, text);
            if (text.empty() || !m.ok)
                continue;
            const double a =
                kPi / 2 - 2 * kPi * double(i) / double(std::max<std::size_t>(1, spokes));
            const double dx = std::cos(a), dy = -std::sin(a);
            const double px = cx + (r + 4) * dx, py = cy + (r + 4) * dy;
            const double x = dx > 0.3 ? px : dx < -0.3 ? px - m.width : px - m.width / 2;
            const double y = dy > 0.3 ? py : dy < -0.3 ? py - m.height : py - m.height / 2;
            const Box box{x, y, m.width, m.height};
            axis.ticks.push_back(double(i));
            axis.labels.push_back({text, box});
            DrawText(painter, font, text, box.x, box.y, look.axisLabelText);
        }
        out.axes.push_back(std::move(axis));
    }
    for (std::size_t si = 0; si < series.size(); ++si) {
        const Element& s = *series[si];
        const Element* style = s.Part("Style");
        LaidSeries laid;
        laid.name = s.GetString("Name");
        laid.style = int(s.GetInt("StyleValue", -1));
        const PaletteItem entry =
            palette.empty() ? PaletteItem{0xFF5B9BD5, 0xFF2E75B6} : palette[si % palette.size()];
        laid.color = si < colours.size()
                         ? colours[si]
                         : (style ? Pick(style->GetColor("Color"), entry.color) : entry.color);
        if (!style || laid.style < 18 || laid.style > 22) {
            out.series.push_back(std::move(laid));
            continue;
        }
        std::vector<std::pair<double, double>> pts;
        for (std::size_t i = 0; i < data[si].size(); ++i)
            pts.push_back(at(i, data[si][i].value));
        agg::path_storage shape;
        const bool spline = laid.style == 21 || laid.style == 22;
        if (spline && pts.size() > 2) {
            // A closed Catmull-Rom spline through every point.
            const std::size_t m = pts.size();
            shape.move_to(pts[0].first, pts[0].second);
            for (std::size_t k = 0; k < m; ++k) {
                const auto& p0 = pts[(k + m - 1) % m];
                const auto& p1 = pts[k];
                const auto& p2 = pts[(k + 1) % m];
                const auto& p3 = pts[(k + 2) % m];
                for (int j = 1; j <= 12; ++j) {
                    const double t = j / 12.0, t2 = t * t, t3 = t2 * t;
                    const auto f = [&](double a, double b, double c, double d) {
                        return 0.5 * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                                      (-a + 3 * b - 3 * c + d) * t3);
                    };
                    shape.line_to(f(p0.first, p1.first, p2.first, p3.first),
                                  f(p0.second, p1.second, p2.second, p3.second));
                }
            }
        } else {
            for (std::size_t k = 0; k < pts.size(); ++k) {
                if (k == 0)
                    shape.move_to(pts[k].first, pts[k].second);
                else
                    shape.line_to(pts[k].first, pts[k].second);
            }
        }
        if (!pts.empty())
            shape.close_polygon();
        if (painter && !pts.empty()) {
            if (laid.style == 20 || laid.style == 22) {
                const unsigned alpha =
                    255u -
                    unsigned(std::clamp<std::int64_t>(style->GetInt("Transparency", 0), 0, 255));
                painter->Fill(shape, WithAlpha(laid.color, (laid.color >> 24) * alpha / 255));
                if (const Element* b = style->Part("Border"); b && b->GetBool("Visible", true))
                    painter->Stroke(
                        shape, Pick(b->GetColor("Color"), laid.color),
                        double(std::clamp<std::int64_t>(b->GetInt("Thickness", 1), 0, 32)));
            } else if (laid.style != 18) {
                const Element* ls = style->Part("LineStyle");
                painter->Stroke(
                    shape, laid.color,
                    ls ? double(std::clamp<std::int64_t>(ls->GetInt("Thickness", 2), 0, 128)) : 2,
                    ls ? int(ls->GetInt("DashStyle", 1)) : 1);
            }
        }
        const Element* marker = style->Part("Marker");
        const double size =
            marker ? double(std::clamp<std::int64_t>(marker->GetInt("Size", 8), 0, 1000)) : 0;
        for (std::size_t k = 0; k < pts.size(); ++k) {
            laid.markers.push_back({pts[k].first, pts[k].second, size});
            if (painter && marker && marker->GetBool("Visible", true) && size > 0) {
                agg::ellipse e(pts[k].first, pts[k].second, size / 2, size / 2, 24);
                agg::path_storage dot;
                dot.concat_path(e);
                painter->Fill(dot, PointColour(data[si][k], k, *style, palette, laid.color) |
                                       0xFF000000u);
            }
        }
        // Point labels: each at the label angle from its point (counter-clockwise from the
        // right), the line length away, with its connector.
        const Element* label = style->Part("Label");
        if (label && label->GetBool("Visible", false) && pts.size() <= 2000) {
            const double lineLength =
                double(std::clamp<std::int64_t>(label->GetInt("LineLength", 10), 0, 1000));
            const double angle =
                ReducedDegrees(double(style->GetInt("LabelAngle", 45))) * kPi / 180;
            const double c = std::cos(angle), sn = std::sin(angle);
            const LOGFONTW font = FontOr(label, "Font", -11);
            for (std::size_t k = 0; k < pts.size(); ++k) {
                const std::string text = LabelText(*label, data[si][k], laid.name);
                const Text m = Measure(font, text);
                if (!m.ok)
                    continue;
                const double ex = pts[k].first + lineLength * c,
                             ey = pts[k].second - lineLength * sn;
                if (painter && lineLength > 0 && label->GetBool("ShowLines", true))
                    painter->Line(
                        pts[k].first, pts[k].second, ex, ey,
                        Pick(label->GetColor("LineColor"), Pick(look.labelConnector, laid.color)),
                        1);
                DrawLabelBox(painter, *label, look, text, ex + c * (m.width / 2 + 2),
                             ey - sn * (m.height / 2 + 2), laid.color, laid);
            }
        }
        out.series.push_back(std::move(laid));
    }
}

void RenderFigure(Painter* painter, const Element& diagram,
                  const std::vector<const Element*>& series, const std::vector<Argb>& colours,
                  const std::vector<PaletteItem>& palette, const ContentAppearance& look,
                  const Box& area, ChartLayout& out) {
    if (area.width < 1 || area.height < 1)
        return;
    out.plot = area;
    const std::string& kind = diagram.Kind();
    if (kind == "PieDiagram" || kind == "3dPieDiagram")
        RenderPies(painter, diagram, series, colours, palette, look, area, out);
    else if (kind == "FunnelDiagram" || kind == "PyramidDiagram")
        RenderFunnels(painter, series, colours, palette, look, area, out);
    else if (kind == "RadarDiagram")
        RenderRadar(painter, diagram, series, colours, palette, look, area, out);
}

} // namespace
} // namespace chartkit
