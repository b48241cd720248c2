#pragma once
// The records of the cloud file-store REST API. Each names its members once, in its field table
// (JSON key, member) in declaration order; the conversions are the common walk of Record.h.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloud/model/Record.h"

namespace org::openapitools::client::model {

// The state of a cell (1..5 from the service, 0 for any other number).
class CellState : public EnumRecord<5> {};
// The state of a user account (1, 2; 0 otherwise).
class UserState : public EnumRecord<2> {};
// The state of an e-mail address (1; 0 otherwise).
class EmailState : public EnumRecord<1> {};

using datetime = utility::datetime;

// A file or folder of the store.
class Node : public Record<Node> {
    QC_MODEL_MEMBER(int64_t, id, Id)
    QC_MODEL_MEMBER(int64_t, userId, UserId)
    QC_MODEL_MEMBER(int64_t, cellId, CellId)
    QC_MODEL_MEMBER(std::string, name, Name)
    QC_MODEL_MEMBER(int64_t, parent, Parent)
    QC_MODEL_MEMBER(int64_t, size, Size)
    QC_MODEL_MEMBER(int64_t, type, Type)
    QC_MODEL_MEMBER(std::string, mimeType, MimeType)
    QC_MODEL_MEMBER(bool, isDir, IsDir)
    QC_MODEL_MEMBER(bool, favorite, Favorite)
    QC_MODEL_MEMBER(bool, deleted, Deleted)
    QC_MODEL_MEMBER(datetime, accessedAt, AccessedAt)
    QC_MODEL_MEMBER(datetime, createdAt, CreatedAt)
    QC_MODEL_MEMBER(datetime, updatedAt, UpdatedAt)
    QC_MODEL_MEMBER(std::shared_ptr<CellState>, status, Status)
public:
    static const auto& fields() {
        static const auto table = std::make_tuple(
            field("id", &Node::m_id), field("userId", &Node::m_userId),
            field("cellId", &Node::m_cellId), field("name", &Node::m_name),
            field("parent", &Node::m_parent), field("size", &Node::m_size),
            field("type", &Node::m_type), field("mimeType", &Node::m_mimeType),
            field("isDir", &Node::m_isDir), field("favorite", &Node::m_favorite),
            field("deleted", &Node::m_deleted), field("accessedAt", &Node::m_accessedAt),
            field("createdAt", &Node::m_createdAt), field("updatedAt", &Node::m_updatedAt),
            field("status", &Node::m_status));
        return table;
    }
};

// Stored content behind a file node.
class Cell : public Record<Cell> {
    QC_MODEL_MEMBER(int64_t, id, Id)
    QC_MODEL_MEMBER(int64_t, size, Size)
    QC_MODEL_MEMBER(std::string, mimeType, MimeType)
    QC_MODEL_MEMBER(std::shared_ptr<CellState>, status, Status)
    QC_MODEL_MEMBER(datetime, createdAt, CreatedAt)
    QC_MODEL_MEMBER(datetime, updatedAt, UpdatedAt)
public:
    static const auto& fields() {
        static const auto table = std::make_tuple(
            field("id", &Cell::m_id), field("size", &Cell::m_size),
            field("mimeType", &Cell::m_mimeType), field("status", &Cell::m_status),
            field("createdAt", &Cell::m_createdAt), field("updatedAt", &Cell::m_updatedAt));
        return table;
    }
};

// Where a cell's content is downloaded from.
class CellDownloadInfo : public Record<CellDownloadInfo> {
    QC_MODEL_MEMBER(std::string, url, Url)
    QC_MODEL_MEMBER(int64_t, size, Size)
public:
    static const auto& fields() {
        static const auto table = std::make_tuple(field("url", &CellDownloadInfo::m_url),
                                                  field("size", &CellDownloadInfo::m_size));
        return table;
    }
};

// Points a node at another cell.
class CellReplaceBody : public Record<CellReplaceBody> {
    QC_MODEL_MEMBER(int64_t, cellId, CellId)
public:
    static const auto& fields() {
        static const auto table = std::make_tuple(field("cellId", &CellReplaceBody::m_cellId));
        return table;
    }
};

// Creates a node (type 1 a file, 0 a folder).
class AddNodeBody : public Record<AddNodeBody> {
    QC_MODEL_MEMBER(std::string, name, Name)
    QC_MODEL_MEMBER(int64_t, parent, Parent)
    QC_MODEL_MEMBER(int64_t, userId, UserId)
    QC_MODEL_MEMBER(int64_t, type, Type)
public:
    static const auto& fields() {
        static const auto table = std::make_tuple(
            field("name", &AddNodeBody::m_name), field("parent", &AddNodeBody::m_parent),
            field("userId", &AddNodeBody::m_userId), field("type", &AddNodeBody::m_type));
        return table;
    }
};

// Starts an upload of a cell's content.
class CellUploadingBody : public Record<CellUploadingBody> {
    QC_MODEL_MEMBER(std::string, mimeType, MimeType)
    QC_MODEL_MEMBER(int64_t, size, Size)
    QC_MODEL_MEMBER(int64_t, chunkSize, ChunkSize)
    QC_MODEL_MEMBER(int64_t, userId, UserId)
public:
    static const auto& fields() {
        static const auto table =
            std::make_tuple(field("mimeType", &CellUploadingBody::m_mimeType),
                            field("size", &CellUploadingBody::m_size),
                            field("chunkSize", &CellUploadingBody::m_chunkSize),
                            field("userId", &CellUploadingBody::m_userId));
        return table;
    }
};

// The upload id and one address per part, keyed "1", "2", ... (ordered as texts).
class CellUploadingUrlList : public Record<CellUploadingUrlList> {
    QC_MODEL_MEMBER(std::string, uploadId, UploadId)
    using UrlMap = std::map<std::string, std::string>;
    QC_MODEL_MEMBER(UrlMap, urls, Urls)
public:
    static const auto& fields() {
        static const auto table =
            std::make_tuple(field("uploadId", &CellUploadingUrlList::m_uploadId),
                            field("urls", &CellUploadingUrlList::m_urls));
        return table;
    }
};

// One stored part of a multipart upload.
class CellCompleteMultipartUploadingBody_parts_inner
    : public Record<CellCompleteMultipartUploadingBody_parts_inner> {
    using Self = CellCompleteMultipartUploadingBody_parts_inner;
    QC_MODEL_MEMBER(int64_t, number, Number)
    QC_MODEL_MEMBER(std::string, etag, Etag)
public:
    static const auto& fields() {
        static const auto table =
            std::make_tuple(field("number", &Self::m_number), field("etag", &Self::m_etag));
        return table;
    }
};

// Completes a multipart upload.
class CellCompleteMultipartUploadingBody : public Record<CellCompleteMultipartUploadingBody> {
    using Self = CellCompleteMultipartUploadingBody;
    using PartList = std::vector<std::shared_ptr<CellCompleteMultipartUploadingBody_parts_inner>>;
    QC_MODEL_MEMBER(std::string, uploadId, UploadId)
    QC_MODEL_MEMBER(PartList, parts, Parts)
public:
    static const auto& fields() {
        static const auto table =
            std::make_tuple(field("uploadId", &Self::m_uploadId), field("parts", &Self::m_parts));
        return table;
    }
};

// Abandons a multipart upload.
class CellAbortMultipartUploadingBody : public Record<CellAbortMultipartUploadingBody> {
    QC_MODEL_MEMBER(std::string, uploadId, UploadId)
public:
    static const auto& fields() {
        static const auto table =
            std::make_tuple(field("uploadId", &CellAbortMultipartUploadingBody::m_uploadId));
        return table;
    }
};

// The filter, order and paging of a node search.
class FilterNodeList_request : public Record<FilterNodeList_request> {
    using Self = FilterNodeList_request;
    QC_MODEL_MEMBER(int64_t, id, Id)
    QC_MODEL_MEMBER(int64_t, cellId, CellId)
    QC_MODEL_MEMBER(std::string, name, Name)
    QC_MODEL_MEMBER(int64_t, size, Size)
    QC_MODEL_MEMBER(std::string, mimeType, MimeType)
    QC_MODEL_MEMBER(int64_t, type, Type)
    QC_MODEL_MEMBER(bool, shared, Shared)
    QC_MODEL_MEMBER(bool, favorite, Favorite)
    QC_MODEL_MEMBER(bool, deleted, Deleted)
    QC_MODEL_MEMBER(datetime, accessedAt, AccessedAt)
    QC_MODEL_MEMBER(datetime, createdAt, CreatedAt)
    QC_MODEL_MEMBER(datetime, updatedAt, UpdatedAt)
    QC_MODEL_MEMBER(int64_t, parent, Parent)
    QC_MODEL_MEMBER(int64_t, userId, UserId)
    QC_MODEL_MEMBER(std::string, orderBy, OrderBy)
    QC_MODEL_MEMBER(std::string, order, Order)
    QC_MODEL_MEMBER(int64_t, perPage, PerPage)
    QC_MODEL_MEMBER(int64_t, page, Page)
public:
    static const auto& fields() {
        static const auto table = std::make_tuple(
            field("id", &Self::m_id), field("cellId", &Self::m_cellId),
            field("name", &Self::m_name), field("size", &Self::m_size),
            field("mimeType", &Self::m_mimeType), field("type", &Self::m_type),
            field("shared", &Self::m_shared), field("favorite", &Self::m_favorite),
            field("deleted", &Self::m_deleted), field("accessedAt", &Self::m_accessedAt),
            field("createdAt", &Self::m_createdAt), field("updatedAt", &Self::m_updatedAt),
            field("parent", &Self::m_parent), field("userId", &Self::m_userId),
            field("orderBy", &Self::m_orderBy), field("order", &Self::m_order),
            field("perPage", &Self::m_perPage), field("page", &Self::m_page));
        return table;
    }
};

// The changes to one node.
class UpdateNodeBody : public Record<UpdateNodeBody> {
    using Self = UpdateNodeBody;
    QC_MODEL_MEMBER(std::string, name, Name)
    QC_MODEL_MEMBER(int64_t, parent, Parent)
    QC_MODEL_MEMBER(int64_t, userId, UserId)
    QC_MODEL_MEMBER(bool, favorite, Favorite)
    QC_MODEL_MEMBER(bool, deleted, Deleted)
    QC_MODEL_MEMBER(datetime, accessedAt, AccessedAt)
public:
    static const auto& fields() {
        static const auto table = std::make_tuple(
            field("name", &Self::m_name), field("parent", &Self::m_parent),
            field("userId", &Self::m_userId), field("favorite", &Self::m_favorite),
            field("deleted", &Self::m_deleted), field("accessedAt", &Self::m_accessedAt));
        return table;
    }
};

// One e-mail address of a user.
class Email : public Record<Email> {
    QC_MODEL_MEMBER(int64_t, id, Id)
    QC_MODEL_MEMBER(std::string, value, Value)
    QC_MODEL_MEMBER(std::shared_ptr<EmailState>, state, State)
    QC_MODEL_MEMBER(int64_t, userId, UserId)
    QC_MODEL_MEMBER(datetime, createdAt, CreatedAt)
    QC_MODEL_MEMBER(datetime, updatedAt, UpdatedAt)
public:
    static const auto& fields() {
        static const auto table = std::make_tuple(
            field("id", &Email::m_id), field("value", &Email::m_value),
            field("state", &Email::m_state), field("userId", &Email::m_userId),
            field("createdAt", &Email::m_createdAt), field("updatedAt", &Email::m_updatedAt));
        return table;
    }
};

// A user's profile.
class Profile : public Record<Profile> {
    QC_MODEL_MEMBER(int64_t, id, Id)
    QC_MODEL_MEMBER(std::string, username, Username)
    QC_MODEL_MEMBER(int64_t, avatarId, AvatarId)
    QC_MODEL_MEMBER(int64_t, userId, UserId)
    QC_MODEL_MEMBER(std::string, phone, Phone)
    QC_MODEL_MEMBER(std::string, family, Family)
    QC_MODEL_MEMBER(std::string, name, Name)
    QC_MODEL_MEMBER(bool, newsletter, Newsletter)
    QC_MODEL_MEMBER(bool, usages, Usages)
    QC_MODEL_MEMBER(bool, analysis, Analysis)
    QC_MODEL_MEMBER(datetime, createdAt, CreatedAt)
    QC_MODEL_MEMBER(datetime, updatedAt, UpdatedAt)
public:
    static const auto& fields() {
        static const auto table = std::make_tuple(
            field("id", &Profile::m_id), field("username", &Profile::m_username),
            field("avatarId", &Profile::m_avatarId), field("userId", &Profile::m_userId),
            field("phone", &Profile::m_phone), field("family", &Profile::m_family),
            field("name", &Profile::m_name), field("newsletter", &Profile::m_newsletter),
            field("usages", &Profile::m_usages), field("analysis", &Profile::m_analysis),
            field("createdAt", &Profile::m_createdAt), field("updatedAt", &Profile::m_updatedAt));
        return table;
    }
};

// A user account.
class User : public Record<User> {
    using EmailList = std::vector<std::shared_ptr<Email>>;
    QC_MODEL_MEMBER(int64_t, id, Id)
    QC_MODEL_MEMBER(int64_t, roleId, RoleId)
    QC_MODEL_MEMBER(std::string, identity, Identity)
    QC_MODEL_MEMBER(std::string, email, Email)
    QC_MODEL_MEMBER(int64_t, storageQuota, StorageQuota)
    QC_MODEL_MEMBER(std::string, rememberMeToken, RememberMeToken)
    QC_MODEL_MEMBER(EmailList, addresses, Addresses)
    QC_MODEL_MEMBER(std::shared_ptr<Profile>, profile, Profile)
    QC_MODEL_MEMBER(std::shared_ptr<UserState>, state, State)
    QC_MODEL_MEMBER(datetime, stateChangedAt, StateChangedAt)
    QC_MODEL_MEMBER(datetime, createdAt, CreatedAt)
    QC_MODEL_MEMBER(datetime, updatedAt, UpdatedAt)
public:
    static const auto& fields() {
        static const auto table = std::make_tuple(
            field("id", &User::m_id), field("roleId", &User::m_roleId),
            field("identity", &User::m_identity), field("email", &User::m_email),
            field("storageQuota", &User::m_storageQuota),
            field("rememberMeToken", &User::m_rememberMeToken),
            field("addresses", &User::m_addresses), field("profile", &User::m_profile),
            field("state", &User::m_state), field("stateChangedAt", &User::m_stateChangedAt),
            field("createdAt", &User::m_createdAt), field("updatedAt", &User::m_updatedAt));
        return table;
    }
};

// The bearer of the session token, as the identity API tells it.
class UserSession : public Record<UserSession> {
    using Self = UserSession;
    QC_MODEL_MEMBER(bool, isLoggedIn, IsLoggedIn)
    QC_MODEL_MEMBER(bool, isGuest, IsGuest)
    QC_MODEL_MEMBER(bool, authenticationAttempted, AuthenticationAttempted)
    QC_MODEL_MEMBER(bool, isAuthenticated, IsAuthenticated)
    QC_MODEL_MEMBER(std::shared_ptr<User>, user, User)
public:
    static const auto& fields() {
        static const auto table = std::make_tuple(
            field("isLoggedIn", &Self::m_isLoggedIn), field("isGuest", &Self::m_isGuest),
            field("authenticationAttempted", &Self::m_authenticationAttempted),
            field("isAuthenticated", &Self::m_isAuthenticated), field("user", &Self::m_user));
        return table;
    }
};

// A user's storage quota and used space, in bytes.
class UserStorageUsage_storage : public Record<UserStorageUsage_storage> {
    QC_MODEL_MEMBER(int64_t, quota, Quota)
    QC_MODEL_MEMBER(int64_t, used, Used)
public:
    static const auto& fields() {
        static const auto table =
            std::make_tuple(field("quota", &UserStorageUsage_storage::m_quota),
                            field("used", &UserStorageUsage_storage::m_used));
        return table;
    }
};

// The answer of the storage query.
class UserStorageUsage : public Record<UserStorageUsage> {
    QC_MODEL_MEMBER(std::shared_ptr<UserStorageUsage_storage>, storage, Storage)
public:
    static const auto& fields() {
        static const auto table = std::make_tuple(field("storage", &UserStorageUsage::m_storage));
        return table;
    }
};

} // namespace org::openapitools::client::model
