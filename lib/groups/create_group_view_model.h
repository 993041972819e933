#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/media/image_picker.h"
#include "lib/models/group_conversation.h"
#include "lib/models/user_summary.h"
#include "lib/transport/http/api_error.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class GroupRepository;
class UploadService;

// The new group page's state: the future members (the creator is never one
// of them), the name and description as typed, the photo uploaded for it,
// and the create request. A new one per page, from the locator's factory
// over the chosen contacts. Nothing throws to the page: failures land in
// lastError. Log tag "[CreateGroupViewModel]".
class CreateGroupViewModel : public ViewModelBase {
    Q_OBJECT
public:
    static constexpr int kAvatarMaxSide = 1024;
    static constexpr int kAvatarQuality = 85;

    CreateGroupViewModel(QList<UserSummary> members, std::shared_ptr<UploadService> uploads,
                         std::shared_ptr<GroupRepository> groups, std::shared_ptr<ImagePicker> picker);
    ~CreateGroupViewModel() override;

    const QList<UserSummary>& members() const { return members_; }
    const QString& name() const { return name_; }
    const QString& description() const { return description_; }
    const std::optional<QString>& avatarFileId() const { return avatarFileId_; }
    const std::optional<QString>& avatarLocalPath() const { return avatarLocalPath_; }
    bool isUploadingAvatar() const { return uploadingAvatar_; }
    bool isCreating() const { return creating_; }
    const std::optional<ApiError>& lastError() const { return lastError_; }

    // Each stores the text as typed and notifies, when it differs.
    void setName(const QString& name);
    void setDescription(const QString& description);
    // A name that is not blank, and neither an upload nor a create running.
    bool canCreate() const;

    // Never below one member; an id that is no member changes nothing.
    void removeMember(const QString& userId);
    // The same people in another order change nothing; else the given list,
    // in its order, becomes the members.
    void replaceMembers(const QList<UserSummary>& users);

    // One image from the source, at most 1024 px a side at quality 85,
    // uploaded as the group's photo: true once it is up, none when the user
    // cancelled, false on a failure (the previous photo stays). False at
    // once while another upload runs.
    QCoro::Task<std::optional<bool>> pickAndUploadAvatar(ImageSource source);
    // The group as the server made it, or none when it may not be created
    // now or the request failed.
    QCoro::Task<std::optional<GroupConversation>> create();

private:
    QList<UserSummary> members_;
    std::shared_ptr<UploadService> uploads_;
    std::shared_ptr<GroupRepository> groups_;
    std::shared_ptr<ImagePicker> picker_;
    QString name_;
    QString description_;
    std::optional<QString> avatarFileId_;
    std::optional<QString> avatarLocalPath_;
    bool uploadingAvatar_ = false;
    bool creating_ = false;
    std::optional<ApiError> lastError_;
};

}  // namespace quillo
