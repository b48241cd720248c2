// qcscene commands over canvas entities: the one-line text form and the stored entity section.
//   entity-text  --type T --rect l,t,r,b [--title S] [--name S] [--group N] [--link N]
//                [--min cx,cy] [--max cx,cy]           prints the text form
//   entity-parse TEXT [--type T]                        parses a text form into an entity of type T
//   entity-save  --file F [--record-streams] [entity-text options]   writes the entity section
//   entity-load  --file F                                reads it back
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "model/entities/DiagramEntity.h"
#include "platform/win/WinTypes.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using Args = std::vector<std::string>;
using EntityRef = MyMem::TRefPtr<CDiagramEntity>;

// Accepts the text when strtod consumes it to the end, so "12x" is refused. The result is stored
// before that check, so a caller must not use *value after a false return.
bool ParseDouble(const std::string& text, double* value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    // A successful strtod leaves errno as it was, so an old error has to be cleared before the
    // call or it would be taken for this one's.
    errno = 0;
    *value = std::strtod(text.c_str(), &end);
    return errno == 0 && *end == '\0';
}

// Unlike ParseDouble, this writes *value on success alone.
bool ParseInt(const std::string& text, int* value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Where long has 64 bits, strtol takes 3000000000 without an error, so the range is tested
    // before the cast to int could change the number.
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = int(v);
    return true;
}

// "a,b,..." with exactly count numbers.
bool ParseDoubles(const std::string& text, std::size_t count, std::vector<double>* values) {
    // The count is compared before any conversion, so "10,20,110" fails when four numbers are
    // wanted. A bad number further on leaves *values partly filled.
    const auto parts = SplitEntityText(text, ',');
    if (parts.size() != count)
        return false;
    values->assign(count, 0.0);
    for (std::size_t i = 0; i < count; ++i)
        if (!ParseDouble(parts[i], &(*values)[i]))
            return false;
    return true;
}

// The test for two parts comes first in the condition, which keeps the indexing valid; *size is
// written once both numbers have parsed.
bool ParseSize(const std::string& text, SIZE* size) {
    const auto parts = SplitEntityText(text, ',');
    int cx = 0, cy = 0;
    if (parts.size() != 2 || !ParseInt(parts[0], &cx) || !ParseInt(parts[1], &cy))
        return false;
    *size = SIZE{cx, cy};
    return true;
}

// Returns 2 so that a command can report and leave in one statement. Exit code 1 is kept for a
// refused text form or a file without an entity section.
int Fail(const char* command, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", command, message.c_str());
    return 2;
}

// BuildEntity collects these without judging them, and each command applies its own rules:
// entity-text refuses a file or a positional argument, entity-parse wants exactly one positional,
// and entity-save needs the file and no positional.
struct Options {
    std::string file;
    bool recordStreams = false;
    std::vector<std::string> positional;
};

// Builds an entity from the entity-text options (the rectangle is set last, under the size limits
// given); the others go to options. Returns an error text.
std::string BuildEntity(const Args& args, CDiagramEntity* e, Options* options) {
    std::vector<double> rect;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--record-streams") {
            options->recordStreams = true;
            continue;
        }
        // Two dashes at the very start mark an option, so "-5" counts as positional. An option's
        // value is consumed below without this test, so a title may itself begin with dashes.
        if (a.rfind("--", 0) != 0) {
            options->positional.push_back(a);
            continue;
        }
        // This comes before the option's name is looked at, so an unknown option at the end of the
        // line is reported as lacking a value.
        if (i + 1 >= args.size())
            return "missing value after " + a;
        const std::string& v = args[++i];
        if (a == "--type") {
            e->SetType(v);
        } else if (a == "--rect") {
            if (!ParseDoubles(v, 4, &rect))
                return "--rect takes l,t,r,b";
        } else if (a == "--title") {
            e->SetTitle(v);
        } else if (a == "--name") {
            e->SetName(v);
        } else if (a == "--group" || a == "--link") {
            int n = 0;
            if (!ParseInt(v, &n))
                return a + " takes an integer";
            a == "--group" ? e->SetGroup(n) : e->SetLink(n);
        } else if (a == "--min" || a == "--max") {
            SIZE s;
            if (!ParseSize(v, &s))
                return a + " takes cx,cy";
            a == "--min" ? e->SetMinimumSize(s) : e->SetMaximumSize(s);
        } else if (a == "--file") {
            options->file = v;
        } else {
            return "unknown option " + a;
        }
    }
    // An empty vector means that --rect was not given, and the entity then keeps the rectangle it
    // already has. Waiting until the loop ends makes the result independent of where --min and
    // --max stand on the line.
    if (!rect.empty())
        e->SetRect(rect[0], rect[1], rect[2], rect[3]);
    return {};
}

int EntityText(const Args& args) {
    EntityRef e = EntityRef::Attach(new CDiagramEntity);
    Options options;
    const std::string error = BuildEntity(args, e.Get(), &options);
    if (!error.empty())
        return Fail("entity-text", error);
    if (!options.positional.empty() || !options.file.empty())
        return Fail("entity-text", "unexpected argument");
    std::printf("%s\n", e->GetString().c_str());
    return 0;
}

int EntityParse(const Args& args) {
    EntityRef e = EntityRef::Attach(new CDiagramEntity);
    Options options;
    const std::string error = BuildEntity(args, e.Get(), &options);
    if (!error.empty())
        return Fail("entity-parse", error);
    if (options.positional.size() != 1)
        return Fail("entity-parse", "give one text form");
    // The two parsing calls below consume this copy: the header comes off first, then the fields,
    // and what is left is printed as the tail.
    std::string text = options.positional[0];
    const std::string header = e->GetHeaderFromString(text);
    // The type from the options, or the entity's default, must equal the header, so "box:..."
    // needs --type box. On a mismatch the fields are not parsed at all.
    if (header != e->GetType() || !e->GetDefaultFromString(text)) {
        std::fprintf(stderr, "entity-parse: refused\n");
        return 1;
    }
    std::printf("%s\n", e->GetString().c_str());
    if (!text.empty())
        std::printf("tail: %s\n", text.c_str());
    return 0;
}

int EntitySave(const Args& args) {
    EntityRef e = EntityRef::Attach(new CDiagramEntity);
    Options options;
    const std::string error = BuildEntity(args, e.Get(), &options);
    if (!error.empty())
        return Fail("entity-save", error);
    // Both conditions are checked before the storage is created, so a usage error does not touch
    // the target file.
    if (options.file.empty() || !options.positional.empty())
        return Fail("entity-save", "give --file and the entity options only");
    auto storage = CStorageWriter::CreateFileStorage(options.file, false, options.recordStreams);
    if (storage.IsFailed())
        return Fail("entity-save",
                    "cannot create " + options.file + ": " + DescribeHResult(storage.GetResult()));
    if (!e->Save(storage))
        return Fail("entity-save", "saving failed");
    // Success is reported after the commit has gone through; a failed commit ends with exit code 2
    // like the earlier errors.
    return storage.Commit() ? 0 : Fail("entity-save", "commit failed");
}

int EntityLoad(const Args& args) {
    // The arguments are matched by hand because the entity options have no use here: the entity's
    // content comes from the file.
    if (args.size() != 2 || args[0] != "--file")
        return Fail("entity-load", "give --file F");
    auto storage = CStorageReader::OpenFileStorage(args[1], false);
    if (storage.IsFailed())
        return Fail("entity-load",
                    "cannot open " + args[1] + ": " + DescribeHResult(storage.GetResult()));
    EntityRef e = EntityRef::Attach(new CDiagramEntity);
    if (!e->Load(storage)) {
        std::fprintf(stderr, "entity-load: no entity section\n");
        return 1;
    }
    // The text form does not carry the size limits, visibility or user lock, so they are printed
    // on a line of their own.
    const SIZE minimum = e->GetMinimumSize(), maximum = e->GetMaximumSize();
    std::printf("%s\nminimum %d,%d maximum %d,%d visible %d userlock %d\n", e->GetString().c_str(),
                int(minimum.cx), int(minimum.cy), int(maximum.cx), int(maximum.cy),
                e->IsVisible() ? 1 : 0, e->GetUserLock());
    return 0;
}

} // namespace

// Each registration is a static object whose constructor runs at start-up. Its name is built from
// the line number, so two registrations cannot share a line.
QCSCENE_COMMAND("entity-text",
                "--type T --rect l,t,r,b [--title S] [--name S] [--group N] [--link N] "
                "[--min cx,cy] [--max cx,cy]",
                EntityText);
QCSCENE_COMMAND("entity-parse", "TEXT [--type T]", EntityParse);
QCSCENE_COMMAND("entity-save", "--file F [--record-streams] [entity-text options]", EntitySave);
QCSCENE_COMMAND("entity-load", "--file F", EntityLoad);
