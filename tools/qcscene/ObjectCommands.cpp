// qcscene commands over the object tree.
//   factory --list                       the class-id table with each id's registration state
//   layer-save --file F [--height N] [--manual N] [--ids a,b,...] [--record-streams]
//                                        writes a layer into sub-storage "Layer0" of a new file
//   layer-load --file F                  reads it back and prints its fields
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "app/kinds/ProgramKinds.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/ObjectFactory.h"

namespace {

using Args = std::vector<std::string>;

// Accepts a decimal number only if it fills the whole text: for "12x" stol uses 2 of 3 characters
// and the result is false. Empty or non-numeric text and values beyond long make stol throw, which
// is caught here; the explicit limits matter where long is wider than 32 bits. On failure *value
// is left alone.
bool ParseInt(const std::string& text, int* value) {
    try {
        std::size_t used = 0;
        const long v = std::stol(text, &used, 10);
        if (used != text.size() || v < INT32_MIN || v > INT32_MAX)
            return false;
        *value = int(v);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Prints the registered classes in the table's order, with tabs between id, name and state.
// Anything but --list as the sole argument returns 2.
int FactoryCommand(const Args& args) {
    if (args.size() != 1 || args[0] != "--list") {
        std::fprintf(stderr, "qcscene: factory --list\n");
        return 2;
    }
    // The program's kinds, as the running program registers them.
    qc::app::RegisterProgramKinds();
    // Fetched after the registration above, on which every IsRegistered answer below depends.
    const auto& factory = CObjectFactory::Instance();
    for (const ObjectClassRow& row : ObjectClassTable())
        if (factory.IsRegistered(row.ClassId)) // the bases, declared for their kinds, make none
            std::printf("%d\t%s\tregistered\n", row.ClassId, row.ClassName);
    return 0;
}

// Fills the layer while reading the arguments and touches the disk only when all of them are
// accepted, so a bad argument leaves an existing file as it was. Returns 2 for bad arguments and 1
// when the file can't be written.
int LayerSave(const Args& args) {
    std::string file;
    bool recordStreams = false;
    CLayerObject layer;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        int value = 0;
        if (a == "--file" && hasValue) {
            file = args[++i];
        } else if (a == "--record-streams") {
            recordStreams = true;
        } else if (a == "--height" && hasValue && ParseInt(args[i + 1], &value)) {
            // The condition has already parsed the number into value. If that fails, as for
            // "--height x", no branch matches and the last one reports --height as the bad
            // argument.
            layer.SetLayerHeight(value);
            ++i;
        } else if (a == "--manual" && hasValue && ParseInt(args[i + 1], &value)) {
            layer.SetManualCreated(value);
            ++i;
        } else if (a == "--ids" && hasValue) {
            for (const std::string& part : SplitEntityText(args[++i], ',')) {
                if (!ParseInt(part, &value)) {
                    std::fprintf(stderr, "qcscene: layer-save: bad id \"%s\"\n", part.c_str());
                    return 2;
                }
                // Ids are appended in the order given, without sorting or dropping duplicates, and
                // a second --ids adds to the first.
                layer.GetObjectIds().push_back(value);
            }
        } else {
            std::fprintf(stderr, "qcscene: layer-save: bad argument \"%s\"\n", a.c_str());
            return 2;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr,
                     "qcscene: layer-save --file F [--height N] [--manual N] [--ids a,b]\n");
        return 2;
    }
    auto root = CStorageWriter::CreateFileStorage(file, false, recordStreams);
    // LayerLoad opens the sub-storage by this same name, so the two must change together.
    auto sub = root.CreateStorage("Layer0");
    // The tests run from left to right, so Save is not tried on a storage that failed to open.
    if (root.IsFailed() || sub.IsFailed() || !layer.Save(sub)) {
        std::fprintf(stderr, "qcscene: cannot write %s\n", file.c_str());
        return 1;
    }
    return 0;
}

// The reverse of LayerSave: opens the file and its sub-storage, loads a fresh layer from it and
// prints the fields as name=value lines, which the tests compare as exact text.
int LayerLoad(const Args& args) {
    if (args.size() != 2 || args[0] != "--file") {
        std::fprintf(stderr, "qcscene: layer-load --file F\n");
        return 2;
    }
    auto root = CStorageReader::OpenFileStorage(args[1], false);
    auto sub = root.OpenStorage("Layer0");
    // Both storages are tested before loading, so a file without a "Layer0" ends with 1 instead of
    // printing a default layer.
    if (root.IsFailed() || sub.IsFailed()) {
        std::fprintf(stderr, "qcscene: cannot open %s\n", args[1].c_str());
        return 1;
    }
    CLayerObject layer;
    layer.Load(sub);
    std::printf("ManualCreated=%d\nLayerHeight=%d\nLayerObjects=", layer.GetManualCreated(),
                layer.GetLayerHeight());
    // The comma stands before every id but the first; with no ids the line is just
    // "LayerObjects=".
    for (std::size_t i = 0; i < layer.GetObjectIds().size(); ++i)
        std::printf("%s%d", i ? "," : "", layer.GetObjectIds()[i]);
    std::printf("\n");
    return 0;
}

} // namespace

// The three commands share this file but no state: each run builds its own objects, and the layer
// passes from save to load through the file.
QCSCENE_COMMAND("factory", "--list", FactoryCommand);
QCSCENE_COMMAND("layer-save",
                "--file F [--height N] [--manual N] [--ids a,b,...] [--record-streams]", LayerSave);
QCSCENE_COMMAND("layer-load", "--file F", LayerLoad);
