#pragma once

#include "lib/media/image_picker.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quillo {

class ActivitySpinner;
class GroupAvatar;
class GroupDetailViewModel;
class UploadService;

// The two-row photo source sheet of the edit group page: "Camera" or
// "Photo library"; none when dismissed.
QCoro::Task<std::optional<ImageSource>> showGroupPhotoSourceSheet(QWidget* context);

// The 96 px group avatar of the edit page with its camera badge, which turns
// into a small spinner while a photo uploads.
class EditGroupAvatarButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit EditGroupAvatarButton(QWidget* parent = nullptr);
    void setGroup(const QString& name, const QString& avatarUrl);
    void setUploading(bool uploading);
    GroupAvatar* avatar() const { return avatar_; }
    ActivitySpinner* spinner() const { return spinner_; }
    QSize sizeHint() const override { return {kSize, kSize}; }

    static constexpr int kSize = 96;
    static constexpr int kBadgeSize = 30;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GroupAvatar* avatar_;
    ActivitySpinner* spinner_;
    bool uploading_ = false;
};

// "Edit group": the group's name (at most 100 characters), description (at
// most 500) and photo. A photo uploads as soon as it is picked; Save sends
// only what changed, trimmed, and closes the page once the server took it.
// The page borrows the group chat's detail: it neither listens to it nor
// disposes it. Log tag "[EditGroupScreen]".
class EditGroupScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNameMaxLength = 100;
    static constexpr int kDescriptionMaxLength = 500;

    // `picker` and `uploads`: the page's own when null (a new picker, the
    // locator's upload service).
    explicit EditGroupScreen(std::shared_ptr<GroupDetailViewModel> detail, QWidget* parent = nullptr,
                             std::shared_ptr<ImagePicker> picker = nullptr,
                             std::shared_ptr<UploadService> uploads = nullptr);
    ~EditGroupScreen() override;

    // The trimmed name is not empty and no save runs (an upload does not matter).
    bool canSave() const;
    bool isSaving() const { return saving_; }
    bool isUploading() const { return uploading_; }
    const std::optional<QString>& uploadedAvatarFileId() const { return uploadedAvatarFileId_; }

    // The avatar's tap: the source sheet, the picker, the upload.
    QCoro::Task<void> pickAndUploadPhoto();
    // The Save button.
    QCoro::Task<void> save();

    QLineEdit* nameInput() const { return name_; }
    QLineEdit* descriptionInput() const { return description_; }
    QPushButton* saveButton() const { return save_; }
    EditGroupAvatarButton* avatarButton() const { return avatar_; }
    QLabel* uploadedLine() const { return uploaded_; }
    QAbstractButton* backButton() const { return back_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void close();

    std::shared_ptr<GroupDetailViewModel> detail_;
    std::shared_ptr<ImagePicker> picker_;
    std::shared_ptr<UploadService> uploads_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<QString> uploadedAvatarFileId_;
    bool saving_ = false;
    bool uploading_ = false;
    QAbstractButton* back_ = nullptr;
    QPushButton* save_ = nullptr;
    EditGroupAvatarButton* avatar_ = nullptr;
    QLabel* uploaded_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* description_ = nullptr;
};

}  // namespace quillo
