#pragma once

#include "lib/app/widgets/app_router.h"
#include "lib/groups/create_group_view_model.h"
#include "lib/groups/views/new_group_args.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace quillo {

class AppBackButton;
class SecureStore;

// "Group info" / "群组信息", the last step of a new group: its photo, name
// and description, and the chosen members, still editable. "Done" creates
// the group and closes the page with it. While a photo uploads or the group
// is being created the back gesture (Escape, the mouse's back button,
// Alt+Left) is refused; the header's arrow always leaves, with no group. The
// first member tile is the signed-in user ("You", the group's admin); the
// others are the chosen contacts. Route "/new-group-info" with
// NewGroupInfoArgs. Log tag "[NewGroupInfoScreen]".
class NewGroupInfoScreen : public QWidget, public PageBackHandler {
    Q_OBJECT
public:
    static constexpr int kPhotoSize = 104;
    static constexpr int kNameLimit = 50;
    static constexpr int kDescriptionLimit = 200;
    static constexpr int kTileAvatarSize = 52;
    static constexpr int kTilesPerRow = 4;

    // `viewModel`: the locator's for the args' members when null; `store`:
    // where the signed-in user's stored sign-in answer is read (the located
    // one when null).
    explicit NewGroupInfoScreen(NewGroupInfoArgs args, std::shared_ptr<CreateGroupViewModel> viewModel = nullptr,
                                std::shared_ptr<SecureStore> store = nullptr, QWidget* parent = nullptr);
    ~NewGroupInfoScreen() override;

    const std::shared_ptr<CreateGroupViewModel>& viewModel() const { return viewModel_; }
    AppBackButton* frame() const { return frame_; }
    QAbstractButton* photoTile() const { return photo_; }
    QAbstractButton* cameraBadge() const { return camera_; }
    QLineEdit* nameInput() const { return name_; }
    QLineEdit* descriptionInput() const { return description_; }
    QLabel* nameCounter() const { return nameCounter_; }
    QLabel* descriptionCounter() const { return descriptionCounter_; }
    QLabel* membersCount() const { return membersCount_; }
    QAbstractButton* editButton() const { return edit_; }
    QAbstractButton* doneButton() const { return done_; }
    // The member tiles, the signed-in user's first.
    QList<QWidget*> tiles() const { return tiles_; }
    // The remove badges of the contacts' tiles, by user id.
    QAbstractButton* removeBadgeOf(const QString& userId) const;
    // What the signed-in user's tile shows: its avatar address, if any.
    const std::optional<QString>& ownAvatarUrl() const { return ownAvatarUrl_; }

    // The photo tile, the Edit link and Done.
    void choosePhoto();
    void editMembers();
    void submit();

    void handleBackGesture() override;

private:
    void rebuild();
    void rebuildTiles();
    static QCoro::Task<void> runPhotoChoice(QPointer<NewGroupInfoScreen> self,
                                            std::shared_ptr<CreateGroupViewModel> viewModel);
    static QCoro::Task<void> runEditMembers(QPointer<NewGroupInfoScreen> self, EditNewGroupMembers edit,
                                            QList<UserSummary> current);
    static QCoro::Task<void> runCreate(QPointer<NewGroupInfoScreen> self,
                                       std::shared_ptr<CreateGroupViewModel> viewModel);
    static QCoro::Task<void> loadOwnProfile(QPointer<NewGroupInfoScreen> self, std::shared_ptr<SecureStore> store);

    NewGroupInfoArgs args_;
    std::shared_ptr<CreateGroupViewModel> viewModel_;
    AppBackButton* frame_ = nullptr;
    QAbstractButton* photo_ = nullptr;
    QAbstractButton* camera_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* description_ = nullptr;
    QLabel* nameCounter_ = nullptr;
    QLabel* descriptionCounter_ = nullptr;
    QLabel* membersCount_ = nullptr;
    QAbstractButton* edit_ = nullptr;
    QWidget* membersCard_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QList<QWidget*> tiles_;
    QHash<QString, QAbstractButton*> badges_;
    QAbstractButton* done_ = nullptr;
    QList<UserSummary> shownMembers_;
    bool tilesBuilt_ = false;
    std::optional<QString> ownAvatarUrl_;
    QString ownName_;
};

}  // namespace quillo
