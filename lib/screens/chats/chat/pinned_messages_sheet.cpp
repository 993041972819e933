/*
 * Shows the pinned messages of one group in a modal sheet and hands back the id of the tapped one.
 * showPinnedMessagesSheet() opens the sheet, starts load() beside it and waits; a row's tap
 * travels through chosen to closeBottomSheet(), which ends that wait with the id. The lists
 * pinned_ and loading_ are the state behind the view: load() and unpin() change them and then call
 * rebuild(), which throws the rows away and makes new ones. Changes of the texts or of the group
 * detail end in rebuild() too. Both coroutines hold a copy of alive_ and test it after waiting,
 * before they touch the sheet again.
 */
#include "lib/screens/chats/chat/pinned_messages_sheet.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/app/widgets/mute_duration_sheet.h"
#include "lib/base/date_skeleton.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/chat/group_member_for_message.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/transport/repositories/chat_repository.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("PinnedMessagesSheet");
constexpr int kSide = 16;
constexpr int kAvatar = 48;
constexpr int kRowPadV = 10;
constexpr int kUnpinBox = 40;
constexpr int kTitleHeight = 48;
// The least height of the empty text; the scroll area itself has no minimum.
constexpr int kMinListHeight = 160;

// A 1-pixel line across the list.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Starts at 16 + 48 + 12 = 76, the left edge of the text column, so the line leaves the
        // avatar's column free. The rectangle runs past the right edge, where painting is clipped.
        painter.fillRect(QRect(kSide + kAvatar + 12, 0, width(), 1), themeColorsOf(this).line);
    }
};

// The row's Unpin: the push-pin in the secondary text colour.
class UnpinButton : public QAbstractButton {
public:
    explicit UnpinButton(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("pinnedSheetUnpin"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kUnpinBox, kUnpinBox);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 20-pixel symbol centred in the 40-pixel button: 10 + 20 + 10. Change it together with
        // kUnpinBox.
        const QRectF box(QPointF(10, 10), QSizeF(20, 20));
        drawSheetSymbol(painter, box, SheetSymbol::Pin, themeColorsOf(this).secondaryText);
    }
};

// One pinned message: the avatar, the name and the time on one line, the
// content below; a tap anywhere but Unpin chooses it.
class PinnedRow : public QWidget {
public:
    PinnedRow(const QString& name, bool deleted, const QString& time, const QString& content, QWidget* parent)
        : QWidget(parent), fullName_(name)
    {
        setObjectName(QStringLiteral("pinnedSheetRow"));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(kSide, kRowPadV, 4, kRowPadV);
        line->setSpacing(12);
        UserAvatarConfig avatar;
        // Only the avatar gets the question mark; the name label stays empty.
        avatar.name = name.isEmpty() ? QStringLiteral("?") : name;
        avatar.size = kAvatar;
        avatar.deleted = deleted;
        auto* picture = new UserAvatar(avatar, this);
        picture->setObjectName(QStringLiteral("pinnedSheetAvatar"));
        line->addWidget(picture, 0, Qt::AlignTop);

        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto* head = new QHBoxLayout();
        head->setSpacing(8);
        name_ = new QLabel(name, this);
        name_->setObjectName(QStringLiteral("pinnedSheetName"));
        name_->setFont(appFont(15, QFont::DemiBold));
        name_->setTextFormat(Qt::PlainText);
        name_->setMinimumWidth(0);
        // Maximum keeps the label from growing past its text, so the spare width goes to the
        // stretch at the end of the line and not between name and time.
        name_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        time_ = new QLabel(time, this);
        time_->setObjectName(QStringLiteral("pinnedSheetTime"));
        time_->setFont(appFont(12));
        // The time follows the name; a long name gives way to it.
        head->addWidget(name_, 0);
        head->addWidget(time_, 0);
        head->addStretch(1);
        texts->addLayout(head);
        content_ = new QLabel(content, this);
        content_->setObjectName(QStringLiteral("pinnedSheetContent"));
        content_->setFont(appFont(14));
        content_->setTextFormat(Qt::PlainText);
        content_->setWordWrap(true);
        texts->addWidget(content_);
        line->addLayout(texts, 1);
        // The outer layout is kept so that addUnpin() can append the button to the right of the
        // texts.
        unpinSlot_ = line;
        applyColors();
        setAccessibleName(name);
        setAccessibleDescription(content);
    }

    // Call it before the row gets its size, as rebuild() does: resizeEvent() reads hasUnpin_ to
    // work out the room left for the name.
    void addUnpin(QAbstractButton* button)
    {
        unpinSlot_->addWidget(button, 0, Qt::AlignVCenter);
        hasUnpin_ = true;
    }
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

    // The labels carry palettes of their own, so a theme change does not recolour them by itself;
    // changeEvent() runs this again for that.
    void applyColors()
    {
        const AppThemeColors& colors = themeColorsOf(this);
        QPalette strong = name_->palette();
        strong.setColor(QPalette::WindowText, colors.appBarText);
        name_->setPalette(strong);
        content_->setPalette(strong);
        QPalette weak = time_->palette();
        weak.setColor(QPalette::WindowText, colors.secondaryText);
        time_->setPalette(weak);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Remembers whether the press was a left one. A left press on Unpin is taken by the button
        // and does not arrive here.
        pressed_ = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A press that is dragged off the row and released outside it is no tap.
        const bool tapped = pressed_ && rect().contains(event->position().toPoint());
        // The state is reset and the event accepted before the action runs, because nothing may
        // touch the row afterwards.
        pressed_ = false;
        event->accept();
        if (tapped && onTap_) {
            // The tap may close the sheet, which deletes this row.
            const std::function<void()> onTap = onTap_;
            onTap();
        }
    }
    void changeEvent(QEvent* event) override
    {
        // Only the labels' palettes are set in response; setting the row's own here would raise
        // the same event again.
        if (event->type() == QEvent::PaletteChange)
            applyColors();
        QWidget::changeEvent(event);
    }
    // One line: a name too long for the room before the time ends in an ellipsis.
    void resizeEvent(QResizeEvent* event) override
    {
        const int unpin = hasUnpin_ ? kUnpinBox + 12 : 0;
        // What the avatar, margins, gaps, Unpin and time leave for the name. At a width of 400
        // with Unpin and a time 80 wide: 400 - 16 - 48 - 12 - 4 - 52 - 80 - 8 = 180; without Unpin
        // it is 232.
        const int room = width() - kSide - kAvatar - 12 - 4 - unpin - time_->sizeHint().width() - 8;
        // Cuts from fullName_, not from the label's present text, so a row that grows wider gets
        // its letters back.
        name_->setText(QFontMetrics(name_->font()).elidedText(fullName_, Qt::ElideRight, std::max(0, room)));
        QWidget::resizeEvent(event);
    }

private:
    QString fullName_;
    bool hasUnpin_ = false;
    QLabel* name_ = nullptr;
    QLabel* time_ = nullptr;
    QLabel* content_ = nullptr;
    QHBoxLayout* unpinSlot_ = nullptr;
    std::function<void()> onTap_;
    bool pressed_ = false;
};

}  // namespace

QString pinnedSenderName(const GroupConversation& group, const ChatMessage& message)
{
    if (const std::optional<GroupMember> member = groupMemberForMessage(group, message))
        return userDisplayName(member->user);
    if (message->senderDeleted)
        return deletedAccountLabel();
    // May be empty; the row then shows a question mark as its avatar.
    return message->senderName.value_or(QString());
}

QString pinnedRowTime(const QDateTime& time, const QString& localeTag)
{
    const QString pattern = formatHourMinute(dateSkeletonPattern(QStringLiteral("MMMd"), localeTag), localeTag);
    // The change to local time comes before formatting, so it can move the day as well as the
    // hour: 23:30 UTC on one day reads 01:30 on the next at UTC+2.
    return formatDatePattern(time.toLocalTime(), pattern, localeTag);
}

// Builds the title and, below it, the spinner, the empty text and the list, which take turns in
// the same column. The texts are applied last because applyTexts() ends in rebuild(), which uses
// all of these widgets.
PinnedMessagesSheet::PinnedMessagesSheet(QString conversationId, std::shared_ptr<GroupDetailViewModel> detail,
                                         std::shared_ptr<ChatRepository> repository, QWidget* parent)
    : QWidget(parent), conversationId_(std::move(conversationId)), detail_(std::move(detail)),
      repository_(std::move(repository))
{
    setObjectName(QStringLiteral("pinnedMessagesSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("pinnedSheetTitle"));
    title_->setFont(appFont(17, QFont::Bold));
    title_->setAlignment(Qt::AlignCenter);
    title_->setFixedHeight(kTitleHeight);
    column->addWidget(title_);

    spinner_ = new ActivitySpinner(28, 3, this);
    spinner_->setObjectName(QStringLiteral("pinnedSheetSpinner"));
    column->addWidget(spinner_, 1, Qt::AlignCenter);

    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("pinnedSheetEmpty"));
    empty_->setFont(appFont(14));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setMinimumHeight(kMinListHeight);
    column->addWidget(empty_, 1);

    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("pinnedSheetList"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    // setWidget() turns on background filling for the list holder; the second selector, which goes
    // through the viewport to the holder, makes it transparent again.
    area->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Made without a parent: the scroll area takes ownership in setWidget(). Its layout is
    // installed before that call, as QScrollArea requires.
    listHolder_ = new QWidget();
    listLayout_ = new QVBoxLayout(listHolder_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    area->setWidget(listHolder_);
    column->addWidget(area, 1);
    area->hide();

    // Every change of the detail may lock or unlock the group.
    if (detail_)
        detailConnection_ = connect(detail_.get(), &ViewModelBase::changed, this, [this] { rebuild(); });
    new TextsWatcher(this, [this] { applyTexts(); });
    // The first run also sets the opening state: loading_ starts true, so only the spinner shows
    // under the title.
    applyTexts();
}

// Clearing the shared flag tells a load() or unpin() still waiting that the sheet is gone; each
// holds its own copy of the pointer, so the flag outlives the sheet.
PinnedMessagesSheet::~PinnedMessagesSheet()
{
    *alive_ = false;
    // The detail is shared and may outlive the sheet. QObject would drop the connection only after
    // the members are destroyed, so it is cut here first. Without a detail the connection is empty
    // and this does nothing.
    disconnect(detailConnection_);
}

bool PinnedMessagesSheet::isLocked() const
{
    // Reads the group afresh on each call. Without a detail the group counts as unlocked.
    return detail_ && detail_->group()->lockedAt.has_value();
}

QAbstractButton* PinnedMessagesSheet::unpinButtonOf(int row) const
{
    // A row out of range also gives null, so null alone does not mean that the group is locked.
    if (row < 0 || row >= unpinButtons_.size())
        return nullptr;
    return unpinButtons_.at(row);
}

QSize PinnedMessagesSheet::sizeHint() const
{
    return QSize(400, 420);
}

void PinnedMessagesSheet::applyTexts()
{
    title_->setText(appTextsOf(this).pick("置顶消息", "Pinned messages"));
    empty_->setText(appTextsOf(this).pick("暂无置顶消息", "No pinned messages"));
    // The rows hold times and tooltips made for the old language, so they have to be made anew.
    rebuild();
}

void PinnedMessagesSheet::changeEvent(QEvent* event)
{
    // The rows recolour themselves in their own changeEvent(), so no rebuild is needed here.
    if (event->type() == QEvent::PaletteChange) {
        const AppThemeColors& colors = themeColorsOf(this);
        QPalette strong = title_->palette();
        strong.setColor(QPalette::WindowText, colors.appBarText);
        title_->setPalette(strong);
        QPalette weak = empty_->palette();
        weak.setColor(QPalette::WindowText, colors.secondaryText);
        empty_->setPalette(weak);
    }
    QWidget::changeEvent(event);
}

void PinnedMessagesSheet::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    // A row's own tap or Unpin runs this: the old rows go on the next turn.
    for (QWidget* row : rows_) {
        row->hide();
        row->deleteLater();
    }
    // Empties the layout of rows, dividers and the closing stretch. Dividers are not in rows_, so
    // they are scheduled for deletion here. This must come before rows_ is cleared, as the test
    // reads it. takeAt() hands over the item, hence the delete.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && !rows_.contains(widget)) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    rows_.clear();
    unpinButtons_.clear();

    // The list is reached by its object name, which must stay the same as in the constructor.
    auto* area = findChild<QScrollArea*>(QStringLiteral("pinnedSheetList"));
    // Exactly one of the three shows: the spinner while loading, then the empty text or the list.
    spinner_->setVisible(loading_);
    empty_->setVisible(!loading_ && pinned_.isEmpty());
    area->setVisible(!loading_ && !pinned_.isEmpty());
    if (loading_ || pinned_.isEmpty())
        return;

    const GroupConversation group = detail_ ? detail_->group() : GroupConversation();
    const bool locked = isLocked();
    const QString localeTag = texts.formattingLocale().bcp47Name();
    for (qsizetype i = 0; i < pinned_.size(); ++i) {
        const ChatMessage& message = pinned_.at(i);
        // Dividers go between rows only: three messages give row, divider, row, divider, row.
        if (i > 0)
            listLayout_->addWidget(new Divider(listHolder_));
        const QString name = pinnedSenderName(group, message);
        auto* row = new PinnedRow(name, message->senderDeleted, pinnedRowTime(message->createdAt, localeTag),
                                  message->content, listHolder_);
        // A copy, since message refers into pinned_, which may have been replaced by the time of
        // the tap.
        const QString id = message->id;
        row->setOnTap([this, id] { Q_EMIT chosen(id); });
        if (!locked) {
            auto* button = new UnpinButton(row);
            const QString tip = texts.pick("取消置顶", "Unpin");
            button->setToolTip(tip);
            button->setAccessibleName(tip);
            const ChatMessage target = message;
            // unpin() calls rebuild() while this click is still being delivered, which is why the
            // old button is hidden and deleted later, not at once.
            connect(button, &QAbstractButton::clicked, this,
                    [this, target] { startDetached(unpin(target), kTag, QStringLiteral("unpin")); });
            row->addUnpin(button);
            unpinButtons_.append(button);
        } else {
            // The null entry keeps unpinButtons_ in step with rows_, so one index serves both.
            unpinButtons_.append(nullptr);
        }
        listLayout_->addWidget(row);
        rows_.append(row);
    }
    // Takes up the spare height, so that a short list stays at the top.
    listLayout_->addStretch();
}

QCoro::Task<void> PinnedMessagesSheet::load()
{
    // From here to the check after the wait only these locals are used: the sheet may be destroyed
    // meanwhile, while the coroutine's own copies live on.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ChatRepository> repository = repository_;
    const QString conversationId = conversationId_;
    QList<ChatMessage> answer;
    bool loaded = false;
    try {
        if (repository) {
            QCoro::Task<QList<ChatMessage>> listing = repository->listPinned(conversationId);
            answer = co_await std::move(listing);
            // Tells an empty answer, which replaces the list, from a failure or an absent
            // repository, which does not.
            loaded = true;
        }
    } catch (...) {
        debugLog(QStringLiteral("[PinnedMessagesSheet] load failed: ") + describeError(std::current_exception()));
    }
    if (!*alive)
        co_return;
    // A failure keeps the list as it was: empty, so the sheet says so.
    if (loaded)
        pinned_ = answer;
    // Cleared on success and failure alike, so the spinner cannot stay. Nothing sets it back to
    // true: a further load() refreshes the list without a spinner.
    loading_ = false;
    rebuild();
}

QCoro::Task<void> PinnedMessagesSheet::unpin(ChatMessage message)
{
    if (isLocked() || !repository_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<ChatRepository> repository = repository_;
    // The whole list from before the removal, so that a failure puts the message back in its old
    // place: with A, B, C, unpinning B shows A, C, and a refusal brings back A, B, C.
    const QList<ChatMessage> kept = pinned_;
    const QString messageId = message->id;
    pinned_.removeIf([&messageId](const ChatMessage& m) { return m->id == messageId; });
    // Runs before the request is sent, so the row disappears without waiting for the server.
    rebuild();
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<ChatMessage>> unpinning = repository->setMessagePinned(messageId, false);
        co_await std::move(unpinning);
    } catch (...) {
        // Held until after the alive check: a refusal that arrives once the sheet is gone changes
        // nothing and shows no toast.
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    const AppLocalizations texts = appTextsOf(this);
    if (!failure) {
        showToast(texts.pick("已取消置顶", "Message unpinned"));
        co_return;
    }
    pinned_ = kept;
    rebuild();
    ErrorMessageOptions options;
    options.genericFallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
    const QString fallback = texts.pick("无法取消置顶该消息", "Unable to unpin this message");
    // When the error yields no text, the row still comes back but no toast appears.
    if (const std::optional<QString> text = errorMessageOfException(failure, fallback, options))
        showToast(*text);
}

QCoro::Task<std::optional<QString>> showPinnedMessagesSheet(QWidget* context, QString conversationId,
                                                            std::shared_ptr<GroupDetailViewModel> detail,
                                                            std::shared_ptr<ChatRepository> repository)
{
    // A repository passed in wins over the registered one. With neither, load() ends in the empty
    // text and unpin() returns at once.
    if (!repository && ServiceLocator::instance().isRegistered<ChatRepository>())
        repository = ServiceLocator::instance().get<ChatRepository>();
    auto* sheet = new PinnedMessagesSheet(std::move(conversationId), std::move(detail), std::move(repository));
    // Becomes null if the sheet is destroyed while it is being opened; nothing is loaded then.
    QPointer<PinnedMessagesSheet> guard = sheet;
    QObject::connect(sheet, &PinnedMessagesSheet::chosen, sheet,
                     [sheet](const QString& id) { closeBottomSheet(sheet, QVariant(id)); });
    BottomSheetOptions options;
    options.useRootNavigator = true;
    options.heightFraction = 0.6;
    options.margins = QMargins(0, 4, 0, 12);
    // The result is awaited only after load() has been started. Awaiting it here would put off
    // loading until the sheet had closed.
    QCoro::Task<QVariant> shown = showBottomSheet(context, sheet, options);
    if (guard)
        startDetached(guard->load(), kTag, QStringLiteral("load"));
    const QVariant result = co_await std::move(shown);
    // A sheet closed without a choice leaves no valid id, which callers get as none.
    if (!result.isValid() || result.toString().isEmpty())
        co_return std::nullopt;
    co_return result.toString();
}

}  // namespace quillo
