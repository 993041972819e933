/*
 * Holds the state of a group being made and runs its two requests, the photo upload and the create
 * itself. Both follow one path: a busy flag goes up before the first wait, the request is awaited,
 * then the flag comes down and listeners are told, after success and failure alike. A finished
 * upload leaves a file id behind, which the create request sends along with the trimmed texts and
 * the member ids. Exceptions from either request are caught and kept as the last error, so the
 * caller reads the outcome from the returned value.
 */
#include "lib/groups/create_group_view_model.h"

#include "lib/base/logger.h"
#include "lib/media/attachment_picking.h"
#include "lib/media/upload_service.h"
#include "lib/transport/repositories/group_repository.h"

#include <QSet>

namespace quillo {
namespace {

QSet<QString> idsOf(const QList<UserSummary>& users)
{
    QSet<QString> ids;
    for (const UserSummary& user : users)
        ids.insert(user->id);
    return ids;
}

}  // namespace

CreateGroupViewModel::CreateGroupViewModel(QList<UserSummary> members, std::shared_ptr<UploadService> uploads,
                                           std::shared_ptr<GroupRepository> groups, std::shared_ptr<ImagePicker> picker)
    : members_(std::move(members)), uploads_(std::move(uploads)), groups_(std::move(groups)), picker_(std::move(picker))
{
}

CreateGroupViewModel::~CreateGroupViewModel() = default;

void CreateGroupViewModel::setName(const QString& name)
{
    if (name == name_)
        return;
    name_ = name;
    notifyIfActive();
}

void CreateGroupViewModel::setDescription(const QString& description)
{
    if (description == description_)
        return;
    description_ = description;
    notifyIfActive();
}

bool CreateGroupViewModel::canCreate() const
{
    return !name_.trimmed().isEmpty() && !creating_ && !uploadingAvatar_;
}

// Filters into a new list and compares sizes to learn whether anyone matched: with three members
// an unknown id still keeps three, so nobody is notified.
void CreateGroupViewModel::removeMember(const QString& userId)
{
    if (members_.size() <= 1)
        return;
    QList<UserSummary> kept;
    for (const UserSummary& user : std::as_const(members_)) {
        if (user->id != userId)
            kept << user;
    }
    if (kept.size() == members_.size())
        return;
    members_ = std::move(kept);
    notifyIfActive();
}

void CreateGroupViewModel::replaceMembers(const QList<UserSummary>& users)
{
    const QSet<QString> given = idsOf(users);
    const QSet<QString> current = idsOf(members_);
    // Equal size plus containment makes the two id sets equal, so [a, b] and [b, a] count as the
    // same. Only ids are compared: changed details of the same people do not replace the list.
    if (given.size() == current.size() && current.contains(given))
        return;
    members_ = users;
    notifyIfActive();
}

QCoro::Task<std::optional<bool>> CreateGroupViewModel::pickAndUploadAvatar(ImageSource source)
{
    // Leaves the last error as it is, so a false from here need not come with one.
    if (uploadingAvatar_)
        co_return false;
    lastError_.reset();
    uploadingAvatar_ = true;
    notifyIfActive();
    std::exception_ptr failure;
    try {
        if (!picker_ || !uploads_)
            throw std::runtime_error("no image picker or upload service");
        const std::optional<int> side = kAvatarMaxSide;
        const std::optional<int> quality = kAvatarQuality;
        auto picking = picker_->pickImage(source, side, side, quality);
        const std::optional<PickedFile> picked = co_await std::move(picking);
        if (!picked) {
            // Cancelling is no failure: the earlier photo stays, though an earlier error was
            // already cleared above.
            uploadingAvatar_ = false;
            notifyIfActive();
            co_return std::nullopt;
        }
        auto reading = readPickedFileBytes(*picked);
        QByteArray bytes = co_await std::move(reading);
        QString fileName = picked->name;
        // The MIME type below is derived from the name, so a file without one needs a name with an
        // extension.
        if (fileName.isEmpty())
            fileName = QStringLiteral("group_avatar.jpg");
        const QString mimeType = mimeTypeForFileName(fileName);
        const QString purpose = QStringLiteral("AVATAR");
        auto uploading = uploads_->uploadBytes(std::move(bytes), mimeType, fileName, purpose);
        const UploadedFile uploaded = co_await std::move(uploading);
        // Set only after the upload has succeeded, so the id and the local path belong to the same
        // photo.
        avatarFileId_ = uploaded.id;
        avatarLocalPath_ = picked->path;
        uploadingAvatar_ = false;
        notifyIfActive();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    lastError_ = toApiError(failure);
    debugLog(QStringLiteral("[CreateGroupViewModel] pickAndUploadAvatar failed: ") + describeError(failure));
    uploadingAvatar_ = false;
    notifyIfActive();
    co_return false;
}

QCoro::Task<std::optional<GroupConversation>> CreateGroupViewModel::create()
{
    // A second call during a running create also ends here, because the flag is raised before
    // anything is awaited.
    if (!canCreate())
        co_return std::nullopt;
    lastError_.reset();
    creating_ = true;
    notifyIfActive();
    QStringList memberIds;
    for (const UserSummary& user : std::as_const(members_))
        memberIds << user->id;
    const QString trimmedDescription = description_.trimmed();
    // A blank description is sent as none, not as empty text.
    std::optional<QString> description;
    if (!trimmedDescription.isEmpty())
        description = trimmedDescription;
    std::exception_ptr failure;
    try {
        if (!groups_)
            throw std::runtime_error("no group repository");
        auto creating = groups_->createGroup(name_.trimmed(), memberIds, description, avatarFileId_);
        const GroupConversation group = co_await std::move(creating);
        // Lowered before notifying, so a listener that asks canCreate() finds the request
        // finished.
        creating_ = false;
        notifyIfActive();
        co_return group;
    } catch (...) {
        failure = std::current_exception();
    }
    lastError_ = toApiError(failure);
    debugLog(QStringLiteral("[CreateGroupViewModel] create failed: ") + describeError(failure));
    creating_ = false;
    notifyIfActive();
    co_return std::nullopt;
}

}  // namespace quillo
