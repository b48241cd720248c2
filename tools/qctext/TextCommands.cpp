/*
 * Runs the text commands of a command line tool: resolving a font, printing its metrics, drawing
 * one glyph to a PGM, shaping a cluster, listing uncovered runs and drawing a string to a PNG. The
 * arguments pass through Parse into a map of option texts. All but StringCommand then let
 * Description turn them into a LOGFONTW and SelectFont make that font current in a GlyphEngine,
 * which has to happen before the engine is asked for anything. StringCommand fills its own
 * LOGFONTW and hands it to a StringLayout. The helpers report failure by an empty or false result
 * and leave the exit code in status: the usage code for a bad command line, 1 when the work itself
 * fails.
 */
#include "TextCommands.h"

#include <agg_pixfmt_gray.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>

#include "ToolArgs.h"
#include "ToolFiles.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/text/GlyphCache.h"
#include "platform/text/GlyphEngine.h"
#include "platform/text/Shaping.h"
#include "platform/text/StringLayout.h"
#include "platform/win/Text.h"

namespace qctext {
namespace {

// Options that take a value, and the flags, of one command.
struct Options {
    // Keyed by the option with its dashes, such as "--height". A missing key means the option was
    // not given, which is how the commands tell a default from a given value. The texts stay
    // unchecked here; each reader parses its own.
    std::map<std::string, std::string> values;
    bool mono = false;
};

// Gives back the usage exit code so that a caller can write the message and leave in one
// statement, or store the code in its status.
int Refuse(std::ostream& err, const std::string& message) {
    err << "qctext: " << message << " (see qctext --help)\n";
    return qctools::kExitUsage;
}

// Walks the arguments in pairs, except that --mono stands alone. An option outside allowed is
// refused, as is one at the very end with no value after it. status is written only on refusal, so
// callers read it only when the result is empty.
std::optional<Options> Parse(const std::vector<std::string>& args,
                             const std::vector<std::string>& allowed, std::ostream& err,
                             int& status) {
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The allowed list is checked here too: in a command that doesn't list it, --mono falls
        // through to the refusal below.
        if (a == "--mono" && std::find(allowed.begin(), allowed.end(), a) != allowed.end()) {
            options.mono = true;
            continue;
        }
        if (std::find(allowed.begin(), allowed.end(), a) == allowed.end() || i + 1 >= args.size()) {
            status = Refuse(err, "unknown option or missing value: \"" + a + "\"");
            return std::nullopt;
        }
        // The increment steps over the value so the loop doesn't read it as an option. The value
        // is taken as it stands, even with a leading dash, so "--height -20" works. A repeated
        // option keeps its last value.
        options.values[a] = args[++i];
    }
    return options;
}

// The options shared by the commands that pick a font. Description reads most of them, while
// --font and --index are read by SelectFont.
const std::vector<std::string> kDescriptionOptions = {
    "--face", "--font", "--index", "--height", "--width", "--weight", "--italic", "--escapement"};

// Takes its list by value, so the shared options are appended to a copy and kDescriptionOptions
// stays as it is.
std::vector<std::string> With(std::vector<std::string> more) {
    more.insert(more.end(), kDescriptionOptions.begin(), kDescriptionOptions.end());
    return more;
}

// The LOGFONTW of the description options; none (with the refusal written) for a bad value.
std::optional<LOGFONTW> Description(const Options& o, std::ostream& err, int& status) {
    // Zeroed first, so an option not given leaves its field at 0. TextAndFont relies on this to
    // notice that no height was set.
    LOGFONTW lf{};
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    struct Field {
        const char* name;
        LONG* target;
        long long min, max;
    };
    // Each row ties an option to its LONG field and its range. The range is checked before the
    // narrowing cast, so the cast can't change the number. The lower bound of -2147483647, one
    // above the smallest LONG, means a height or width can also be negated without overflow.
    const Field fields[] = {
        {"--height", &lf.lfHeight, -2147483647, 2147483647},
        {"--width", &lf.lfWidth, -2147483647, 2147483647},
        {"--weight", &lf.lfWeight, 0, 1000},
        {"--escapement", &lf.lfEscapement, -3600, 3600},
    };
    for (const Field& f : fields) {
        auto it = o.values.find(f.name);
        if (it == o.values.end())
            continue;
        auto v = qctools::ParseInteger(it->second, f.min, f.max);
        if (!v) {
            status = Refuse(err, std::string(f.name) + " takes a whole number from " +
                                     std::to_string(f.min) + " to " + std::to_string(f.max));
            return std::nullopt;
        }
        *f.target = LONG(*v);
    }
    // Kept out of the table because lfItalic is a BYTE, which the LONG pointers there can't
    // address.
    if (auto it = o.values.find("--italic"); it != o.values.end()) {
        auto v = qctools::ParseInteger(it->second, 0, 1);
        if (!v) {
            status = Refuse(err, "--italic is 0 or 1");
            return std::nullopt;
        }
        lf.lfItalic = BYTE(*v);
    }
    if (auto it = o.values.find("--face"); it != o.values.end())
        SetWideField(lf.lfFaceName, it->second);
    return lf;
}

// Makes the font of the options current: --font (a file name among the configured fonts, or a
// path) or --face (a LOGFONTW face name).
bool SelectFont(text::GlyphEngine& engine, const Options& o, const LOGFONTW& lf,
                text::GlyphRendering rendering, std::ostream& err, int& status) {
    auto font = o.values.find("--font");
    auto face = o.values.find("--face");
    // True when both or neither are given, so past this point exactly one of the two iterators is
    // valid.
    if ((font == o.values.end()) == (face == o.values.end())) {
        status = Refuse(err, "give either --font FILE or --face NAME");
        return false;
    }
    // From here a failure counts as a failed run, not as misuse, so the plain returns of false
    // below carry 1. Only a bad --index sets the usage code again. The 1 also stays behind on
    // success, so callers may use status only after a false result.
    status = 1;
    if (face != o.values.end()) {
        if (!engine.CreateFont(lf, rendering)) {
            err << "qctext: no font resolves for \"" << face->second << "\"\n";
            return false;
        }
        return true;
    }
    // Read only on the --font route; face 0 of the file is the default.
    int index = 0;
    if (auto it = o.values.find("--index"); it != o.values.end()) {
        auto v = qctools::ParseInteger(it->second, 0, 65535);
        if (!v) {
            status = Refuse(err, "--index is a face number from 0");
            return false;
        }
        index = int(*v);
    }
    // The option's text is not opened directly: it is first turned into a path, and an empty path
    // means that nothing was found.
    const std::string path = text::FontResolver::FindFontFile(font->second);
    if (path.empty()) {
        err << "qctext: no configured font file is called \"" << font->second << "\"\n";
        return false;
    }
    std::string error;
    if (!engine.LoadFontFile(path, index, lf, rendering, &error)) {
        err << "qctext: " << error << "\n";
        return false;
    }
    return true;
}

// Reads "X,Y" by splitting at the first comma, with the same range for both halves: "10,-5" gives
// (10, -5) if the range allows it. A missing comma or a half that doesn't parse gives an empty
// result, and the caller words the refusal.
std::optional<std::pair<long long, long long>> ParsePair(const std::string& text, long long min,
                                                         long long max) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    auto a = qctools::ParseInteger(text.substr(0, comma), min, max);
    auto b = qctools::ParseInteger(text.substr(comma + 1), min, max);
    if (!a || !b)
        return std::nullopt;
    return std::make_pair(*a, *b);
}

// The glyph pictures are kept small: a developer's look at one glyph.
constexpr long long kMaxPictureSide = 4096;

} // namespace

int FontResolveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    int status = 0;
    auto o = Parse(args, With({}), err, status);
    if (!o)
        return status;
    // Refusing --font here leaves SelectFont only its --face route, so what is printed is the
    // outcome of a name lookup and not of a file the user chose.
    if (o->values.count("--font") || !o->values.count("--face"))
        return Refuse(err, "font-resolve takes --face NAME");
    auto lf = Description(*o, err, status);
    if (!lf)
        return status;
    text::GlyphEngine engine;
    if (!SelectFont(engine, *o, *lf, text::kGlyphOutline, err, status))
        return status;
    const text::FontInstance& f = *engine.CurrentFont();
    // Numbers are formatted through snprintf so their decimals are fixed without changing the
    // format state of the caller's stream.
    char buf[64];
    out << "file: " << f.match.file << "\n";
    out << "index: " << f.match.faceIndex << "\n";
    out << "family: " << f.match.family << "\n";
    out << "style: " << f.match.style << "\n";
    out << "substitute: " << (f.match.substitute ? "yes" : "no") << "\n";
    std::snprintf(buf, sizeof buf, "%.4f", f.emPixels);
    out << "em: " << buf << "\n";
    std::snprintf(buf, sizeof buf, "%.4f", f.cellPixels);
    out << "cell: " << buf << "\n";
    std::snprintf(buf, sizeof buf, "%.4f", f.scaleX);
    out << "scale-x: " << buf << "\n";
    std::snprintf(buf, sizeof buf, "%.1f", f.escapement);
    out << "escapement: " << buf << "\n";
    return 0;
}

int MetricsCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    int status = 0;
    auto o = Parse(args, With({}), err, status);
    if (!o)
        return status;
    auto lf = Description(*o, err, status);
    if (!lf)
        return status;
    text::GlyphEngine engine;
    if (!SelectFont(engine, *o, *lf, text::kGlyphOutline, err, status))
        return status;
    // The result is empty when the font offers no outline metrics. That is reported as a failed
    // run, since the command line itself was in order.
    auto m = engine.GetOutlineMetrics();
    if (!m) {
        err << "qctext: the font has no outline metrics\n";
        return 1;
    }
    out << "tmHeight: " << m->tmHeight << "\n"
        << "tmAscent: " << m->tmAscent << "\n"
        << "tmDescent: " << m->tmDescent << "\n"
        << "tmInternalLeading: " << m->tmInternalLeading << "\n"
        << "tmExternalLeading: " << m->tmExternalLeading << "\n"
        << "tmAveCharWidth: " << m->tmAveCharWidth << "\n"
        << "otmEMSquare: " << m->otmEMSquare << "\n"
        << "otmAscent: " << m->otmAscent << "\n"
        << "otmDescent: " << m->otmDescent << "\n"
        << "otmsStrikeoutSize: " << m->otmsStrikeoutSize << "\n"
        << "otmsStrikeoutPosition: " << m->otmsStrikeoutPosition << "\n"
        << "otmsUnderscoreSize: " << m->otmsUnderscoreSize << "\n"
        << "otmsUnderscorePosition: " << m->otmsUnderscorePosition << "\n";
    return 0;
}

// Checks all of its own options before the engine is made, so a usage mistake costs no font
// loading and leaves no output file. If both --char and --code are given, --char is used.
int GlyphCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    int status = 0;
    auto o = Parse(args, With({"--char", "--code", "--origin", "--pgm", "--size", "--mono"}), err,
                   status);
    if (!o)
        return status;
    auto lf = Description(*o, err, status);
    if (!lf)
        return status;
    unsigned code = 0;
    if (auto c = o->values.find("--char"); c != o->values.end()) {
        // Counted in UTF-32, so a character that needs several UTF-8 bytes or a UTF-16 surrogate
        // pair is still one. A letter followed by a separate combining mark is two and is refused,
        // as is an empty value.
        const std::u32string u = qc::text::Utf8ToUtf32(c->second);
        if (u.size() != 1)
            return Refuse(err, "--char takes one character");
        code = unsigned(u[0]);
    } else if (auto n = o->values.find("--code"); n != o->values.end()) {
        // rfind with position 0 tests only the start of the text, so this is a prefix check.
        // "0x41" is parsed as hexadecimal and "41" as decimal.
        const bool hex = n->second.rfind("0x", 0) == 0 || n->second.rfind("0X", 0) == 0;
        auto v = qctools::ParseInteger(n->second, 0, 0xFFFFFFFFll, hex);
        if (!v)
            return Refuse(err, "--code is a number (0x20000 + a glyph index for glyphs)");
        code = unsigned(*v);
    } else {
        return Refuse(err, "glyph takes --char C or --code N");
    }
    // An absent and a malformed --origin both end up empty here and share one refusal. Negative
    // values are allowed, so the baseline may start outside the picture.
    auto origin = o->values.count("--origin")
                      ? ParsePair(o->values["--origin"], -kMaxPictureSide, kMaxPictureSide)
                      : std::nullopt;
    if (!origin)
        return Refuse(err, "glyph takes --origin X,Y (the baseline's start)");
    std::pair<long long, long long> size{128, 128};
    if (o->values.count("--size")) {
        auto s = ParsePair(o->values["--size"], 1, kMaxPictureSide);
        if (!s)
            return Refuse(err, "--size is W,H from 1 to 4096");
        size = *s;
    }
    if (!o->values.count("--pgm"))
        return Refuse(err, "glyph takes --pgm OUT.pgm");

    text::GlyphEngine engine;
    // Font outlines have y growing upwards while row 0 of the picture is its top, so the glyph has
    // to be flipped. This is set before the font is selected and any glyph is built.
    engine.SetFlipY(true);
    // --mono picks the rendering here, and the drawing code further down follows the data type of
    // the glyph that results.
    if (!SelectFont(engine, *o, *lf, o->mono ? text::kGlyphAggMono : text::kGlyphAggGray8, err,
                    status))
        return status;
    // Declared after the engine it is built on, so it is destroyed first. The glyph record is
    // still read after the file is written, so both stay in scope to the end.
    text::GlyphCache cache(engine);
    const text::GlyphRecord* glyph = cache.Glyph(code);
    if (!glyph) {
        err << "qctext: the font has no glyph for code 0x" << std::hex << code << std::dec << "\n";
        return 1;
    }
    const int w = int(size.first), h = int(size.second);
    // One zeroed byte per pixel gives a black background, and rows have no padding, just as the
    // PGM body needs. The AGG objects below only refer to this memory, each through the one before
    // it, so the string must not be resized while they draw.
    std::string pixels(size_t(w) * size_t(h), '\0');
    agg::rendering_buffer rbuf(reinterpret_cast<agg::int8u*>(pixels.data()), unsigned(w),
                               unsigned(h), w);
    agg::pixfmt_gray8 pixf(rbuf);
    // Clips to the buffer, so a glyph that lies partly or wholly outside the picture writes
    // nothing beyond it.
    agg::renderer_base<agg::pixfmt_gray8> base(pixf);
    agg::renderer_scanline_aa_solid<agg::renderer_base<agg::pixfmt_gray8>> solid(base);
    solid.color(agg::gray8(255));
    // Places the glyph's stored scanlines at the origin. It has to run before the adaptors are
    // rendered, since they are what it sets up.
    cache.InitEmbeddedAdaptors(glyph, double(origin->first), double(origin->second));
    // Gray8 data carries coverage, which yields levels between 0 and 255. A glyph of neither type
    // handled here draws nothing, and the black picture is still written with exit code 0.
    if (glyph->data_type == text::GlyphDataType::Gray8)
        agg::render_scanlines(cache.Gray8Adaptor(), cache.Gray8Scanline(), solid);
    else if (glyph->data_type == text::GlyphDataType::Mono) {
        // The binary renderer ignores coverage, so each pixel it touches becomes 255 with no
        // levels in between.
        agg::renderer_scanline_bin_solid<agg::renderer_base<agg::pixfmt_gray8>> bin(base);
        bin.color(agg::gray8(255));
        agg::render_scanlines(cache.MonoAdaptor(), cache.MonoScanline(), bin);
    }

    const std::string path = o->values["--pgm"];
    // Binary PGM: a text header, then the raw bytes. The pixels contain zero bytes, which survive
    // because std::string joins by length. At 128 by 128 the header takes 15 bytes and the file
    // 16399.
    const std::string pgm =
        "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" + pixels;
    // Written before anything is printed, so the glyph's numbers appear on the output only once
    // the picture exists.
    if (std::string error; !qctools::WriteOutputFile(path, pgm, error)) {
        err << "qctext: " << error << "\n";
        return 1;
    }
    out << "glyph: " << glyph->glyph_index << "\n";
    out << "advance: " << glyph->advance_x << "," << glyph->advance_y << "\n";
    out << "bounds: " << glyph->bounds.x1 << "," << glyph->bounds.y1 << "," << glyph->bounds.x2
        << "," << glyph->bounds.y2 << "\n";
    return 0;
}

// The --text of a command and the font to shape it with (48 px unless a height is given); none,
// with the refusal written, when either is missing.
std::optional<std::u16string> TextAndFont(const std::vector<std::string>& args, const char* command,
                                          text::GlyphEngine& engine, std::ostream& err,
                                          int& status) {
    // Leaves --mono out of the list, so it is refused here. The engine belongs to the caller,
    // because the font selected in it must remain current after this function returns.
    auto o = Parse(args, With({"--text"}), err, status);
    if (!o)
        return std::nullopt;
    if (!o->values.count("--text")) {
        status = Refuse(err, std::string(command) + " takes --text TEXT");
        return std::nullopt;
    }
    auto lf = Description(*o, err, status);
    if (!lf)
        return std::nullopt;
    // A height of 0 given explicitly gets the default too. In a LOGFONTW a negative height asks
    // for the character height without internal leading, so -48 means an em of 48 pixels.
    if (lf->lfHeight == 0)
        lf->lfHeight = -48;
    if (!SelectFont(engine, *o, *lf, text::kGlyphOutline, err, status))
        return std::nullopt;
    return qc::text::Utf8ToUtf16(o->values["--text"]);
}

int ShapeClusterCommand(const std::vector<std::string>& args, std::ostream& out,
                        std::ostream& err) {
    int status = 0;
    text::GlyphEngine engine;
    auto textToShape = TextAndFont(args, "shape-cluster", engine, err, status);
    if (!textToShape)
        return status;
    // Works with the font that TextAndFont made current in the engine. An empty result is a failed
    // run; otherwise only the first count entries of indices are printed.
    auto glyphs = text::ShapeCluster(engine, *textToShape);
    if (!glyphs) {
        err << "qctext: the text cannot be shaped\n";
        return 1;
    }
    for (size_t i = 0; i < glyphs->count; ++i) {
        char buf[24];
        // Adds the code base to each glyph index, so the printed numbers are codes for glyphs, not
        // characters, in the 0x form that --code of the glyph command reads.
        std::snprintf(buf, sizeof buf, "0x%x", text::kGlyphIndexCodeBase + glyphs->indices[i]);
        out << (i ? " " : "") << buf;
    }
    out << "\n";
    return 0;
}

int CoverageCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    int status = 0;
    text::GlyphEngine engine;
    auto textToCheck = TextAndFont(args, "coverage", engine, err, status);
    if (!textToCheck)
        return status;
    // Uncovered runs are the answer and not an error: the command returns 0 however many it lists,
    // and with full coverage prints just "uncovered: 0".
    const auto runs = text::FindUncoveredRuns(engine, *textToCheck);
    out << "uncovered: " << runs.size() << "\n";
    for (const auto& r : runs) {
        // The script is four characters packed into one number, highest byte first, so 0x6C61746E
        // prints as "latn". The closing 0 makes it a C string for the stream.
        char tag[5] = {char(r.script >> 24), char(r.script >> 16), char(r.script >> 8),
                       char(r.script), 0};
        out << r.start << " " << r.end << " " << tag << (r.rightToLeft ? " rtl" : "") << "\n";
    }
    return 0;
}

namespace {

std::string JsonText(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (std::uint8_t(c) < 0x20) {
            // Room for the six characters of the escape and the terminating zero.
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(std::uint8_t(c)));
            out += buffer;
        } else
            out += c;
    }
    return out + "\"";
}

// Three decimals for each coordinate, so 1.5 becomes "1.500" and dumps of the same layout compare
// as text.
std::string Number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    return buffer;
}

} // namespace

// Lays out a text in a box, draws it and writes a PNG, then prints the layout as JSON if asked.
// Unlike in the other commands, --font is a face name here and not a file.
int StringCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> rest;
    bool dump = false;
    for (const std::string& a : args) {
        // Taken out before Parse, which knows --mono as its only option without a value and would
        // otherwise consume the next argument.
        if (a == "--dump-layout")
            dump = true;
        else
            rest.push_back(a);
    }
    int status = 0;
    auto o = Parse(rest,
                   {"--font", "--height", "--weight", "--italic", "--format", "--box", "--text",
                    "--out", "--align", "--line-align", "--trim", "--hotkey", "--color", "--mono"},
                   err, status);
    if (!o)
        return status;
    int width = 0, height = 0;
    const auto box = o->values.find("--box");
    // The test for a missing --box comes first because the later ones read through the iterator.
    // "640x480" fills both numbers and sscanf returns 2. The upper limit bounds the picture at
    // 16384 * 16384 * 4 bytes, which is 1 GiB.
    if (box == o->values.end() || std::sscanf(box->second.c_str(), "%dx%d", &width, &height) != 2 ||
        width < 1 || height < 1 || width > 16384 || height > 16384 || !o->values.count("--text") ||
        !o->values.count("--out"))
        return Refuse(err, "string takes --box WxH (1 to 16384) --text T --out X.png");
    LOGFONTW lf{};
    lf.lfHeight = -20;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    text::StringFormat format;
    std::uint32_t color = 0xFF000000;
    // Uses a setter instead of a pointer because the targets differ in type. The setters capture
    // the locals above by reference, so the table may not outlive this call.
    struct Field {
        const char* name;
        long long min, max;
        std::function<void(long long)> set;
    };
    const Field fields[] = {
        {"--height", -15000, 15000, [&](long long v) { lf.lfHeight = LONG(v); }},
        {"--weight", 0, 1000, [&](long long v) { lf.lfWeight = LONG(v); }},
        {"--italic", 0, 1, [&](long long v) { lf.lfItalic = BYTE(v); }},
        {"--format", 0, 0xFFFF, [&](long long v) { format.flags = unsigned(v); }},
        {"--align", 0, 2, [&](long long v) { format.alignment = int(v); }},
        {"--line-align", 0, 2, [&](long long v) { format.lineAlignment = int(v); }},
        {"--trim", 0, 5, [&](long long v) { format.trimming = int(v); }},
        {"--hotkey", 0, 2, [&](long long v) { format.hotkeyPrefix = int(v); }},
        {"--color", 0, 0xFFFFFFFF, [&](long long v) { color = std::uint32_t(v); }},
    };
    for (const Field& f : fields) {
        auto it = o->values.find(f.name);
        if (it == o->values.end())
            continue;
        auto v = qctools::ParseInteger(it->second, f.min, f.max);
        if (!v)
            return Refuse(err, std::string(f.name) + " takes a whole number from " +
                                   std::to_string(f.min) + " to " + std::to_string(f.max));
        // Reached only after the range check, so the casts inside the setters lose nothing.
        // Options not given keep the defaults set above.
        f.set(*v);
    }
    SetWideField(lf.lfFaceName, o->values.count("--font") ? o->values["--font"] : "Tahoma");

    text::StringLayout layout;
    // The box starts at 0,0, the same corner as the picture, so layout coordinates are pixel
    // positions in the PNG.
    if (!layout.Layout(lf, o->values["--text"], {0, 0, double(width), double(height)}, format)) {
        err << "qctext: no font resolves\n";
        return 1;
    }
    // Four bytes per pixel, all zero, so what the text doesn't cover stays fully transparent.
    std::vector<std::uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    // Only points into pixels, so the vector must keep its size until the picture is encoded. The
    // stride is the row length in bytes: 640 pixels give 2560.
    const text::BgraTarget target{pixels.data(), width, height, std::ptrdiff_t(width) * 4};
    text::DrawStringAgg(target, layout, color, !o->mono, text::StringCompositing::SourceCopy);
    std::vector<std::uint8_t> png;
    // Encoded into memory first, so a failure here leaves no half-written file behind.
    if (!imgkit::EncodePng(pixels.data(), width, height, target.stride, png)) {
        err << "qctext: cannot encode the picture\n";
        return 1;
    }
    if (std::string error; !qctools::WriteOutputFile(
            o->values["--out"], {reinterpret_cast<const char*>(png.data()), png.size()}, error)) {
        err << "qctext: " << error << "\n";
        return 1;
    }
    if (!dump)
        return 0;
    // Printed only after the PNG was written, so a dump on the output means the picture exists
    // too.
    const text::StringBox bounds = layout.Bounds();
    out << "{\"family\": " << JsonText(layout.Family()) << ", \"bounds\": [" << Number(bounds.x)
        << ", " << Number(bounds.y) << ", " << Number(bounds.width) << ", " << Number(bounds.height)
        << "],\n \"lines\": [";
    for (size_t i = 0; i < layout.Lines().size(); ++i) {
        const text::LaidLine& l = layout.Lines()[i];
        // The separator goes before each entry but the first, so there is no trailing comma and an
        // empty list is still valid JSON.
        out << (i ? ",\n  " : "\n  ") << "{\"text\": " << JsonText(l.text)
            << ", \"start\": " << l.start << ", \"length\": " << l.length
            << ", \"x\": " << Number(l.x) << ", \"top\": " << Number(l.top)
            << ", \"baseline\": " << Number(l.baseline) << ", \"width\": " << Number(l.width)
            << ", \"height\": " << Number(l.height)
            << ", \"ellipsized\": " << (l.ellipsized ? "true" : "false") << "}";
    }
    out << "],\n \"glyphs\": [";
    for (size_t i = 0; i < layout.Glyphs().size(); ++i) {
        const text::LaidGlyph& g = layout.Glyphs()[i];
        // Glyphs are plain arrays to keep long dumps short, so readers depend on this order of the
        // five values.
        out << (i ? ", " : "") << "[" << g.glyph << ", " << g.font << ", " << Number(g.x) << ", "
            << Number(g.y) << ", " << g.byteIndex << "]";
    }
    out << "],\n \"fonts\": [";
    for (size_t i = 0; i < layout.Fonts().size(); ++i)
        out << (i ? ", " : "") << JsonText(layout.Fonts()[i].file);
    out << "]}\n";
    return 0;
}

} // namespace qctext
