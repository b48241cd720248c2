// qctimeline: prints the rows the timeline builds for a small scene description, and the tooltip
// card of a media file's block.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>

#include "SceneFixture.h"
#include "ToolArgs.h"
#include "ToolFiles.h"
#include "base/xmp/XMPHelper.h"
#include "model/container/ObjectsContainer.h"
#include "model/filedesc/FileDesc.h"
#include "model/filedesc/MediaInfoText.h"
#include "model/objectbase/LayerObject.h"
#include "platform/gfx/Image.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"
#include "platform/window/headless/Harness.h"
#include "ui/icons/ProgramImages.h"
#include "ui/timeline/MyTrackControl.h"
#include "ui/timelinecore/MarkupText.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackControlItem.h"

namespace {

// Builds timeline rows from a scene described in JSON and prints, drags or paints them, saves the
// scene as a project, or prints a block's card. ToolMain checks the shape of the arguments and
// calls one function per command. The scene commands fetch their scene through Load, which keeps
// it in the static behind LoadedScene, so it outlives the command. The end is left to main:
// ordinary builds leave the process without releasing anything, sanitised builds release the scene
// first.
const char kUsage[] =
    "usage: qctimeline rows SCENE.json [--layer-order 0|1]\n"
    "       qctimeline card --media FILE\n"
    "       qctimeline card SCENE.json --object ID\n"
    "       qctimeline make-project SCENE.json OUT.vproj\n"
    "       qctimeline place SCENE.json --object ID --to FRAME [--mode move|left|right]\n"
    "                  [--select ID,ID...] [--alt] [--overlap]\n"
    "       qctimeline render-row SCENE.json --row N --px-per-frame P --out ROW.png\n"
    "                  [--layer-height H] [--layer-order 0|1]\n"
    "  rows: one line per row, top first, then one line per block: kind (clip, key, cut,\n"
    "  marker), MarkerType, key flag, position, length, MinLength, colour (hex COLORREF) and\n"
    "  vertical alignment. Order 1 (the default) shows the last layer on top.\n"
    "  SCENE.json: {\"frameRate\": 25, \"width\": 320, \"height\": 240, \"frames\": 0,\n"
    "  \"layers\": [{\"title\": \"L\", \"objects\": [{\"id\": \"A\", \"class\": "
    "\"video\"|\"audio\",\n"
    "  \"clip\": \"a.mp4\", \"title\": \"A\", \"start\": 0, \"duration\": 100, \"mixIn\": 0,\n"
    "  \"mixOut\": 0, \"backwards\": 0, \"speed\": 100, \"waveform\": 0, \"zones\": [[2000, "
    "400]],\n"
    "  \"markers\": [{\"time\": 20, \"colorIndex\": -1, \"name\": \"M\"}]}]}]} (times in frames, "
    "zones in\n"
    "  source ms, clips relative to the description's folder).\n"
    "  card --media: the markup card of a video block over FILE; card --object: the card of\n"
    "  the block of the object with that id.\n"
    "  make-project: saves the described scene as a project file.\n"
    "  place: drags the object's block (with the selection, the object alone by default) to\n"
    "  FRAME, or its left or right edge there, as the timeline does, with Alt held (--alt) or\n"
    "  the block raised to mix by overlap (--overlap), drops it, lets the objects take their\n"
    "  blocks' times and prints every clip's position, length and mixes, then how often a\n"
    "  block was reported changed during the drag.\n"
    "  render-row: paints the rows in the timeline's track control (no window shown), the\n"
    "  layers H pixels high when given (a video's row is 16 higher), and\n"
    "  writes row N (0 the top one) of the track column as a PNG, frame f at x = f * P;\n"
    "  prints one line per drawn clip: its object id and its rectangle in the picture.\n"
    "Exit status: 0 done, 1 the input could not be read or written, 2 bad arguments.\n";

// The marker type decides first; BlockIsKey only tells apart the blocks that are neither cuts nor
// markers.
const char* KindName(const CMyTrackBlock* b) {
    switch (b->MarkerType) {
    case kBlockKindCutFragment:
        return "cut";
    case kBlockKindMarker:
        return "marker";
    default:
        return b->BlockIsKey ? "key" : "clip";
    }
}

// The scene of the command, kept to the end of the process (see main).
std::optional<qc::timeline::SceneFixture>& LoadedScene() {
    // Created empty at the first call. The reference lets Load fill it and main empty it.
    static std::optional<qc::timeline::SceneFixture> scene;
    return scene;
}

// Loads the scene of the command; null when the description cannot be read.
qc::timeline::SceneFixture* Load(const std::string& path) {
    std::optional<qc::timeline::SceneFixture>& scene = LoadedScene();
    std::string error;
    // Replaces the scene loaded before, so a pointer from an earlier call would no longer be
    // valid. Each command loads once.
    scene = qc::timeline::LoadSceneFixture(path, &error);
    // rfind with position 0 tests for a prefix. A message that already starts with the path is
    // printed as it is, others get the path in front: for a.json, "a.json:3: bad value" stays and
    // "no layers" becomes "a.json: no layers".
    if (!scene && error.rfind(path + ":", 0) == 0)
        std::fprintf(stderr, "qctimeline: %s\n", error.c_str());
    else if (!scene)
        std::fprintf(stderr, "qctimeline: %s: %s\n", path.c_str(), error.c_str());
    return scene ? &*scene : nullptr;
}

int Rows(const std::string& path, int order) {
    auto fixture = Load(path);
    if (!fixture)
        return 1;
    // The rows, like the scene, are kept to the end of the process (see main).
    static std::optional<qc::timeline::SceneMarkerPalette> palette;
    static std::vector<qc::TRef<CMyReportRecord>> rows;
    // The palette has to exist before the rows, which are built with a pointer to it.
    palette.emplace(fixture->scene);
    rows = qc::timeline::BuildFixtureRows(*fixture, &*palette, order);
    // The lines are put together by hand and written in large pieces: the printf family goes its
    // slow way in this process (print hooks are registered), and a description of 50,000 layers
    // prints 100,000 lines.
    std::string out;
    // Room for 128 KiB, while the text is written out once a row takes it past 64 KiB. The buffer
    // therefore grows only when a single row adds more than the other half.
    out.reserve(1 << 17);
    // to_chars writes no terminating zero, so the text is appended from the start to the returned
    // end. The longest value, the lowest long long, takes 20 characters.
    auto number = [&out](long long v) {
        char text[24];
        out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
    };
    for (const auto& row : rows) {
        out += "row ";
        // Leaves out the first character of the caption, so a caption must have at least one.
        out += row->GetCell(kColumnName)->GetCaption(nullptr).c_str() + 1;
        out += " canReceiveBlocks=";
        number(int(row->CanReceiveBlocks()));
        out += '\n';
        wk::TrackItem* track = row->GetTrackItem();
        for (int i = 0; i < track->GetBlockCount(); ++i) {
            auto* b = dynamic_cast<CMyTrackBlock*>(track->GetBlock(i));
            out += "  ";
            out += KindName(b);
            out += " markerType=";
            number(b->MarkerType);
            out += " key=";
            number(int(b->BlockIsKey));
            out += " position=";
            number(b->GetPosition());
            out += " length=";
            number(b->GetLength());
            out += " minLength=";
            number(b->GetMinLength());
            out += " color=";
            // Upper-case hexadecimal, at least six digits.
            char hex[16];
            // The cast to unsigned rules out a minus sign. For 0xFF to_chars gives two digits,
            // four zeros go in front and the line shows 0000FF. With eight digits the difference
            // is -2, and max turns that into no padding.
            char* end = std::to_chars(hex, hex + sizeof hex, unsigned(b->GetColor()), 16).ptr;
            out.append(std::size_t(std::max<std::ptrdiff_t>(0, 6 - (end - hex))), '0');
            for (char* c = hex; c < end; ++c)
                out += char(std::toupper(static_cast<unsigned char>(*c)));
            out += " align=";
            number(b->GetVerticalAlignment());
            out += '\n';
        }
        // Tested between rows only, so a row and its blocks are always put together in full before
        // they are written.
        if (out.size() >= (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// The card of the clip block of the object named id in the description.
int ObjectCard(const std::string& path, const std::string& id) {
    auto fixture = Load(path);
    if (!fixture)
        return 1;
    // Looked up before the rows are built, so that an unknown id and an object without a block get
    // different messages.
    auto found = fixture->objects.find(id);
    if (found == fixture->objects.end()) {
        std::fprintf(stderr, "qctimeline: %s has no object \"%s\"\n", path.c_str(), id.c_str());
        return 1;
    }
    qc::timeline::SceneMarkerPalette palette(fixture->scene);
    for (const auto& row : qc::timeline::BuildFixtureRows(*fixture, &palette, 1)) {
        wk::TrackItem* track = row->GetTrackItem();
        for (int i = 0; i < track->GetBlockCount(); ++i) {
            auto* b = dynamic_cast<CMyTrackBlock*>(track->GetBlock(i));
            // Compares object pointers, not names. The kind is tested too, so that a cut or marker
            // block cannot supply the card.
            if (b && b->MarkerType == kBlockKindObject && b->LinkedObject.Get() == found->second) {
                std::printf("%s\n", b->GetTooltipText().c_str());
                return 0;
            }
        }
    }
    std::fprintf(stderr, "qctimeline: object \"%s\" has no block\n", id.c_str());
    return 1;
}

// Saves the described scene as a project file.
int MakeProject(const std::string& path, const std::string& out) {
    // Tests the output before the scene is read, so an unusable path is refused without that work.
    if (std::string error; !qctools::CanWriteOutputFile(out, error)) {
        std::fprintf(stderr, "qctimeline: %s\n", error.c_str());
        return 1;
    }
    auto fixture = Load(path);
    if (!fixture)
        return 1;
    qc::project::ProjectSaveContext context;
    context.withProjectData = true;
    context.noBackup = true;
    std::string failure;
    {
        // In place before SaveProject starts, to be there when the save logs its errors. The
        // failure text is declared outside the block because this object ends with it.
        const qctools::CFirstLoggedError errors;
        if (!fixture->project->SaveProject(out, context))
            failure = errors.Explain("cannot write " + out);
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "qctimeline: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}

int Card(const std::string& path) {
    CFileDesc* desc = nullptr;
    CreateFileDesc(&desc, nullptr);
    // Any result other than zero counts as failure. Both ways out release the reference that
    // CreateFileDesc handed over.
    const LONG result = desc->OpenFile(nullptr, path, "", 0);
    if (result != 0) {
        std::fprintf(stderr, "qctimeline: cannot open %s: %s\n", path.c_str(),
                     DescribeHResult(result).c_str());
        desc->Release();
        return 1;
    }
    // The card is markup, so the file name is escaped before it goes in; a name with "<" in it
    // would otherwise be read as a tag.
    const std::string name = std::filesystem::path(path).filename().string();
    std::printf("%s\n",
                BuildMediaCard(MediaStreamsOf(*desc), timeline::EscapeMarkup(name)).c_str());
    // Released only after the card is printed, since the card is made from the streams of this
    // object.
    desc->Release();
    return 0;
}

short PlaceKeys(int vk);
// A plain function pointer carries no state of its own, so the reader finds the --alt option in
// this global.
bool g_placeAlt = false;
// Answers in the form of the Windows key state calls, where the high bit of the short means held
// down. Every key but Alt is reported as up.
short PlaceKeys(int vk) {
    return g_placeAlt && vk == timeline::kKeyAlt ? short(0x8000) : 0;
}

// Drags an object's block as the track control would and prints where every clip and mix ends up.
int Place(const std::vector<std::string>& args) {
    std::string scenePath, id, selection;
    std::optional<long long> to;
    int mode = wk::kTrackDragMove;
    bool overlap = false;
    // ToolMain has made sure that this argument exists.
    scenePath = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but stands last matches none of the branches for values and
        // is refused as unknown.
        const bool hasValue = i + 1 < args.size();
        if (a == "--object" && hasValue) {
            id = args[++i];
        } else if (a == "--to" && hasValue) {
            // The limits keep the number within an int, to which it is cast for the drag. The
            // optional tells frame 0 from an option that was not given.
            to = qctools::ParseInteger(args[++i], -1000000000, 1000000000);
            if (!to)
                return qctools::Refuse("qctimeline", "--to takes a frame number");
        } else if (a == "--mode" && hasValue) {
            const std::string m = args[++i];
            if (m == "move")
                mode = wk::kTrackDragMove;
            else if (m == "left")
                mode = wk::kTrackDragResizeLeft;
            else if (m == "right")
                mode = wk::kTrackDragResizeRight;
            else
                return qctools::Refuse("qctimeline", "--mode takes move, left or right");
        } else if (a == "--select" && hasValue) {
            selection = args[++i];
        } else if (a == "--alt") {
            g_placeAlt = true;
        } else if (a == "--overlap") {
            overlap = true;
        } else {
            return qctools::Refuse("qctimeline", "unknown option \"" + a + "\"");
        }
    }
    if (id.empty() || !to)
        return qctools::Refuse("qctimeline", "place needs --object ID and --to FRAME");
    auto fixture = Load(scenePath);
    if (!fixture)
        return 1;
    // Installed before the session exists, so that the drag already meets the simulated Alt key
    // instead of the real keyboard.
    timeline::SetKeyStateReader(&PlaceKeys);
    qc::timeline::TrackSession session(*fixture);
    CMyTrackBlock* block = session.Block(id);
    if (!block) {
        std::fprintf(stderr, "qctimeline: %s has no object \"%s\"\n", scenePath.c_str(),
                     id.c_str());
        return 1;
    }
    std::vector<std::string> selected;
    // Without --select the dragged object alone is selected. A given list is taken as it stands,
    // so the dragged object is selected only if the list names it. Empty parts are dropped: "A,,B"
    // selects A and B.
    std::stringstream list(selection.empty() ? id : selection);
    for (std::string s; std::getline(list, s, ',');)
        if (!s.empty())
            selected.push_back(s);
    session.Select(selected);
    // Set before BeginDrag, so the whole drag runs with the block in that state.
    block->MixByOverlap = overlap ? TRUE : FALSE;
    // The order is fixed: begin, move, drop. A single step goes straight to the target frame, with
    // no positions in between.
    session.BeginDrag(id, mode, g_placeAlt);
    session.Step(int(*to));
    session.Drop(true);
    // Turns the id map around to find an object's id. When two ids name one object, the one
    // visited last stays.
    std::map<const CBaseObject*, std::string> names;
    for (const auto& [name, object] : fixture->objects)
        names[object] = name;
    for (const auto& row : session.Rows()) {
        std::printf("row %s\n", row->GetCell(kColumnName)->GetCaption(nullptr).c_str() + 1);
        wk::TrackItem* track = row->GetTrackItem();
        for (int i = 0; i < track->GetBlockCount(); ++i) {
            auto* b = dynamic_cast<CMyTrackBlock*>(track->GetBlock(i));
            if (!b || b->MarkerType != kBlockKindObject || !b->LinkedObject)
                continue;
            // Position and length are read from the block, the mixes from its object. This is done
            // after the drop, once the objects have taken over their blocks' times.
            const CBaseObject* o = b->LinkedObject.Get();
            std::printf("  %s position=%d length=%d mixIn=%d mixOut=%d\n",
                        names.count(o) ? names[o].c_str() : "-", b->GetPosition(), b->GetLength(),
                        o->GetLeftMix(), o->GetRightMix());
        }
    }
    std::printf("changed=%d\n", session.CountSent(wk::TRVN_BLOCKCHANGED));
    return 0;
}

// Paints the rows on the headless backend and writes the track column of one row.
int RenderRow(const std::vector<std::string>& args) {
    std::string out;
    int rowIndex = -1, ppf = 0, layerHeight = -1, order = 1;
    // Options come in pairs from the third argument on. A lone last argument ends the loop unread
    // and is caught by the parity test below.
    for (size_t i = 2; i + 1 < args.size(); i += 2) {
        const std::string& key = args[i];
        const std::string& value = args[i + 1];
        // Stays empty for an unknown option as well as for a value out of range, so one refusal
        // covers both.
        std::optional<long long> v;
        if (key == "--out") {
            out = value;
            continue;
        }
        if (key == "--row")
            v = qctools::ParseInteger(value, 0, 1000);
        else if (key == "--px-per-frame")
            v = qctools::ParseInteger(value, 1, 64);
        else if (key == "--layer-height")
            v = qctools::ParseInteger(value, 1, 1000);
        else if (key == "--layer-order")
            v = qctools::ParseInteger(value, 0, 1);
        // Past this test the key is one of the four numeric options, so the last branch of the
        // assignment below can only mean --layer-order.
        if (!v)
            return qctools::Refuse("qctimeline", "render-row: bad " + key);
        (key == "--row"            ? rowIndex
         : key == "--px-per-frame" ? ppf
         : key == "--layer-height" ? layerHeight
                                   : order) = int(*v);
    }
    // Command, scene and pairs make an even count, so the command alone is refused here before
    // args[1] is read. The starting values of rowIndex and ppf lie outside the accepted ranges and
    // therefore mean not given.
    if (args.size() % 2 != 0 || out.empty() || rowIndex < 0 || ppf <= 0)
        return qctools::Refuse("qctimeline",
                               "render-row SCENE.json --row N --px-per-frame P --out ROW.png");
    if (std::string error; !qctools::CanWriteOutputFile(out, error)) {
        std::fprintf(stderr, "qctimeline: %s\n", error.c_str());
        return 1;
    }
    auto fixture = Load(args[1]);
    if (!fixture)
        return 1;
    // The frame after the last object's end, at least 1 so that an empty scene still has a time
    // line.
    int frames = 1;
    for (const auto& [id, object] : fixture->objects)
        frames = std::max(frames, object->GetStartTime() + object->GetDuration());
    // 4000 frames at 10 pixels would need 40000, so the picture stops at 30000 and shows the first
    // 3000 frames. One frame at one pixel still gets 16.
    const int trackWidth = std::clamp(frames * ppf, 16, 30000);
    // The windows, and the rows the track control takes, end with the process (see main):
    // releasing the rows of 50,000 layers one by one was a tenth of the run. Sanitised builds
    // release them here.
    struct Windows {
        // Members are destroyed in reverse order, so the harness outlives both windows. The
        // windows are optional because they are made only after the DPI is set.
        wk::test::Harness harness;
        std::optional<wk::test::Recorder> owner;
        std::optional<CMyTrackControl> track;
    };
    auto* windows = new Windows;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const std::unique_ptr<Windows> release(windows);
#endif
    wk::test::Harness& harness = windows->harness;
    // A fixed DPI, set before any window is made, keeps the result independent of the machine's
    // own setting.
    harness.SetDpi(96);
    qc::ui::InstallProgramSvgRasterizer(); // link badges are SVG pictures
    wk::test::Recorder& owner = windows->owner.emplace();
    CMyTrackControl& track = windows->track.emplace();
    // One width per column, the track column last. The first six add up to 180, so the window is
    // 184 pixels wider than the track column.
    const int widths[kColumnCount] = {20, 20, 20, 20, 20, 80, trackWidth};
    int total = 0;
    for (int w : widths)
        total += w;
    // Done before the rows are built from the layers. Without --layer-height the value is still -1
    // and the layers keep their own heights.
    if (layerHeight > 0)
        for (CLayerObject* layer :
             fixture->scene->GetContainer()->GetLayersCollection()->GetLayers())
            layer->SetLayerHeight(layerHeight);
    qc::timeline::SceneMarkerPalette palette(fixture->scene);
    auto rows = qc::timeline::BuildFixtureRows(*fixture, &palette, order);
    // The number of rows is known only once they are built, so the index is checked here and not
    // with the other arguments.
    if (rowIndex >= int(rows.size())) {
        std::fprintf(stderr, "qctimeline: the scene has %d rows\n", int(rows.size()));
        return 1;
    }
    // The window holds every row; when that is taller than a picture can be, it holds one row
    // and the row asked for is scrolled to its top.
    const int rowSpace = std::max(layerHeight, 60) + 40;
    // Multiplied in 64 bits, so the estimate itself cannot overflow. Once it is known to fit a
    // picture, the next line can use int.
    const bool scrolled = 40 + std::int64_t(rows.size()) * rowSpace > gfx::kMaxImageSide;
    const int height = 40 + (scrolled ? 1 : int(rows.size())) * rowSpace;
    // The owner comes first because the track control is created as its child; || stops at the
    // first failure.
    if (!owner.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                        RECT{0, 0, total + 4, height}, nullptr, 0) ||
        !track.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, total + 4, height}, &owner, 100)) {
        std::fprintf(stderr, "qctimeline: cannot make the track control\n");
        return 1;
    }
    // Automatic sizing would change the widths given below, and frame f would no longer lie at x =
    // f * P.
    track.GetReportHeader()->SetAutoColumnSizing(FALSE);
    for (int i = 0; i < kColumnCount; ++i)
        track.AddColumn(new wk::ReportColumn(i, "", widths[i], FALSE, -1, FALSE));
    // The time line is set before the rows go in: each setting lays the control out again, over
    // every row there is.
    track.SetTimeLineRange(0, std::max(frames, trackWidth / ppf) + 1000);
    // Divided as double to keep the scale exact: 16 pixels at 3 per frame show 5.33 frames. A
    // whole 5 would stretch each frame to 3.2 pixels.
    track.SetViewPort(0, double(trackWidth) / ppf);
    for (auto& row : rows)
        track.AddRecord(row.Detach());
    track.Populate();
    // Follows Populate, since scrolling to a row needs the rows laid out.
    if (scrolled)
        track.SetTopRow(rowIndex);
    harness.Pump();
    track.RedrawControl();
    const gfx::Image picture = harness.Render(owner.m_hWnd);
    wk::ReportRow* row = track.GetRows()->GetAt(rowIndex);
    const RECT area = track.GetTrackArea();
    // A null row leaves an empty rectangle, which makes h zero and ends in the "not shown"
    // message.
    const RECT rr = row ? row->GetRect() : RECT{};
    // Cuts the track area and the row to what the picture really holds, so the copy below stays
    // inside it.
    const int w = std::max<int>(0, std::min<int>(area.right, picture.Width()) - area.left);
    const int h = std::max<int>(0, std::min<int>(rr.bottom, picture.Height()) - rr.top);
    gfx::Image crop;
    if (w <= 0 || h <= 0 || !crop.Create(w, h)) {
        std::fprintf(stderr, "qctimeline: row %d is not shown\n", rowIndex);
        return 1;
    }
    // Pixels take four bytes, hence the factor on both the left offset and the width. Each pass
    // copies one line of the row.
    for (int y = 0; y < h; ++y)
        std::copy_n(picture.Row(rr.top + y) + size_t(area.left) * 4, size_t(w) * 4, crop.Row(y));
    if (std::string error; !crop.SavePng(out, &error)) {
        std::fprintf(stderr, "qctimeline: %s\n", error.c_str());
        return 1;
    }
    std::unordered_map<const CBaseObject*, const std::string*> ids;
    for (const auto& [name, object] : fixture->objects)
        ids[object] = &name; // the last name of an object named twice, as a search finds it
    // Row cannot be null here, because that case has already returned with h at zero. Without a
    // track item the loop does not run.
    wk::TrackItem* cell = track.GetTrackItem(row->GetRecord());
    for (int i = 0; cell && i < cell->GetBlockCount(); ++i) {
        auto* b = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
        if (!b || b->MarkerType != kBlockKindObject || !b->LinkedObject)
            continue;
        const auto named = ids.find(b->LinkedObject.Get());
        const std::string id = named != ids.end() ? *named->second : std::string("?");
        // Moved from window coordinates to those of the picture, with its top left corner as zero.
        // The rectangle is not cut to the picture, so a clip that reaches past an edge shows
        // negative or larger numbers.
        const RECT r = b->GetRect();
        std::printf("clip %s %ld %ld %ld %ld\n", id.c_str(), long(r.left - area.left),
                    long(r.top - rr.top), long(r.right - area.left), long(r.bottom - rr.top));
    }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The child goes before its owner, and both before the unique_ptr above frees the objects
    // behind them.
    track.DestroyWindow();
    owner.DestroyWindow();
#endif
    return 0;
}

} // namespace

static int ToolMain(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The empty list is tested first, so args[0] is read only when there is one. Help is
    // recognised only in the command's place.
    if (args.empty() || qctools::IsHelp(args[0]))
        return args.empty() ? qctools::Refuse("qctimeline", "give a command")
                            : qctools::PrintHelp(kUsage);
    // Comes after the help and refusal paths, which do without it, and before every command.
    qc::xmp::InitXmpToolkit();
    if (args[0] == "rows") {
        // Either the scene alone or the scene with one option and its value; three arguments are
        // refused.
        if (args.size() != 2 && !(args.size() == 4 && args[2] == "--layer-order"))
            return qctools::Refuse("qctimeline", "rows SCENE.json [--layer-order 0|1]");
        int order = 1;
        if (args.size() == 4) {
            auto v = qctools::ParseInteger(args[3], 0, 1);
            if (!v)
                return qctools::Refuse("qctimeline", "--layer-order takes 0 or 1");
            order = int(*v);
        }
        return Rows(args[1], order);
    }
    if (args[0] == "card") {
        // The number of arguments tells the two forms apart: three with --media in front, four
        // with --object after the scene.
        if (args.size() == 3 && args[1] == "--media")
            return Card(args[2]);
        if (args.size() == 4 && args[2] == "--object")
            return ObjectCard(args[1], args[3]);
        return qctools::Refuse("qctimeline", "card --media FILE | card SCENE.json --object ID");
    }
    if (args[0] == "place") {
        // Place reads the scene's path without a check of its own. RenderRow makes the same test
        // itself.
        if (args.size() < 2)
            return qctools::Refuse("qctimeline", "place SCENE.json --object ID --to FRAME");
        return Place(args);
    }
    if (args[0] == "render-row")
        return RenderRow(args);
    if (args[0] == "make-project") {
        if (args.size() != 3)
            return qctools::Refuse("qctimeline", "make-project SCENE.json OUT.vproj");
        return MakeProject(args[1], args[2]);
    }
    return qctools::Refuse("qctimeline", "unknown command \"" + args[0] + "\"");
}

int main(int argc, char** argv) {
    // The status is kept in a variable because the scene still has to be dealt with before the
    // process ends.
    const int code = qctools::RunGuarded("qctimeline", ToolMain, argc, argv);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The process ends without releasing the scene object by object: for a description of 50,000
    // layers that took a quarter of the run, and the end of the process frees it at once.
    // Sanitised builds release it, so that their leak check still sees every object.
    std::fflush(nullptr);
    // _Exit runs no static destructors and does not promise to write out buffered streams, so
    // without the fflush above printed lines could be lost.
    std::_Exit(code);
#endif
    // Released before the program's settings tables, which its objects read as they go.
    LoadedScene().reset();
    return code;
}
