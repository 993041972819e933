/*
 * Runs the last step of creating a group: a form for photo, name, description and members that
 * mirrors a view model and closes its route with the created group. Edits go to the view model,
 * and its `changed` signal runs rebuild(), which refreshes the photo, counts and buttons and
 * remakes the member tiles when the member ids differ. The buttons start detached coroutines that
 * get the page as a QPointer and test it after each wait, because the page can close in the
 * meantime. Separately, the user's own name and picture are read from the stored sign-in answer
 * and fill the first tile.
 */
#include "lib/groups/views/new_group_info_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/avatar_source_sheet.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/groups/views/new_group_parts.h"
#include "lib/transport/stores/secure_store.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("NewGroupInfoScreen");
constexpr int kSide = 16;
constexpr int kTileWidth = 96;

// The group's photo: a ring while it uploads, the picked image cropped to
// fill, else an image symbol on a tinted ground with a border.
class PhotoTile : public QAbstractButton {
public:
    explicit PhotoTile(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("newGroupInfoPhoto"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(NewGroupInfoScreen::kPhotoSize, NewGroupInfoScreen::kPhotoSize);
        spinner_ = new ActivitySpinner(24, 2.5, this);
        spinner_->setObjectName(QStringLiteral("newGroupInfoPhotoSpinner"));
        // Needs the fixed size set above, as width() and height() would otherwise still be the
        // widget's default.
        spinner_->move((width() - 24) / 2, (height() - 24) / 2);
        spinner_->hide();
    }

    // Runs at each rebuild() of the page, so the file is loaded only when the path differs from
    // the last one; no path drops the image. It takes the name of QWidget::show(), which is
    // therefore hidden for calls through a PhotoTile.
    void show(bool uploading, const std::optional<QString>& localPath)
    {
        spinner_->setVisible(uploading);
        uploading_ = uploading;
        const QString path = localPath.value_or(QString());
        if (path != path_) {
            path_ = path;
            image_ = path.isEmpty() ? QPixmap() : QPixmap(path);
        }
        update();
    }
    // False during an upload even with a picked image, so the ring turns on the plain tinted
    // ground. A file that cannot be decoded leaves a null pixmap, and the symbol is drawn instead.
    bool showsImage() const { return !uploading_ && !image_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const AppThemeColors& colors = themeColorsOf(this);
        // Drawn in by 1 px, so the outer half of the 1.5 px border, 0.75 px, is not cut off at the
        // widget's edge.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath shape;
        shape.addRoundedRect(box, 24, 24);
        if (showsImage()) {
            painter.setClipPath(shape);
            // Scaled to cover the tile and then centred, with the overhang cut by the clip: an
            // image twice as wide as high is fitted by height and loses a quarter of its width at
            // each side.
            const QPixmap scaled = image_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            painter.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
            return;
        }
        QColor tint = colors.primary;
        tint.setAlphaF(0.1);
        painter.fillPath(shape, tint);
        QColor border = colors.primary;
        border.setAlphaF(0.35);
        painter.setPen(QPen(border, 1.5));
        painter.drawPath(shape);
        // The spinner is a child widget and paints itself over this ground, so the symbol must
        // stay away.
        if (uploading_)
            return;
        QPen pen(colors.primary, 2.2);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A 36 by 28 frame around the tile's middle. The points below are relative to it, so the
        // symbol moves as one when the tile's size changes.
        const QRectF frame(width() / 2.0 - 18, height() / 2.0 - 14, 36, 28);
        painter.drawRoundedRect(frame, 4, 4);
        // One open line with two peaks, the left one higher: 13 px below the frame's top against
        // 16.
        QPainterPath hills;
        hills.moveTo(frame.left() + 2, frame.bottom() - 4);
        hills.lineTo(frame.left() + 13, frame.top() + 13);
        hills.lineTo(frame.left() + 21, frame.bottom() - 9);
        hills.lineTo(frame.left() + 26, frame.top() + 16);
        hills.lineTo(frame.right() - 2, frame.bottom() - 4);
        painter.drawPath(hills);
        painter.drawEllipse(QPointF(frame.right() - 9, frame.top() + 8), 2.5, 2.5);
    }

private:
    ActivitySpinner* spinner_ = nullptr;
    bool uploading_ = false;
    QString path_;
    QPixmap image_;
};

// The round camera badge at the photo's lower right corner.
class CameraBadge : public QAbstractButton {
public:
    explicit CameraBadge(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("newGroupInfoCamera"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(32, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        // The ring in the surface colour sets the badge off from the photo beneath it. Its 2.5 px
        // pen reaches 1.25 px outwards, within the 1.5 px inset of the ellipse.
        painter.setPen(QPen(colors.surface, 2.5));
        // Turns to the line colour while an upload has the badge disabled.
        painter.setBrush(isEnabled() ? colors.primary : colors.line);
        painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
        QPen pen(colors.onPrimary, 1.6);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // These points are absolute and fit only the fixed 32 px badge. The body's middle is 9 + 7
        // = 16 and 12 + 5 = 17, where the lens is drawn.
        const QRectF body(9, 12, 14, 10);
        painter.drawRoundedRect(body, 2, 2);
        painter.drawLine(QPointF(13, 12), QPointF(14.5, 10));
        painter.drawLine(QPointF(14.5, 10), QPointF(17.5, 10));
        painter.drawLine(QPointF(17.5, 10), QPointF(19, 12));
        painter.drawEllipse(QPointF(16, 17), 2.6, 2.6);
    }
};

QLabel* fieldTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(appFont(14, QFont::DemiBold));
    return label;
}

// An input with its "n/limit" count at the right, in one rounded box.
QWidget* countedInput(QLineEdit*& input, QLabel*& counter, const QString& name, int limit, const QString& hint,
                      QWidget* parent)
{
    // The box is returned for the layout, while `input` and `counter` are handed back through the
    // references; both are children of the box and go with it.
    auto* box = new QWidget(parent);
    // The "Box" ending must match the selector in the style sheet below, or the box loses its
    // ground and border.
    box->setObjectName(name + QStringLiteral("Box"));
    // Makes a plain QWidget paint the ground and border of its style sheet.
    box->setAttribute(Qt::WA_StyledBackground);
    setThemedStyleSheet(box, [=](const AppThemeColors& themed) {
        return QStringLiteral("#%1Box { background: %2; border: 1px solid %3; border-radius: 14px; }")
            .arg(name, themed.surface.name(), themed.line.name());
    });
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 4, 14, 4);
    input = new QLineEdit(box);
    input->setObjectName(name);
    // The input itself enforces the limit, for typed, pasted and set text alike. It counts UTF-16
    // units, as the counter does with size(), so most emoji take two.
    input->setMaxLength(limit);
    input->setPlaceholderText(hint);
    input->setFrame(false);
    input->setMinimumHeight(40);
    input->setFont(appFont(15));
    // The input is transparent so that the box's ground shows through and both look like one
    // field.
    input->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    row->addWidget(input, 1);
    counter = new QLabel(box);
    counter->setObjectName(name + QStringLiteral("Counter"));
    counter->setFont(appFont(12));
    row->addWidget(counter);
    return box;
}

}  // namespace

// Takes the view model from the caller, else from the locator, else makes one with the members and
// no services. From then on viewModel_ is not null, and the other methods use it unchecked.
NewGroupInfoScreen::NewGroupInfoScreen(NewGroupInfoArgs args, std::shared_ptr<CreateGroupViewModel> viewModel,
                                       std::shared_ptr<SecureStore> store, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), viewModel_(std::move(viewModel))
{
    setObjectName(QStringLiteral("newGroupInfoScreen"));
    auto& locator = ServiceLocator::instance();
    if (!viewModel_ && locator.isRegistered<CreateGroupViewModel>())
        viewModel_ = locator.get<CreateGroupViewModel, QList<UserSummary>>(args_.members);
    if (!viewModel_)
        viewModel_ = std::make_shared<CreateGroupViewModel>(args_.members, nullptr, nullptr, nullptr);
    // The store may stay null; the own tile then keeps its "You" fallback.
    if (!store && locator.isRegistered<SecureStore>())
        store = locator.get<SecureStore>();
    const AppLocalizations texts = appTextsOf(this);

    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kSide, 0, kSide, 16);
    column->setSpacing(10);
    auto* step = new QLabel(texts.lastStepNameAndPhoto(), content);
    step->setObjectName(QStringLiteral("newGroupInfoStep"));
    step->setFont(appFont(13));
    column->addWidget(step);

    auto* photoHolder = new QWidget(content);
    // The holder is 8 px larger than the photo, which sits at its top left. The badge in the lower
    // right corner therefore sticks out 8 px beyond the photo on both sides.
    photoHolder->setFixedSize(kPhotoSize + 8, kPhotoSize + 8);
    photo_ = new PhotoTile(photoHolder);
    camera_ = new CameraBadge(photoHolder);
    camera_->move(photoHolder->width() - camera_->width(), photoHolder->height() - camera_->height());
    column->addSpacing(6);
    column->addWidget(photoHolder, 0, Qt::AlignHCenter);
    column->addSpacing(6);

    column->addWidget(fieldTitle(texts.pick("群组名称", "Group name"), content));
    column->addWidget(countedInput(name_, nameCounter_, QStringLiteral("newGroupInfoName"), kNameLimit,
                                   texts.pick("为群组命名", "Name your group"), content));
    column->addWidget(fieldTitle(texts.pick("群简介", "Description"), content));
    column->addWidget(countedInput(description_, descriptionCounter_, QStringLiteral("newGroupInfoDescription"),
                                   kDescriptionLimit, texts.pick("这个群是做什么的？", "What is this group about?"),
                                   content));

    auto* membersLine = new QHBoxLayout();
    membersCount_ = new QLabel(content);
    membersCount_->setObjectName(QStringLiteral("newGroupInfoMembersCount"));
    membersCount_->setFont(appFont(14, QFont::DemiBold));
    membersLine->addWidget(membersCount_, 1);
    auto* edit = new QPushButton(texts.pick("编辑", "Edit"), content);
    edit->setObjectName(QStringLiteral("newGroupInfoEdit"));
    edit->setFlat(true);
    edit->setCursor(Qt::PointingHandCursor);
    edit->setFont(appFont(14, QFont::DemiBold));
    setThemedStyleSheet(edit, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
            .arg(themed.primary.name());
    });
    // The typed local is kept for the button's own setters; the member holds only the base type.
    edit_ = edit;
    membersLine->addWidget(edit_);
    column->addSpacing(6);
    column->addLayout(membersLine);

    membersCard_ = new QWidget(content);
    membersCard_->setObjectName(QStringLiteral("newGroupInfoMembers"));
    membersCard_->setAttribute(Qt::WA_StyledBackground);
    setThemedStyleSheet(membersCard_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("#newGroupInfoMembers { background: %1; border-radius: 14px; }")
            .arg(themed.surface.name());
    });
    grid_ = new QGridLayout(membersCard_);
    grid_->setContentsMargins(12, 14, 12, 14);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(14);
    column->addWidget(membersCard_);
    // Takes up the spare height, so a short form stays at the top of the scroll area.
    column->addStretch(1);

    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("newGroupInfoScroll"));
    // Lets the content follow the width of the view; with the horizontal bar switched off, wider
    // content could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);

    auto* body = new QWidget();
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 12);
    // The form scrolls, while the done button below it is outside the scroll area and stays in
    // view.
    bodyColumn->addWidget(scroll, 1);
    auto* done = new NewGroupBottomButton(NewGroupBottomButton::Symbol::Tick, body);
    done->setObjectName(QStringLiteral("newGroupInfoDone"));
    done->setText(texts.done());
    done_ = done;
    auto* doneRow = new QHBoxLayout();
    doneRow->setContentsMargins(kSide, 0, kSide, 0);
    doneRow->addWidget(done_);
    bodyColumn->addLayout(doneRow);

    frame_ = new AppBackButton(texts.groupInfo(), body, QStringLiteral("/chats"), this);
    body->setParent(frame_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    // The starting values are set before the connections below, so they neither run rebuild() nor
    // are written back to the view model; the rebuild() at the end shows them.
    viewModel_->setName(args_.initialName);
    viewModel_->setDescription(args_.initialDescription);
    name_->setText(args_.initialName);
    description_->setText(args_.initialDescription);
    // The handlers hold the view model weakly, so the connections do not prolong its life.
    const std::weak_ptr<CreateGroupViewModel> weak = viewModel_;
    connect(name_, &QLineEdit::textChanged, this, [weak](const QString& text) {
        if (const auto vm = weak.lock())
            vm->setName(text);
    });
    connect(description_, &QLineEdit::textChanged, this, [weak](const QString& text) {
        if (const auto vm = weak.lock())
            vm->setDescription(text);
    });
    connect(photo_, &QAbstractButton::clicked, this, &NewGroupInfoScreen::choosePhoto);
    connect(camera_, &QAbstractButton::clicked, this, &NewGroupInfoScreen::choosePhoto);
    connect(edit_, &QAbstractButton::clicked, this, &NewGroupInfoScreen::editMembers);
    connect(done_, &QAbstractButton::clicked, this, &NewGroupInfoScreen::submit);
    connect(viewModel_.get(), &ViewModelBase::changed, this, [this] { rebuild(); });
    rebuild();
    // Started after the first rebuild(), so the page shows at once and the own tile is filled in
    // when the store has answered.
    if (store)
        startDetached(loadOwnProfile(QPointer<NewGroupInfoScreen>(this), store), kTag, QStringLiteral("own profile"));
}

// Disposes the view model even when the caller passed it in, so one instance must not serve two
// pages.
NewGroupInfoScreen::~NewGroupInfoScreen()
{
    viewModel_->dispose();
}

// Null when the user has no badge: an id that is not shown, or the last member left.
QAbstractButton* NewGroupInfoScreen::removeBadgeOf(const QString& userId) const
{
    return badges_.value(userId, nullptr);
}

// Copies the view model's state to the widgets. It is cheap enough for each `changed` signal, as
// the tiles, its costly part, are remade only for another set of members.
void NewGroupInfoScreen::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const bool uploading = viewModel_->isUploadingAvatar();
    static_cast<PhotoTile*>(photo_)->show(uploading, viewModel_->avatarLocalPath());
    // Photo and badge start the same choice, so both are switched off while an upload runs.
    photo_->setEnabled(!uploading);
    camera_->setEnabled(!uploading);
    nameCounter_->setText(QStringLiteral("%1/%2").arg(name_->text().size()).arg(kNameLimit));
    descriptionCounter_->setText(QStringLiteral("%1/%2").arg(description_->text().size()).arg(kDescriptionLimit));
    const int count = static_cast<int>(viewModel_->members().size());
    membersCount_->setText(QString::number(count) + texts.pick(" 位成员", " members"));
    auto* done = static_cast<NewGroupBottomButton*>(done_);
    done->setBusy(viewModel_->isCreating());
    done->setEnabled(viewModel_->canCreate());
    // tilesBuilt_ matters for an empty member list: it equals the initial shownMembers_, yet the
    // own tile still has to be built once.
    bool changed = !tilesBuilt_ || shownMembers_.size() != viewModel_->members().size();
    // Reached only with equal sizes, so each index fits both lists, and it stops at the first
    // difference. Ids are compared by position: another order counts as a change, but a new name
    // or picture under the same id does not.
    for (qsizetype i = 0; !changed && i < shownMembers_.size(); ++i)
        changed = shownMembers_[i]->id != viewModel_->members()[i]->id;
    if (changed)
        rebuildTiles();
}

// Throws away all tiles and builds them anew: the own tile first, then one for each member. A
// removal can alter the other tiles too, since badges depend on the number of members.
void NewGroupInfoScreen::rebuildTiles()
{
    const AppLocalizations texts = appTextsOf(this);
    // This can run from a click on a badge inside one of these tiles, by way of removeMember() and
    // `changed`. Deleting the tile at once would destroy the sender in the middle of its signal,
    // so it is hidden now and deleted from the event loop.
    for (QWidget* tile : std::as_const(tiles_)) {
        tile->hide();
        grid_->removeWidget(tile);
        tile->deleteLater();
    }
    tiles_.clear();
    // The badges are children of the tiles and go with them; a pointer left in the map would
    // dangle.
    badges_.clear();
    shownMembers_ = viewModel_->members();
    tilesBuilt_ = true;

    const auto addTile = [&](const UserAvatarConfig& avatar, const QString& label, const QString& role, bool own,
                             const std::optional<QString>& removableId) {
        auto* tile = new QWidget(membersCard_);
        tile->setObjectName(own ? QStringLiteral("newGroupInfoOwnTile") : QStringLiteral("newGroupInfoTile"));
        tile->setFixedWidth(kTileWidth);
        auto* tileColumn = new QVBoxLayout(tile);
        tileColumn->setContentsMargins(0, 0, 0, 0);
        tileColumn->setSpacing(4);
        auto* avatarHolder = new QWidget(tile);
        // As wide as the whole tile, not just the avatar, so the badge can stick out beside the
        // picture without being cut.
        avatarHolder->setFixedSize(kTileWidth, kTileAvatarSize);
        auto* picture = new UserAvatar(avatar, avatarHolder);
        picture->move((kTileWidth - kTileAvatarSize) / 2, 0);
        tileColumn->addWidget(avatarHolder);
        auto* name = new QLabel(tile);
        name->setObjectName(QStringLiteral("newGroupInfoTileName"));
        // Names are shown literally, also when they contain markup characters.
        name->setTextFormat(Qt::PlainText);
        name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        name->setWordWrap(true);
        name->setFont(appFont(12));
        // Room for two wrapped lines and 2 px more; a longer name is cut there, so it cannot
        // stretch its row.
        name->setMaximumHeight(QFontMetrics(name->font()).lineSpacing() * 2 + 2);
        name->setText(label);
        tileColumn->addWidget(name);
        auto* roleLine = new QLabel(role, tile);
        roleLine->setObjectName(QStringLiteral("newGroupInfoTileRole"));
        roleLine->setAlignment(Qt::AlignHCenter);
        roleLine->setFont(appFont(11, own ? QFont::Bold : QFont::Normal));
        setThemedStyleSheet(roleLine, [=, this](const AppThemeColors& themed) {
            return QStringLiteral("color: %1;").arg((own ? themed.primary : themed.secondaryText).name());
        });
        tileColumn->addWidget(roleLine);
        if (removableId) {
            auto* badge = new NewGroupRemoveBadge(avatarHolder);
            // The avatar is centred, so its right edge is at half the sum of the tile's and the
            // avatar's widths. Taking off the badge's size and adding 4 lets the badge reach 4 px
            // past that edge.
            badge->move((kTileWidth + kTileAvatarSize) / 2 - NewGroupRemoveBadge::kSize + 4, 0);
            badge->raise();
            // Copied, because removableId refers to the caller's local, which is gone when the
            // badge is clicked.
            const QString id = *removableId;
            const std::weak_ptr<CreateGroupViewModel> weak = viewModel_;
            connect(badge, &QAbstractButton::clicked, this, [weak, id] {
                if (const auto vm = weak.lock())
                    vm->removeMember(id);
            });
            badges_.insert(id, badge);
        }
        // The place comes from the number of tiles before this one is added: index 0 is the own
        // tile at the top left, and index kTilesPerRow starts the second row.
        const int index = static_cast<int>(tiles_.size());
        grid_->addWidget(tile, index / kTilesPerRow, index % kTilesPerRow, Qt::AlignTop | Qt::AlignHCenter);
        tiles_ << tile;
    };

    UserAvatarConfig own;
    // The name goes to the avatar, while the label below reads "You" in any case. Until the stored
    // profile has been read the avatar uses "You" too.
    own.name = ownName_.isEmpty() ? texts.pick("你", "You") : ownName_;
    own.avatarUrl = ownAvatarUrl_;
    own.size = kTileAvatarSize;
    addTile(own, texts.pick("你", "You"), texts.pick("群主", "Group admin"), true, std::nullopt);
    // The last member has no badge, so the group cannot be emptied here. With two members both can
    // be removed; after one has gone, the rebuild leaves the other without a badge.
    const bool removable = shownMembers_.size() > 1;
    for (const UserSummary& user : std::as_const(shownMembers_)) {
        UserAvatarConfig avatar;
        avatar.name = userProfileName(user, texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English);
        if (!user->avatarUrl.isEmpty())
            avatar.avatarUrl = user->avatarUrl;
        avatar.size = kTileAvatarSize;
        avatar.deleted = user->deleted;
        std::optional<QString> id;
        if (removable)
            id = user->id;
        addTile(avatar, firstNameWord(user, texts.isChinese()), texts.pick("成员", "Member"), false, id);
    }
    // Columns without a tile get their share as well, so the two tiles of a group with one member
    // keep their places and do not spread over the whole card.
    for (int c = 0; c < kTilesPerRow; ++c)
        grid_->setColumnStretch(c, 1);
}

// rebuild() disables both buttons during an upload; the check also holds for a call that comes
// another way.
void NewGroupInfoScreen::choosePhoto()
{
    if (viewModel_->isUploadingAvatar())
        return;
    startDetached(runPhotoChoice(QPointer<NewGroupInfoScreen>(this), viewModel_), kTag, QStringLiteral("photo"));
}

// Asks for the source, then picks and uploads, and reports a failure. It works through `self`
// instead of the page directly and holds the view model itself, so both stay testable after each
// wait.
QCoro::Task<void> NewGroupInfoScreen::runPhotoChoice(QPointer<NewGroupInfoScreen> self,
                                                     std::shared_ptr<CreateGroupViewModel> viewModel)
{
    auto asking = showAvatarSourceSheet(self.data(), false);
    const std::optional<AvatarPickOption> option = co_await std::move(asking);
    // No option means that the sheet was closed without a choice.
    if (!self || !option)
        co_return;
    // Any option other than camera ends up at the gallery.
    ImageSource source = ImageSource::gallery;
    if (*option == AvatarPickOption::camera)
        source = ImageSource::camera;
    auto uploading = viewModel->pickAndUploadAvatar(source);
    const std::optional<bool> uploaded = co_await std::move(uploading);
    // Of the three outcomes only false leads to a toast: true needs none, as the photo is shown by
    // rebuild(), and no value ends quietly.
    if (!self || !uploaded || *uploaded)
        co_return;
    const AppLocalizations texts = appTextsOf(self.data());
    const std::optional<QString> text =
        errorMessageOf(viewModel->lastError(), texts.pick("文件上传失败", "Failed to upload file"));
    // The message may be missing or empty, and then nothing is shown.
    if (text && !text->isEmpty())
        showToast(*text);
}

// Without the callback the edit button does nothing. The members are copied at the click, so the
// choice starts from what the page shows.
void NewGroupInfoScreen::editMembers()
{
    if (!args_.onEditMembers)
        return;
    startDetached(runEditMembers(QPointer<NewGroupInfoScreen>(this), args_.onEditMembers, viewModel_->members()), kTag,
                  QStringLiteral("edit members"));
}

QCoro::Task<void> NewGroupInfoScreen::runEditMembers(QPointer<NewGroupInfoScreen> self, EditNewGroupMembers edit,
                                                     QList<UserSummary> current)
{
    // `edit` was taken by value, so the function and what it captured live in this coroutine's
    // frame until its task has finished.
    auto editing = edit(self.data(), std::move(current));
    const std::optional<QList<UserSummary>> chosen = co_await std::move(editing);
    // No value means that the contacts page was left, and an empty choice is treated the same way:
    // the members stay as they are.
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    self->viewModel_->replaceMembers(*chosen);
}

// The same condition enables the button in rebuild(); it is tested again because state can change
// between the two.
void NewGroupInfoScreen::submit()
{
    if (!viewModel_->canCreate())
        return;
    startDetached(runCreate(QPointer<NewGroupInfoScreen>(this), viewModel_), kTag, QStringLiteral("create"));
}

// Closes the page with the new group, or stays open and shows the error, so the input is kept for
// another try.
QCoro::Task<void> NewGroupInfoScreen::runCreate(QPointer<NewGroupInfoScreen> self,
                                                std::shared_ptr<CreateGroupViewModel> viewModel)
{
    auto creating = viewModel->create();
    const std::optional<GroupConversation> group = co_await std::move(creating);
    // The creation may still have succeeded, but with the page gone there is no route left to
    // answer.
    if (!self)
        co_return;
    if (group) {
        AppRouter* router = AppRouter::of(self.data());
        // pop() acts on the top page, so it is called only when that is this one; otherwise it
        // would close a page lying above and give it the group as its answer.
        if (router && router->topPage() == self.data())
            router->pop(QVariant::fromValue(*group));
        co_return;
    }
    const AppLocalizations texts = appTextsOf(self.data());
    const std::optional<QString> text = errorMessageOf(
        viewModel->lastError(), texts.pick("出错了，请重试。", "Something went wrong. Please try again."));
    if (text && !text->isEmpty())
        showToast(*text);
}

// Fills the own tile from the stored sign-in answer. With an empty displayName and the nickname
// "Mo" the avatar gets "Mo"; with neither it keeps "You".
QCoro::Task<void> NewGroupInfoScreen::loadOwnProfile(QPointer<NewGroupInfoScreen> self,
                                                     std::shared_ptr<SecureStore> store)
{
    const QString key = QString::fromLatin1(session_key::kLoginResponse);
    std::optional<QString> stored;
    // The wait is inside the try, as a failed read throws when it is awaited. The failure is only
    // logged: `stored` stays empty and the page works on without the profile.
    try {
        auto reading = store->read(key);
        stored = co_await std::move(reading);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[NewGroupInfoScreen] stored sign-in answer unreadable: ") + describeError(error));
    }
    if (!self || !stored)
        co_return;
    // Qt answers a missing or wrong level with an empty object, so broken JSON does not throw; it
    // gives two empty strings and ends at the check below.
    const QJsonObject user =
        QJsonDocument::fromJson(stored->toUtf8()).object().value(QStringLiteral("user")).toObject();
    const QString avatar = user.value(QStringLiteral("avatarUrl")).toString();
    QString name = user.value(QStringLiteral("displayName")).toString();
    if (name.isEmpty())
        name = user.value(QStringLiteral("nickname")).toString();
    if (avatar.isEmpty() && name.isEmpty())
        co_return;
    if (!avatar.isEmpty())
        self->ownAvatarUrl_ = avatar;
    self->ownName_ = name;
    // Called directly, because rebuild() compares only the members' ids and would not notice a new
    // own name or picture.
    self->rebuildTiles();
}

void NewGroupInfoScreen::handleBackGesture()
{
    // Held back while a photo uploads or the group is being created, so the
    // request's answer has its page.
    if (viewModel_->isCreating() || viewModel_->isUploadingAvatar())
        return;
    frame_->goBack();
}

}  // namespace quillo
