/*
 * Reads a storage tree into nested nodes and writes such nodes out again, depth first in both
 * directions. One Copier serves a whole copy, so its byte count spans every level of the
 * recursion. Reading stops at the first error and discards the partial result, while writing
 * carries on past an error and reports it at the end. A separate search picks out numbered child
 * storages by name.
 */
#include "storage/keyed/StoredTree.h"

#include <algorithm>

#include "platform/win/Log.h"

namespace {

struct Copier {
    std::uint64_t bytes = 0;

    HRESULT Storage(CStorageReader& source, StoredTreeNode& node, int depth) {
        // The root is depth 0, so storages at depth 64 are still read and one at depth 65 ends the
        // copy. This also bounds the recursion.
        if (depth > kMaxStoredTreeDepth)
            return STG_E_DOCFILECORRUPT;
        std::vector<STATSTG> elements;
        if (!source.GetStorage())
            return E_FAIL;
        if (HRESULT hr = source.GetStorage()->EnumElements(&elements); FAILED(hr))
            return hr;
        for (const STATSTG& e : elements) {
            StoredTreeNode child;
            child.name = e.name;
            child.clsid = e.clsid;
            if (e.type == STGTY_STORAGE) {
                child.isStorage = true;
                CStorageReader sub = source.OpenStorage(e.name);
                if (sub.IsFailed())
                    return sub.GetResult();
                if (HRESULT hr = Storage(sub, child, depth + 1); FAILED(hr))
                    return hr;
            } else if (e.type == STGTY_STREAM) {
                // The running total never exceeds the limit, so this subtraction cannot wrap,
                // whereas adding cbSize first could. With 200 MiB held, a 56 MiB stream still fits
                // and a larger one is refused before its buffer is allocated.
                if (e.cbSize > kMaxStoredTreeBytes - bytes)
                    return STG_E_MEDIUMFULL;
                bytes += e.cbSize;
                CStorageStream stream = source.OpenStream(e.name);
                if (stream.IsFailed())
                    return stream.GetResult();
                child.bytes.resize(static_cast<std::size_t>(e.cbSize));
                if (HRESULT hr = stream.ReadHeldStreamBytes(child.bytes.data(), e.cbSize);
                    FAILED(hr))
                    return hr;
            } else {
                // Neither storage nor stream: the half-filled child is dropped without an error.
                continue;
            }
            node.children.push_back(std::move(child));
        }
        return S_OK;
    }
};

bool WriteElements(const StoredTreeNode& tree, CStorageWriter& target) {
    bool ok = true;
    for (const StoredTreeNode& child : tree.children) {
        if (child.isStorage) {
            CStorageWriter sub = target.CreateStorage(child.name);
            if (sub.IsFailed()) {
                ok = false;
                continue;
            }
            // The call stands before "&& ok" here and below, so it still runs after an earlier
            // failure and cannot turn false back to true.
            if (child.clsid != CLSID{})
                ok = SUCCEEDED(sub.GetStorage()->SetClass(child.clsid)) && ok;
            ok = WriteElements(child, sub) && ok;
        } else {
            CStorageStream stream = target.CreateStream(child.name);
            ULONG written = 0;
            // The count is compared as well, so a short write that reports success still counts as
            // a failure.
            ok = !stream.IsFailed() &&
                 SUCCEEDED(
                     stream.StreamWrite(child.bytes.data(), ULONG(child.bytes.size()), &written)) &&
                 written == child.bytes.size() && ok;
        }
    }
    return ok;
}

} // namespace

HRESULT CopyStoredTree(CStorageReader& source, StoredTreeNode* out) {
    *out = StoredTreeNode{};
    out->isStorage = true;
    Copier copier;
    const HRESULT hr = copier.Storage(source, *out, 0);
    if (FAILED(hr)) {
        // The partly filled tree is cleared so that a caller cannot mistake it for a complete one.
        QC_LOG_WARNING("Stored tree not copied: 0x%.8X", unsigned(hr));
        *out = StoredTreeNode{};
    }
    return hr;
}

bool WriteStoredTree(const StoredTreeNode& tree, CStorageWriter& target) {
    return !target.IsFailed() && WriteElements(tree, target);
}

std::vector<int> FindIndexedStorages(CStorageReader& storage, std::string_view prefix, int limit) {
    std::vector<int> indices;
    std::vector<STATSTG> elements;
    if (limit <= 0 || !storage.GetStorage() ||
        FAILED(storage.GetStorage()->EnumElements(&elements)))
        return indices;
    for (const STATSTG& e : elements) {
        if (e.type != STGTY_STORAGE || e.name.size() <= prefix.size() ||
            std::string_view(e.name).substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view digits = std::string_view(e.name).substr(prefix.size());
        // Ten digits at most keep stoll within range, and the limit test then makes the cast to
        // int fit. "0" passes but "01" does not, so no index can come from two spellings.
        if (digits.size() > 10 || (digits.size() > 1 && digits[0] == '0') ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const long long index = std::stoll(std::string(digits));
        if (index < limit)
            indices.push_back(int(index));
    }
    std::sort(indices.begin(), indices.end());
    return indices;
}
