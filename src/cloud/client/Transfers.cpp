// Content upload and download of the cloud client.

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "base/http/HttpRequest.h"
#include "cloud/api/Apis.h"
#include "cloud/api/Transport.h"
#include "cloud/client/CloudClient.h"
#include "cloud/client/CloudLog.h"
#include "platform/win/SaveFile.h"

namespace qc::cloud {
namespace {

// Content smaller than this goes up in one request; from this size on it is sent in parts.
constexpr uint64_t kPartSize = 5242880;
constexpr uint64_t kMaxFullParts = 9999;
// Lower than kMaxFullParts, so that parts sized by this divisor leave room for the extra ones that
// rounding down produces.
constexpr uint64_t kLargePartDivisor = 9900;
// More addresses than a plan can ask for are not a reply of the store.
constexpr size_t kMaxUploadUrls = 10000;

bool IsLoopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

} // namespace

// State shared by all requests of one upload or download. A total of 0 means the size is unknown
// or empty, and no progress is reported then. The progress callback returns true to cancel.
struct CCloudClient::Transfer {
    std::shared_ptr<std::atomic<uint64_t>> done = std::make_shared<std::atomic<uint64_t>>(0);
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    uint64_t total = 0;
    ProgressCallback progress;
};

std::string GetMimeType(const std::string& nameOrExtension) {
    std::string name = nameOrExtension;
    // A bare extension such as ".pdf" becomes "file.pdf", so that the guess sees a name with an
    // extension and not a name that begins with a dot.
    if (!name.empty() && name[0] == '.')
        name.insert(0, "file");
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, &uncertain);
    std::string result;
    if (type) {
        gchar* mime = g_content_type_get_mime_type(type);
        // The guess rests on the name alone; an uncertain one is dropped and the generic binary
        // type is returned.
        if (mime && !uncertain)
            result = mime;
        g_free(mime);
        g_free(type);
    }
    return result.empty() ? "application/octet-stream" : result;
}

// Returns the part size and sets fullParts to the number of whole parts; a remainder comes on top.
// 12000000 bytes give 2 full parts of 5242880 and a tail of 1514240. 52428800000 bytes would need
// 10000 parts, over the limit, so the size becomes 52428800000 / 9900 = 5295838, which gives 9900
// full parts and a tail of 3800 bytes.
uint64_t CCloudClient::PlanPartSize(uint64_t total, uint64_t& fullParts) {
    uint64_t partSize = kPartSize;
    fullParts = total / partSize;
    if (fullParts > kMaxFullParts) {
        partSize = total / kLargePartDivisor;
        fullParts = total / partSize;
    }
    return partSize;
}

// Upload and download addresses come from the service's replies and may name another host;
// ContentRequest then sends no Authorization header. An address that does not parse gets none
// either.
bool CCloudClient::BearerAllowed(const std::string& url) const {
    qc::http::ParsedUrl target, service;
    if (!qc::http::ParseHttpUrl(url, target) || !qc::http::ParseHttpUrl(m_ServiceAddress, service))
        return false;
    // The token goes only to the service's own origin, and never in clear beyond this machine.
    return target.scheme == service.scheme && target.host == service.host &&
           target.port == service.port && (target.scheme == "https" || IsLoopback(target.host));
}

// Performs one PUT or GET and returns the reply's ETag. It blocks until the request ends and
// reports failure by exception alone. base is the number of bytes earlier parts have moved, so
// progress covers the whole transfer; sink receives a download's bytes and may be null.
std::string CCloudClient::ContentRequest(Transfer& transfer, const std::string& url, bool put,
                                         const std::string& body, const std::string& mimeType,
                                         uint64_t base, std::ostream* sink) {
    using qc::http::HttpRequest;
    auto request = std::make_shared<HttpRequest>();
    request->m_Backend = HttpRequest::BackendCurl;
    request->m_Verb = put ? HttpRequest::VerbPut : HttpRequest::VerbGet;
    // The status is judged further down, where anything but 200 becomes an error that names it.
    request->m_AnyStatus = true;
    request->m_CaFile = m_CaFile;
    // A file's transfer may take long; the minimum rate ends a stalled one.
    request->m_Timeouts = {30000, 30000, 30000, qc::http::kLongTransferMs};
    // All requests of a transfer share this flag, so a cancel raised by the progress callback
    // below reaches the one that is running.
    request->m_Cancel = transfer.cancel;
    auto transferred = std::make_shared<std::atomic<uint64_t>>(0);
    request->m_Transferred = transferred;
    if (m_Proxy)
        qc::http::ApplyProxyAddress(*request, *m_Proxy);
    if (request->Open(url, m_Proxy.has_value()) != HttpRequest::kOpenOk)
        throw std::runtime_error("not an http or https address");
    if (m_Proxy)
        qc::http::ApplyProxyLogin(*request, *m_Proxy);
    std::string headers;
    if (put)
        headers += "Content-Type: " + mimeType + "\r\n";
    if (BearerAllowed(url) && !m_Token.empty())
        headers += "Authorization: Bearer " + m_Token + "\r\n";

    // Written by the worker and read only after work.get(), so it needs no atomic. It must be
    // declared before work, so that it outlives the thread that refers to it.
    bool sinkFailed = false;
    // Sending runs on its own thread to leave the calling thread free for progress. The captured
    // references stay valid because work.get() waits for the end, and if the callback throws, the
    // destructor of a std::async future waits too.
    auto work = std::async(std::launch::async, [&] {
        return request->Send(headers, body.data(), std::uint32_t(body.size()), 256 * 1024,
                             [&](const char* data, std::size_t size) {
                                 // The body of a reply other than 200 is read but dropped, so an
                                 // error page never ends up in the user's file.
                                 if (!sink || request->GetStatus() != 200)
                                     return true;
                                 sink->write(data, std::streamsize(size));
                                 sinkFailed = !*sink;
                                 return !sinkFailed;
                             });
    });
    // Poll on the calling thread: once per whole percent, at most every 50 ms.
    uint64_t lastPercent = 0;
    for (;;) {
        const bool finished =
            work.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready;
        if (finished)
            break;
        const uint64_t value = base + transferred->load();
        // Raises the shared count but never lowers it: compare_exchange_weak reloads seen when it
        // fails, and the loop ends once the stored count is at least value.
        uint64_t seen = transfer.done->load();
        while (value > seen && !transfer.done->compare_exchange_weak(seen, value)) {
        }
        // Also guards the division below against a total of 0.
        if (!transfer.progress || transfer.total == 0)
            continue;
        // 5242880 of 20971520 bytes give 25. lastPercent restarts at 0 with each request, so a
        // part that begins at 25 percent reports at its first poll.
        const uint64_t percent = transfer.done->load() * 100 / transfer.total;
        if (percent != lastPercent) {
            lastPercent = percent;
            if (transfer.progress(transfer.done->load(), transfer.total))
                transfer.cancel->store(true);
        }
    }
    // Rethrows whatever Send threw on the worker thread.
    const bool ok = work.get();
    // A cancel that arrives after the request has completed successfully is ignored, and the
    // result counts.
    if (transfer.cancel->load() &&
        (!ok || request->GetTransportError() == HttpRequest::TransportError::Cancelled))
        throw api::CancelledRequest();
    // Tested before the transport errors, because a failed write makes the callback stop the
    // request and the local cause is the one to report.
    if (sinkFailed)
        throw LocalFileError("the local file cannot be written");
    // The order separates the causes: no reply headers means the transport failed, then a wrong
    // status is reported as such, and only after that a 200 reply that broke off.
    if (!ok && request->GetResponseHeaders().empty())
        throw api::TransportFailure(*request);
    if (request->GetStatus() != 200)
        throw std::runtime_error("Returned " + std::to_string(request->GetStatus()));
    if (!ok)
        throw api::TransportFailure(*request);
    // The last poll may have missed the final bytes, so the count is brought up to the end of this
    // part.
    const uint64_t end = base + (put ? body.size() : transferred->load());
    uint64_t seen = transfer.done->load();
    while (end > seen && !transfer.done->compare_exchange_weak(seen, end)) {
    }
    return qc::http::FindHeaderValue(request->GetResponseHeaders(), "ETag");
}

// Measures the content, asks for upload addresses, sends the bytes and reports completion, in that
// order. A null stream means the content comes from localPath. Errors are logged and kept, not
// thrown; m_Ok becomes true only after the service has accepted the completion.
bool CCloudClient::UploadContent(std::istream* stream, const std::string& localPath,
                                 const std::string& mimeType, const NodePtr& node,
                                 NodeApiPtr nodeApi, ProgressCallback progress) {
    if (!node)
        return false;
    std::string uploadId;
    bool addressesArrived = false;
    const int64_t cellId = node->getCellId();
    try {
        m_Ok = false;
        nodeApi = Api(nodeApi);
        std::ifstream file;
        std::istream* source = stream;
        uint64_t total = 0;
        if (!source) {
            std::error_code error;
            const auto size = std::filesystem::file_size(localPath, error);
            total = error ? 0 : uint64_t(size);
        } else {
            // Without clear(), a fail state left by earlier use would make seekg do nothing. A
            // stream that cannot tell its position counts as size 0.
            source->clear();
            source->seekg(0, std::ios::end);
            const auto end = source->tellg();
            total = end < 0 ? 0 : uint64_t(end);
        }
        uint64_t fullParts = 0;
        const uint64_t partSize = PlanPartSize(total, fullParts);
        auto body = std::make_shared<model::CellUploadingBody>();
        body->setSize(int64_t(total));
        body->setMimeType(mimeType);
        // The part size is sent only when there is at least one full part; smaller content is
        // announced without one.
        if (fullParts >= 1)
            body->setChunkSize(int64_t(partSize));
        const auto urls = nodeApi->getCellUploadUrls(cellId, body).get();
        if (!urls)
            throw std::runtime_error("no upload addresses");
        // Set before anything else is examined, so that each later failure, even too many
        // addresses, reaches the abort below.
        addressesArrived = true;
        uploadId = urls->getUploadId();
        const auto& addresses = urls->getUrls();
        if (addresses.size() > kMaxUploadUrls)
            throw std::runtime_error("too many upload addresses");
        if (!source) {
            file.open(localPath, std::ios::binary);
            if (!file)
                throw std::runtime_error("the local file cannot be opened");
            source = &file;
        }
        // Measuring a caller's stream left it at its end, so it must be rewound before the first
        // part is read.
        source->clear();
        source->seekg(0, std::ios::beg);

        Transfer transfer;
        transfer.total = total;
        transfer.progress = std::move(progress);
        // Reads on from the current position, so parts must be requested in order. The buffer is
        // cut to the bytes that really arrived.
        auto readPart = [&](uint64_t size) {
            std::string bytes(size_t(size), '\0');
            source->read(bytes.data(), std::streamsize(size));
            if (source->bad())
                throw std::runtime_error("the local file cannot be read");
            bytes.resize(size_t(source->gcount()));
            return bytes;
        };
        // Addresses are keyed by decimal part numbers starting at "1"; a missing number gives an
        // empty string.
        auto address = [&](uint64_t number) {
            const auto it = addresses.find(std::to_string(number));
            return it == addresses.end() ? std::string() : it->second;
        };
        auto complete = std::make_shared<model::CellCompleteMultipartUploadingBody>();
        // Small content uses address 1 alone, and the completion body stays without upload id and
        // parts.
        if (fullParts == 0) {
            (void)ContentRequest(transfer, address(1), true, readPart(total), mimeType, 0, nullptr);
        } else {
            uint64_t remaining = total, sent = 0;
            std::vector<std::shared_ptr<model::CellCompleteMultipartUploadingBody_parts_inner>>
                parts;
            // One part per address received. With 12000000 bytes and three addresses the sizes are
            // 5242880, 5242880 and 1514240, and sent is 0, 5242880 and 10485760 as each begins.
            for (uint64_t i = 0; i < addresses.size(); ++i) {
                const uint64_t size = std::min(remaining, partSize);
                const std::string etag = ContentRequest(transfer, address(i + 1), true,
                                                        readPart(size), mimeType, sent, nullptr);
                auto part =
                    std::make_shared<model::CellCompleteMultipartUploadingBody_parts_inner>();
                part->setNumber(int64_t(i + 1));
                // The completion call returns each part's ETag together with its number, so the
                // pairs must match the order of sending.
                part->setEtag(etag);
                parts.push_back(part);
                remaining -= size;
                sent += size;
            }
            complete->setUploadId(uploadId);
            complete->setParts(parts);
        }
        nodeApi->completeCellUploading(cellId, complete).get();
        m_Ok = true;
        return true;
    } catch (const web::http::http_exception& e) {
        QC_LOG_ERROR("%d - %s", e.error_code().value(), Printable(e.what()).c_str());
        KeepFailure(e);
    } catch (const std::exception& e) {
        QC_LOG_ERROR("%s", Printable(e.what()).c_str());
        KeepFailure(e);
    }
    // Every failure after the addresses arrived abandons the upload, so none stays open.
    if (addressesArrived) {
        // The abort has its own handler: its failure is only logged, so the error kept for the
        // caller remains the one that ended the upload.
        try {
            auto abort = std::make_shared<model::CellAbortMultipartUploadingBody>();
            if (!uploadId.empty())
                abort->setUploadId(uploadId);
            Api(nodeApi)->abortCellUploading(cellId, abort).get();
        } catch (const std::exception& e) {
            QC_LOG_ERROR("%s", Printable(e.what()).c_str());
        }
    }
    m_Ok = false;
    return false;
}

// Creates the cloud file first and then fills it, since the upload addresses are requested for the
// node's cell. Returns null on any failure.
CCloudClient::NodePtr CCloudClient::UploadCloudFile(const std::string& localPath,
                                                    const CloudPath& target, NodeApiPtr nodeApi,
                                                    ProgressCallback progress) {
    try {
        nodeApi = Api(nodeApi);
        auto node = CreateCloudFile(target, nodeApi);
        if (!node)
            return nullptr;
        std::string base, extension;
        SplitCloudName(target.name, base, extension);
        // The type follows the cloud name's extension, not that of the local file.
        if (!UploadContent(nullptr, localPath, GetMimeType(extension), node, nodeApi,
                           std::move(progress)))
            return nullptr;
        return node;
    }
    QC_CLOUD_CATCH_TEXT(nullptr)
}

// Works like UploadCloudFile for an open stream. The stream must be seekable and is sent from its
// beginning, wherever it stands now.
CCloudClient::NodePtr CCloudClient::UploadCloudStream(std::istream& stream, const CloudPath& target,
                                                      NodeApiPtr nodeApi,
                                                      ProgressCallback progress) {
    try {
        nodeApi = Api(nodeApi);
        auto node = CreateCloudFile(target, nodeApi);
        if (!node)
            return nullptr;
        std::string base, extension;
        SplitCloudName(target.name, base, extension);
        if (!UploadContent(&stream, {}, GetMimeType(extension), node, nodeApi, std::move(progress)))
            return nullptr;
        return node;
    }
    QC_CLOUD_CATCH_TEXT(nullptr)
}

bool CCloudClient::DownloadCloudFile(const CloudPath& source, const std::string& localPath,
                                     NodeApiPtr nodeApi, ProgressCallback progress) {
    try {
        nodeApi = Api(nodeApi);
        auto found = FindNode(source, kFindReadyFile, nodeApi);
        // The first test catches a failed search, the second a search that returned no node.
        if (!found || !found.value())
            return false;
        // An unset cell id becomes 0, which DownloadContent refuses.
        const int64_t cellId = found.value()->cellIdIsSet() ? found.value()->getCellId() : 0;
        return DownloadContent(localPath, cellId, nodeApi, std::move(progress));
    }
    QC_CLOUD_CATCH_TEXT(false)
}

// Asks the service for a download address and streams that address into localPath. m_Ok stays
// false on every path except a complete download.
bool CCloudClient::DownloadContent(const std::string& localPath, int64_t cellId, NodeApiPtr nodeApi,
                                   ProgressCallback progress) {
    if (cellId == 0)
        return false;
    try {
        m_Ok = false;
        nodeApi = Api(nodeApi);
        const auto info = nodeApi->getCellDownloadInfo(cellId, std::nullopt).get();
        if (!info || info->getUrl().empty())
            return false;
        // The size serves progress only. It comes from the download info or, failing that, from a
        // second request for the cell; a negative size becomes 0, which turns progress off.
        uint64_t total = 0;
        if (info->sizeIsSet()) {
            total = uint64_t(std::max<int64_t>(info->getSize(), 0));
        } else if (const auto cell = nodeApi->getCell(cellId).get(); cell && cell->sizeIsSet()) {
            total = uint64_t(std::max<int64_t>(cell->getSize(), 0));
        }
        Transfer transfer;
        transfer.total = total;
        transfer.progress = std::move(progress);
        // The file named is written in place (a failed download keeps what arrived), but a
        // device, FIFO or folder is never opened: it is refused like every other writer's.
        if (const qc::fsutil::FileResult target = qc::fsutil::CheckSaveTarget(localPath); !target)
            throw LocalFileError(target.message);
        // Opening empties an existing file, so it comes after the address has arrived: a refused
        // request leaves the old content alone.
        std::ofstream file(localPath, std::ios::binary | std::ios::trunc);
        if (!file)
            throw LocalFileError(localPath + ": the local file cannot be opened");
        (void)ContentRequest(transfer, info->getUrl(), false, {}, {}, 0, &file);
        // Buffered bytes are written at close, so a full disk may show only here; the stream must
        // be tested again afterwards.
        file.close();
        if (!file)
            throw LocalFileError(localPath + ": the local file cannot be written");
        m_Ok = true;
        return true;
    }
    QC_CLOUD_CATCH(false)
}

} // namespace qc::cloud
