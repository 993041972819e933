/*
 * Draws a page for editing a group's name, description and photo, plus the bottom sheet that asks
 * where a new photo comes from. The current values come from the GroupDetailViewModel, and the
 * widgets are brought up to date in one place, refresh(), which reads the text field, the two busy
 * flags and the id of an uploaded photo. Choosing a photo uploads it at once but only stores the
 * resulting file id; the group itself changes when save() hands that id and the edited texts to
 * the view model. Both actions are coroutines that may outlive the widget, so they share a flag
 * that the destructor clears and test it before touching members again.
 */
#include "lib/groups/views/edit_group_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/group_avatar.h"
#include "lib/app/widgets/mute_duration_sheet.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/media/upload_service.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("EditGroupScreen");
constexpr int kPanelWidth = 560;

// Fallback wording for both failure toasts, the photo upload's and the save's.
QString genericError(const AppLocalizations& texts)
{
    return texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
}

// One row of the photo source sheet: the symbol and the label.
class PhotoSourceRow : public QAbstractButton {
public:
    PhotoSourceRow(ImageSource source, const QString& label) : source_(source)
    {
        // The label is kept as the button's own text, which paintEvent reads back through text().
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(56);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {320, 56}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        if (isDown() || underMouse())
            painter.fillRect(rect(), colors.searchFill);
        // The 24 px symbol is centred vertically: in a row 56 high its top is (56 - 24) / 2 = 16.
        const QRectF symbol(24, (height() - 24) / 2.0, 24, 24);
        const SheetSymbol kind = source_ == ImageSource::camera ? SheetSymbol::Camera : SheetSymbol::PhotoLibrary;
        drawSheetSymbol(painter, symbol, kind, colors.primary);
        painter.setFont(appFont(15, QFont::DemiBold));
        painter.setPen(colors.appBarText);
        // Text starts at 64, after the symbol's right edge at 48 and a gap of 16, and leaves 24
        // free on the right. A row 320 wide gives it 320 - 88 = 232 px, so it ends at 296.
        painter.drawText(QRect(64, 0, width() - 88, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         text());
    }

private:
    ImageSource source_;
};

// The camera badge at the avatar's lower right corner, over the avatar.
class AvatarBadge : public QWidget {
public:
    explicit AvatarBadge(EditGroupAvatarButton* owner) : QWidget(owner), owner_(owner)
    {
        // The badge lies over the button, so without this a press on the corner would land on the
        // badge and not count as a click on the avatar.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(EditGroupAvatarButton::kBadgeSize, EditGroupAvatarButton::kBadgeSize);
        move(EditGroupAvatarButton::kSize - width(), EditGroupAvatarButton::kSize - height());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        painter.setPen(QPen(colors.pageBackground, 2));
        painter.setBrush(colors.primary);
        // The 2 px pen straddles the ellipse's outline, so the ellipse is inset by 1 px to keep
        // the outer half of the stroke inside the widget.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        // While the spinner runs it takes the camera's place, and just the filled circle is drawn
        // beneath it.
        if (owner_->spinner()->isVisible())
            return;
        drawSheetSymbol(painter, QRectF(rect()).adjusted(7, 7, -7, -7), SheetSymbol::Camera, colors.onPrimary);
    }

private:
    // Not owned. The button is the badge's parent, so it is there whenever the badge paints.
    EditGroupAvatarButton* owner_;
};

}  // namespace

// Completes with the chosen source, or with nullopt when the sheet closes without one. Each row
// closes the sheet with its own value, and that value is the answer awaited below.
QCoro::Task<std::optional<ImageSource>> showGroupPhotoSourceSheet(QWidget* context)
{
    const AppLocalizations texts = appTextsOf(context);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("groupPhotoSourceSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const std::pair<ImageSource, QString> rows[] = {
        {ImageSource::camera, texts.pick("拍照", "Camera")},
        {ImageSource::gallery, texts.pick("相册", "Photo library")},
    };
    for (const auto& [source, label] : rows) {
        auto* row = new PhotoSourceRow(source, label);
        row->setObjectName(source == ImageSource::camera ? QStringLiteral("groupPhotoSource_camera")
                                                         : QStringLiteral("groupPhotoSource_gallery"));
        // The choice travels as a plain int because the check after the sheet closes accepts only
        // QMetaType::Int; a QVariant holding the enum type itself would be taken as no choice.
        const int value = static_cast<int>(source);
        QObject::connect(row, &QAbstractButton::clicked, row, [row, value] { closeBottomSheet(row, QVariant(value)); });
        column->addWidget(row);
    }
    auto showing = showBottomSheet(context, content);
    const QVariant answer = co_await std::move(showing);
    // An answer of another type, an invalid QVariant included, means that nothing was picked.
    if (answer.typeId() != QMetaType::Int)
        co_return std::nullopt;
    const std::optional<ImageSource> source = static_cast<ImageSource>(answer.toInt());
    co_return source;
}

// ---- the avatar with its badge ---------------------------------------------------

EditGroupAvatarButton::EditGroupAvatarButton(QWidget* parent)
    : QAbstractButton(parent), avatar_(new GroupAvatar(QString(), std::nullopt, kSize, this)),
      spinner_(new ActivitySpinner(16, 2, this))
{
    setObjectName(QStringLiteral("editGroupAvatar"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSize, kSize);
    // The avatar covers the whole button, so it must let the mouse through for clicked to fire.
    avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner_->setObjectName(QStringLiteral("editGroupAvatarSpinner"));
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centres the 16 px spinner in the badge: the first part is the badge's top left corner, the
    // second half of the room left around the spinner.
    spinner_->move(kSize - kBadgeSize + (kBadgeSize - 16) / 2, kSize - kBadgeSize + (kBadgeSize - 16) / 2);
    spinner_->hide();
    new AvatarBadge(this);
    // The badge was created after the spinner and so lies above it; raising puts the spinner back
    // on top.
    spinner_->raise();
}

// An empty URL becomes nullopt, the same "no picture" value the avatar is constructed with. The
// comparison matters because refresh() calls this on every change of the name field, and an
// unchanged name and URL should not reset the avatar.
void EditGroupAvatarButton::setGroup(const QString& name, const QString& avatarUrl)
{
    std::optional<QString> url;
    if (!avatarUrl.isEmpty())
        url = avatarUrl;
    if (avatar_->name() != name || avatar_->avatarUrl() != url)
        avatar_->setGroup(name, url, kSize);
}

void EditGroupAvatarButton::setUploading(bool uploading)
{
    uploading_ = uploading;
    spinner_->setVisible(uploading);
    spinner_->raise();
    // The badge chooses between camera and bare circle by the spinner's visibility when it paints,
    // so the area has to be painted again after that changes.
    update();
}

void EditGroupAvatarButton::paintEvent(QPaintEvent*)
{
    // The avatar and the badge are children; the button itself draws nothing.
}

// ---- the page --------------------------------------------------------------------

EditGroupScreen::EditGroupScreen(std::shared_ptr<GroupDetailViewModel> detail, QWidget* parent,
                                 std::shared_ptr<ImagePicker> picker, std::shared_ptr<UploadService> uploads)
    : QWidget(parent), detail_(std::move(detail)), picker_(std::move(picker)), uploads_(std::move(uploads))
{
    setObjectName(QStringLiteral("editGroupScreen"));
    if (!picker_)
        picker_ = std::make_shared<ImagePicker>();
    // uploads_ may stay null when nothing was passed in and nothing is registered. The page still
    // works then, and choosing a photo ends in the upload failure toast.
    if (!uploads_ && ServiceLocator::instance().isRegistered<UploadService>())
        uploads_ = ServiceLocator::instance().get<UploadService>();
    const AppLocalizations texts = appTextsOf(this);
    // Without a view model the fields start from a default GroupConversation, and save() returns
    // without doing anything.
    const GroupConversation group = detail_ ? detail_->group() : GroupConversation();

    auto* scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget();
    auto* centred = new QHBoxLayout(body);
    centred->setContentsMargins(24, 24, 24, 24);
    auto* panel = new QWidget(body);
    // The panel stops growing once the body is wider than 560 + 2 * 24 = 608 px; the surplus
    // becomes space at its sides.
    panel->setMaximumWidth(kPanelWidth);
    centred->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    avatar_ = new EditGroupAvatarButton(panel);
    avatar_->setToolTip(texts.pick("更换群头像", "Change group photo"));
    avatar_->setAccessibleName(avatar_->toolTip());
    column->addWidget(avatar_, 0, Qt::AlignHCenter);
    uploaded_ = new QLabel(texts.pick("群信息已更新", "Group info updated"), panel);
    uploaded_->setObjectName(QStringLiteral("editGroupUploaded"));
    uploaded_->setFont(appFont(12));
    QPalette mutedPalette = uploaded_->palette();
    mutedPalette.setColor(QPalette::WindowText, themeColorsOf(this).secondaryText);
    uploaded_->setPalette(mutedPalette);
    uploaded_->setAlignment(Qt::AlignHCenter);
    column->addWidget(uploaded_);
    column->addSpacing(16);

    auto* nameLabel = new QLabel(texts.pick("群组名称", "Group name"), panel);
    nameLabel->setFont(appFont(14, QFont::DemiBold));
    column->addWidget(nameLabel);
    name_ = new QLineEdit(group->name, panel);
    name_->setObjectName(QStringLiteral("editGroupName"));
    name_->setPlaceholderText(texts.pick("为群组命名", "Name your group"));
    name_->setMaxLength(kNameMaxLength);
    name_->setMinimumHeight(40);
    column->addWidget(name_);
    column->addSpacing(12);
    auto* descriptionLabel = new QLabel(texts.pick("群简介", "Description"), panel);
    descriptionLabel->setFont(appFont(14, QFont::DemiBold));
    column->addWidget(descriptionLabel);
    description_ = new QLineEdit(group->description, panel);
    description_->setObjectName(QStringLiteral("editGroupDescription"));
    description_->setPlaceholderText(texts.pick("这个群是做什么的？", "What is this group about?"));
    description_->setMaxLength(kDescriptionMaxLength);
    description_->setMinimumHeight(40);
    column->addWidget(description_);
    column->addStretch(1);
    scroll->setWidget(body);

    auto* page = new AppBackButton(texts.pick("编辑群组", "Edit group"), scroll, QStringLiteral("/chats"), this);
    scroll->setParent(page);
    back_ = page->backButton();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    // Deliberately outside the layout: the button sits on the page's top bar, and resizeEvent
    // places it there.
    save_ = new QPushButton(texts.pick("保存", "Save"), this);
    save_->setObjectName(QStringLiteral("editGroupSave"));
    save_->setFlat(true);
    save_->setCursor(Qt::PointingHandCursor);
    save_->setFont(appFont(15, QFont::DemiBold));

    // Only the name needs this, since the description affects neither the avatar's preview nor
    // whether saving is possible. save() reads the description when it runs.
    connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(save_, &QPushButton::clicked, this, [this] { startDetached(save(), kTag, QStringLiteral("save")); });
    connect(avatar_, &QAbstractButton::clicked, this,
            [this] { startDetached(pickAndUploadPhoto(), kTag, QStringLiteral("pickAndUploadPhoto")); });
    // The connection above was made after the initial text was set, so the first state has to be
    // applied by hand.
    refresh();
}

// The coroutines hold their own reference to the flag, so they can still read it after the screen
// is gone.
EditGroupScreen::~EditGroupScreen()
{
    *alive_ = false;
}

// A name of spaces only counts as empty. The saving_ part also keeps a second save from starting
// while one is pending.
bool EditGroupScreen::canSave() const
{
    return !name_->text().trimmed().isEmpty() && !saving_;
}

void EditGroupScreen::refresh()
{
    const GroupConversation group = detail_ ? detail_->group() : GroupConversation();
    const QString typed = name_->text();
    // The avatar previews the name as it is typed. With the field cleared it falls back to the
    // group's present name, though Save is disabled then.
    avatar_->setGroup(typed.isEmpty() ? group->name : typed, group->avatarUrl);
    avatar_->setUploading(uploading_);
    uploaded_->setVisible(uploadedAvatarFileId_.has_value());
    save_->setEnabled(canSave());
}

void EditGroupScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The width depends on the label's language, so the size is settled before the position is
    // derived from it. For a page 400 wide and a button 60 wide, x is 400 - 12 - 60 = 328.
    save_->adjustSize();
    save_->move(width() - 12 - save_->width(), (AppBackButton::kBarHeight - save_->height()) / 2);
    save_->raise();
}

// Pops only while this page is on top. The save is awaited before this is called, and by then
// another page may have been opened above, which must not be popped instead.
void EditGroupScreen::close()
{
    AppRouter* router = AppRouter::of(this);
    if (router && router->canPop() && router->topPage() == this)
        router->pop();
}

QCoro::Task<void> EditGroupScreen::pickAndUploadPhoto()
{
    if (uploading_ || saving_)
        co_return;
    // A copy of the pointer, not of the flag: it has to show what the destructor writes during a
    // wait.
    const std::shared_ptr<bool> alive = alive_;
    auto asking = showGroupPhotoSourceSheet(this);
    const std::optional<ImageSource> source = co_await std::move(asking);
    if (!*alive || !source)
        co_return;
    // Local references keep both objects alive across the waits below, even if the screen and its
    // members are destroyed meanwhile.
    const std::shared_ptr<ImagePicker> picker = picker_;
    const std::shared_ptr<UploadService> uploads = uploads_;
    std::exception_ptr failure;
    try {
        auto picking = picker->pickImage(*source);
        const std::optional<PickedFile> picked = co_await std::move(picking);
        if (!*alive)
            co_return;
        if (picked) {
            // Set only once a file has been chosen, so the spinner does not run while the picker
            // is open or after it was cancelled.
            uploading_ = true;
            refresh();
            const PickedFile file = *picked;
            auto reading = readPickedFileBytes(file);
            // No alive check is needed after this wait, because the steps up to the end of the
            // upload use locals only.
            QByteArray bytes = co_await std::move(reading);
            // Thrown inside the try so that a missing service takes the same path as a failed
            // upload: log, toast and reset of the flag.
            if (!uploads)
                throw std::runtime_error("no upload service");
            const QString mimeType = mimeTypeForFileName(file.name);
            const QString purpose = QStringLiteral("AVATAR");
            auto uploading = uploads->uploadBytes(std::move(bytes), mimeType, file.name, purpose);
            const UploadedFile uploaded = co_await std::move(uploading);
            if (!*alive)
                co_return;
            uploadedAvatarFileId_ = uploaded.id;
        }
    } catch (...) {
        // Only stored here, so that the reset at the end runs for success and failure alike.
        failure = std::current_exception();
    }
    // An exception skips the checks inside the try, so the screen may be gone at this point too.
    if (!*alive)
        co_return;
    if (failure) {
        debugLog(QStringLiteral("[EditGroupScreen] photo upload failed: ") + describeError(failure));
        const AppLocalizations texts = appTextsOf(this);
        ErrorMessageOptions options;
        options.genericFallback = genericError(texts);
        const std::optional<QString> message =
            errorMessageOfException(failure, texts.pick("文件上传失败", "Failed to upload file"), options);
        // errorMessageOfException may yield no text, and then no toast appears.
        if (message)
            showToast(*message);
    }
    uploading_ = false;
    refresh();
}

// Sends only what differs from the group, then closes the page on success or stays open with an
// error toast so the input is kept.
QCoro::Task<void> EditGroupScreen::save()
{
    if (!canSave() || !detail_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    // Set before the first wait, so a second click finds canSave() false; refresh() also disables
    // the button.
    saving_ = true;
    refresh();
    const GroupConversation group = detail_->group();
    const QString name = name_->text().trimmed();
    const QString description = description_->text().trimmed();
    // nullopt marks an unchanged field. With a group named "Chess", typing "Chess " trims to the
    // same name and sends none.
    std::optional<QString> sentName;
    if (name != group->name)
        sentName = name;
    // Clearing an existing description sends an empty string, which is distinct from nullopt for
    // one left alone.
    std::optional<QString> sentDescription;
    if (description != group->description)
        sentDescription = description;
    const std::shared_ptr<GroupDetailViewModel> detail = detail_;
    const std::optional<QString> avatarFileId = uploadedAvatarFileId_;
    auto updating = detail->updateGroupInfo(sentName, sentDescription, avatarFileId);
    const bool saved = co_await std::move(updating);
    if (!*alive)
        co_return;
    // Must come before refresh(), which would otherwise leave Save disabled after a failed
    // attempt.
    saving_ = false;
    refresh();
    const AppLocalizations texts = appTextsOf(this);
    if (saved) {
        showToast(texts.pick("群信息已更新", "Group info updated"));
        close();
        co_return;
    }
    const std::optional<QString> message = errorMessageOf(detail->lastError(), genericError(texts));
    if (message)
        showToast(*message);
}

}  // namespace quillo
