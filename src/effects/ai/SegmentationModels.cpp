/*
 * Finds, lists and imports models that each consist of two files differing only in the last digit
 * of their names. ReadSegmentationFolder joins the stored catalogue with a scan of the folder, and
 * the result lives in the installed ISegmentationCatalogue. The import reduces the chooser's paths
 * to pairs, copies them into that catalogue's folder, extends the same list and saves it. Both
 * routes write through SaveSegmentationCatalogue, which also tidies the list it is given. Without
 * an installed chooser the import ends as if the user had cancelled.
 */
#include "effects/ai/SegmentationModels.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <pugixml.hpp>

#include "base/fsutil/CatalogueFiles.h"
#include "base/fsutil/ShellFolders.h"
#include "base/langstrings/LanguageManager.h"
#include "base/messages/Message.h"
#include "platform/win/Log.h"
#include "platform/win/Text.h"

namespace fs = std::filesystem;

namespace qc::effects::ai {

const char* const kSegmentationFileFilter = "models (*.sg*1)|*.sg*1||";

namespace {

// 16 MiB, or 16,777,216 bytes. A larger "models.xml" is not parsed, and the list then comes from
// the folder scan alone.
constexpr std::uintmax_t kMaxCatalogueBytes = std::uintmax_t(16) << 20;
// Compared exactly and in lower case, so a code from a file name or an attribute goes through
// Lower first.
constexpr const char* kCodes[] = {"sgfb", "sgedg", "sghq", "sgmb"};

class CMemoryCatalogue : public ISegmentationCatalogue {
public:
    explicit CMemoryCatalogue(std::string folder = {}) : m_Folder(std::move(folder)) {}
    std::vector<SegmentationModel>& Models() override { return m_Models; }
    // A catalogue built without a folder asks for the user's data folder on each call; an empty
    // result means there is no place for models, and reading and importing both stop on it.
    std::string Folder() const override {
        if (!m_Folder.empty())
            return m_Folder;
        const std::string data = qc::fsutil::GetUserDataFolder();
        return data.empty() ? std::string() : data + "Templates/Segmentation/";
    }

private:
    std::string m_Folder;
    std::vector<SegmentationModel> m_Models;
};

// Held while either shared pointer below is read or replaced. It is not recursive, so code that
// holds it must not call the functions here that lock it themselves.
std::mutex g_Lock;
std::shared_ptr<ISegmentationCatalogue> g_Catalogue;
std::shared_ptr<IModelFileChooser> g_Chooser;
void (*g_Refresh)() = nullptr;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// The catalogue's attributes keep apostrophes and write tabs and line breaks as references.
constexpr qc::text::XmlEscaping kAttribute{.apostrophe = false, .controls = true};

// The error_code overload does not throw: a missing or unreadable path simply counts as no regular
// file.
bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool Listed(const std::vector<SegmentationModel>& models, const SegmentationModel& m) {
    return std::any_of(models.begin(), models.end(), [&](const SegmentationModel& x) {
        return x.code == m.code && x.name == m.name;
    });
}

} // namespace

// The first read runs with g_Lock held, so ReadSegmentationFolder and what it calls must not come
// back here. The reference lasts as long as the catalogue it names: replacing the catalogue
// destroys the old one unless somebody else still owns it.
ISegmentationCatalogue& GetSegmentationCatalogue() {
    std::lock_guard lock(g_Lock);
    if (!g_Catalogue) {
        // Programs that install none (the tools) read the user's folder on first use.
        auto catalogue = std::make_shared<CMemoryCatalogue>();
        catalogue->Models() = ReadSegmentationFolder(catalogue->Folder());
        g_Catalogue = std::move(catalogue);
    }
    return *g_Catalogue;
}

void SetSegmentationCatalogue(std::shared_ptr<ISegmentationCatalogue> catalogue) {
    std::lock_guard lock(g_Lock);
    g_Catalogue = std::move(catalogue);
}

void InitSegmentationCatalogue(const std::string& folder) {
    auto catalogue = std::make_shared<CMemoryCatalogue>(folder);
    // The folder is read before the new catalogue is installed, so other threads keep using the
    // old list until this one is complete.
    catalogue->Models() = ReadSegmentationFolder(catalogue->Folder());
    SetSegmentationCatalogue(std::move(catalogue));
}

void SetModelFileChooser(std::shared_ptr<IModelFileChooser> chooser) {
    std::lock_guard lock(g_Lock);
    g_Chooser = std::move(chooser);
}

// Null switches the refresh off.
void SetSegmentationImportRefresh(void (*refresh)()) {
    g_Refresh = refresh;
}

bool IsSegmentationCode(const std::string& code) {
    return std::any_of(std::begin(kCodes), std::end(kCodes),
                       [&](const char* c) { return code == c; });
}

std::string SegmentationModelName(const std::string& code) {
    const std::string upper = Upper(code);
    std::string text;
    // An empty translation counts as none. For "sghq" the key is "Segm.SGHQ", and without a text
    // for it the result is "HQ SAM".
    if (qc::base::CLanguageManager::Instance().TryGetStringByKey("Segm." + upper, text) &&
        !text.empty())
        return text;
    if (upper == "SGEDG")
        return "Edge SAM";
    if (upper == "SGHQ")
        return "HQ SAM";
    if (upper == "SGMB")
        return "Mobile Sam";
    if (upper == "SGFB")
        return "Facebook SAM";
    return upper;
}

std::int32_t SegmentationVariant(const std::string& code) {
    const std::string lower = Lower(code);
    if (lower == "sghq")
        return 1;
    if (lower == "sgedg")
        return 2;
    return 128;
}

std::string SegmentationModelBase(const std::string& folder, const SegmentationModel& model) {
    // The parts are joined without a separator, so the folder must end in "/": "/m/", "cat" and
    // "sghq" give "/m/cat.sghq", to which "1" and "2" are added for the two files.
    return folder + model.name + "." + model.code;
}

bool SegmentationPairExists(const std::string& folder, const SegmentationModel& model) {
    const std::string base = SegmentationModelBase(folder, model);
    return IsRegularFile(base + "1") && IsRegularFile(base + "2");
}

std::vector<SegmentationModel> ReadSegmentationFolder(const std::string& folder) {
    std::vector<SegmentationModel> models;
    if (folder.empty())
        return models;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string catalogue = folder + "models.xml";
    // When the size cannot be read, file_size returns the largest value of its type, so the
    // comparison also rejects that case.
    if (IsRegularFile(catalogue) && fs::file_size(catalogue, ec) <= kMaxCatalogueBytes) {
        pugi::xml_document document;
        if (document.load_file(catalogue.c_str())) {
            for (pugi::xml_node node : document.document_element().children()) {
                if (node.type() != pugi::node_element)
                    continue;
                const pugi::xml_attribute ext = node.attribute("ext");
                const pugi::xml_attribute name = node.attribute("fname");
                if (!ext || !name)
                    continue;
                SegmentationModel m{Lower(ext.value()), name.value()};
                // The name is joined to the folder: only a plain file name is taken.
                if (!qc::fsutil::IsPlainFileName(m.name)) {
                    QC_LOG_ERROR("Segmentation catalogue entry refused: %s", m.name.c_str());
                    continue;
                }
                // An entry whose files have gone is left out of the list, but this alone does not
                // cause the catalogue to be written again.
                if (IsSegmentationCode(m.code) && SegmentationPairExists(folder, m))
                    models.push_back(std::move(m));
            }
        }
    }
    bool added = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string ext = entry.path().extension().string();
        // The extension includes its dot, so four characters are the least that leave something
        // between ".sg" and the end.
        if (ext.size() < 4 || Lower(ext.substr(0, 3)) != ".sg")
            continue;
        // Cuts the dot and the final digit: ".SGHQ1" has six characters, substr(1, 4) gives
        // "SGHQ", and Lower makes it "sghq". Both files of a pair yield the same model, and the
        // Listed test below drops the second.
        SegmentationModel m{Lower(ext.substr(1, ext.size() - 2)), entry.path().stem().string()};
        if (!IsSegmentationCode(m.code) || Listed(models, m) || !SegmentationPairExists(folder, m))
            continue;
        models.push_back(std::move(m));
        added = true;
    }
    // The save sorts the list in place, so the caller gets the order that was written. A failed
    // write is ignored, since the list in memory is still usable.
    if (added)
        (void)SaveSegmentationCatalogue(models, folder);
    return models;
}

bool SaveSegmentationCatalogue(std::vector<SegmentationModel>& models, const std::string& folder) {
    std::vector<SegmentationModel> unique;
    for (SegmentationModel& m : models)
        if (!Listed(unique, m))
            unique.push_back(std::move(m));
    // Stable, so models that share a name but differ in code keep their relative order.
    std::stable_sort(
        unique.begin(), unique.end(),
        [](const SegmentationModel& a, const SegmentationModel& b) { return a.name < b.name; });
    models = std::move(unique);
    // The catalogue's own layout (CR LF line ends, no line end after "</List>"), the values
    // escaped so that no file name can break the list.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<List>\r\n";
    for (const SegmentationModel& m : models)
        text += "\t<description ext=\"" + qc::text::EscapeXml(m.code, kAttribute) + "\" fname=\"" +
                qc::text::EscapeXml(m.name, kAttribute) + "\"/>\r\n";
    text += "</List>";
    return qc::fsutil::ReplaceFileThroughNew(folder + "models.xml", text);
}

bool ImportSegmentationModels(bool fromMainWindow, std::string* code) {
    std::shared_ptr<IModelFileChooser> chooser;
    {
        // The pointer is copied and the lock released before the dialog opens, so other threads do
        // not wait for the user and the chooser stays alive even if it is replaced meanwhile.
        std::lock_guard lock(g_Lock);
        chooser = g_Chooser;
    }
    const auto chosen =
        chooser ? chooser->ChooseFiles(kSegmentationFileFilter, kSegmentationDialogFlags)
                : std::nullopt;
    if (!chosen)
        return false;
    std::vector<std::string> bases;
    for (const std::string& path : *chosen) {
        if (path.size() < 2)
            continue;
        // Dropping the last character makes "/d/cat.sghq1" and "/d/cat.sghq2" one base,
        // "/d/cat.sghq", so choosing both files of a pair imports it once.
        const std::string base = path.substr(0, path.size() - 1);
        if (std::none_of(bases.begin(), bases.end(), [&](const std::string& b) {
                return b.size() == base.size() && strcasecmp(b.c_str(), base.c_str()) == 0;
            }))
            bases.push_back(base);
    }
    ISegmentationCatalogue& catalogue = GetSegmentationCatalogue();
    const std::string folder = catalogue.Folder();
    if (folder.empty())
        return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    int counted = 0;
    std::string firstCode;
    for (const std::string& base : bases) {
        const fs::path p(base);
        const std::string ext = p.extension().string();
        // The base has no digit left, so its extension is ".sghq" and only the dot goes. The copy
        // gets the lower-case code, while the source is still opened under its own spelling.
        SegmentationModel m{Lower(ext.empty() ? std::string() : ext.substr(1)), p.stem().string()};
        if (!IsSegmentationCode(m.code) || !qc::fsutil::IsPlainFileName(m.name))
            continue;
        // Taken before the copy, so it names the first recognised pair even when only a later one
        // is copied.
        if (firstCode.empty())
            firstCode = m.code;
        // Pairs copied earlier in this loop stay in the folder and in the list in memory; the next
        // ReadSegmentationFolder finds them by its scan.
        if (!IsRegularFile(base + "1") || !IsRegularFile(base + "2")) {
            INT_PTR answer = 0;
            msg::CMessage("Errors.ModelFileMissing", msg::kOk | 0x200, 0).Show(answer, nullptr);
            return false;
        }
        const std::string target = SegmentationModelBase(folder, m);
        // Only a complete pair counts as an existing model; a single leftover file is overwritten
        // without a question.
        const bool existed = IsRegularFile(target + "1") && IsRegularFile(target + "2");
        if (existed) {
            INT_PTR answer = 0;
            msg::CMessage("Messages.ReplaceModel", msg::kYes | msg::kNo | 0x100, 0)
                .Show(answer, nullptr);
            if (answer != msg::kAnswerYes)
                return false;
        }
        bool copied = true;
        for (const char* digit : {"1", "2"}) {
            std::error_code copyError;
            // Copying a file onto itself is reported as an error, so a pair chosen from the models
            // folder itself is not counted.
            fs::copy_file(base + digit, target + digit, fs::copy_options::overwrite_existing,
                          copyError);
            if (copyError) {
                QC_LOG_ERROR("Cannot copy the segmentation model %s%s", base.c_str(), digit);
                copied = false;
            }
        }
        if (!copied)
            continue;
        ++counted;
        // The list can still hold an entry whose files were removed after it was read, hence the
        // Listed test for a pair that was not there.
        if (!existed && !Listed(catalogue.Models(), m))
            catalogue.Models().push_back(m);
    }
    (void)SaveSegmentationCatalogue(catalogue.Models(), folder);
    // On false the caller's code string is left as it was.
    if (counted == 0)
        return false;
    if (code)
        *code = firstCode;
    if (fromMainWindow && g_Refresh)
        g_Refresh();
    return true;
}

} // namespace qc::effects::ai
