/*
 * Shows a chat's input area: either an unblock button or a column of staged file, edit and reply
 * bars, input row, attachment menu and emoji panel. What is shown comes from one config, which
 * setConfig replaces as a whole; applyConfig then brings the parts in line with it, using the
 * previous config to see what changed. Text is the exception: it lives in the controller, and its
 * changes lead straight to rebuildRow. User actions leave through callbacks read from the config,
 * and the composer changes nothing in the config by itself.
 */
#include "lib/screens/chats/chat/chat_composer.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/media/views/attachment_menu.h"
#include "lib/media/views/attachment_preview_sheet.h"
#include "lib/media/views/emoji_panel.h"
#include "lib/messages/message_bubble_rules.h"
#include "lib/models/user_summary.h"
#include "lib/screens/chats/chat/composer_buttons.h"
#include "lib/screens/chats/chat/composer_text_input.h"
#include "lib/screens/chats/chat/edit_message_bar.h"
#include "lib/screens/chats/chat/mention_text_controller.h"
#include "lib/screens/chats/chat/reply_bar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <type_traits>

namespace quillo {
namespace {

constexpr int kRowPadH = 10;
constexpr int kRowPadV = 8;
constexpr int kRowGap = 6;
constexpr int kGroupAttachmentsGap = 4;
constexpr int kInputPadH = 14;
constexpr int kInputPadV = 8;
constexpr int kGroupInputPadH = 16;
constexpr int kGroupInputPadV = 11;
constexpr int kUnblockHeight = 44;
constexpr int kUnblockIcon = 18;
constexpr int kSpinner = 16;
constexpr int kSendIconSize = 17;
constexpr int kCheckIconSize = 19;
constexpr qint64 kMenuDurationMs = 250;
const QColor kAccent(0x17, 0x7E, 0xFE);

// The full-width pill of a blocked peer: the open lock, or a white spinner
// while the unblock runs, beside the label.
class UnblockButton : public QAbstractButton {
public:
    explicit UnblockButton(QWidget* parent) : QAbstractButton(parent), spinner_(new ActivitySpinner(kSpinner, 2, this))
    {
        setObjectName(QStringLiteral("composerUnblock"));
        setFixedHeight(kUnblockHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setFont(appFont(15, QFont::DemiBold));
        spinner_->setColor(QColor(Qt::white));
        spinner_->hide();
    }

    void setBusy(bool busy)
    {
        // The spinner takes the place of the icon, so paintEvent leaves the lock out while this is
        // set.
        busy_ = busy;
        spinner_->setVisible(busy);
        placeSpinner();
        update();
    }
    ActivitySpinner* spinner() const { return spinner_; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractButton::resizeEvent(event);
        placeSpinner();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Disabled wins over pressed: the button is disabled while the unblock runs.
        QColor fill = kAccent;
        if (!isEnabled())
            fill.setAlphaF(0.6);
        else if (isDown())
            fill = fill.darker(112);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        const QRectF lead = leadBox();
        if (!busy_)
            drawComposerIcon(painter, ComposerIcon::OpenLock, lead, Qt::white);
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(QRectF(lead.right() + 8, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QRectF leadBox() const
    {
        // Icon, an 8 px gap and label are centred as one group. With a width of 328 and a label of
        // 60 the group takes 18 + 8 + 60 = 86, so the icon starts at 121 and the label at 139 + 8
        // = 147.
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
        const double left = (width() - (kUnblockIcon + 8 + textWidth)) / 2.0;
        return QRectF(left, (height() - kUnblockIcon) / 2.0, kUnblockIcon, kUnblockIcon);
    }

    void placeSpinner()
    {
        const QRectF lead = leadBox();
        spinner_->move(static_cast<int>(lead.center().x() - kSpinner / 2.0),
                       static_cast<int>(lead.center().y() - kSpinner / 2.0));
    }

    ActivitySpinner* spinner_;
    bool busy_ = false;
};

// Runs a copy of a report: the screen may replace the composer's inputs,
// this very action among them, while it runs.
template <typename... Args>
void report(const std::function<void(Args...)>& action, const std::type_identity_t<Args>&... args)
{
    // Args are taken from the action alone, as type_identity_t keeps the arguments out of the
    // deduction; they are converted to what the action declares. An empty action is skipped, since
    // calling it would throw.
    const std::function<void(Args...)> copy = action;
    if (copy)
        copy(args...);
}

std::optional<qint64> stagedSizeOf(const ChatComposerConfig& config)
{
    // A size given outright goes before the count of the bytes; with neither the size is unknown,
    // which callers take as 0.
    if (config.stagedSize)
        return config.stagedSize;
    if (config.stagedBytes)
        return config.stagedBytes->size();
    return std::nullopt;
}

bool sameStaged(const ChatComposerConfig& a, const ChatComposerConfig& b)
{
    return a.stagedBytes == b.stagedBytes && a.stagedName == b.stagedName && a.stagedMimeType == b.stagedMimeType &&
           a.stagedSize == b.stagedSize;
}

// Out of the layout and out of sight at once, deleted once the event that
// may have led here (a tap inside it) has returned; until then it stays a
// child, so it goes with the composer at the latest.
void retire(QWidget* widget)
{
    if (!widget)
        return;
    // Leaving the layout now, not at the deletion, keeps the insert positions in applyBars right,
    // as they count just the live widgets.
    if (QWidget* parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}

}  // namespace

ComposerDerived composerDerived(const QString& text, const ChatComposerConfig& config)
{
    // Works on its arguments alone, so it can be asked without a composer. For a direct chat with
    // blank text and a staged file, hasText is false while canSend and sendAllowed are true; with
    // an edit open the same input gives sendAllowed false, since a file can't stand in for the new
    // text.
    ComposerDerived derived;
    derived.hasText = !text.trimmed().isEmpty();
    derived.canSend = derived.hasText || config.stagedBytes.has_value() || config.stagedSize.has_value();
    // A file of exactly the limit is not too large, and an unknown size counts as 0.
    derived.stagedTooLarge = stagedSizeOf(config).value_or(0) > kStagedFileSizeLimit;
    const bool staged = config.stagedBytes.has_value() || config.stagedSize.has_value();
    if (config.group && staged) {
        // The group sends a file only with its name and type.
        const bool named = config.stagedName && !config.stagedName->isEmpty();
        const bool typed = config.stagedMimeType && !config.stagedMimeType->isEmpty();
        // The flag then means that the file can't be sent, whatever its size; the group's rule for
        // sendAllowed below reads it.
        if (!named || !typed)
            derived.stagedTooLarge = true;
    }
    if (!config.group) {
        derived.sendAllowed = config.editing ? derived.hasText && !config.editBusy : derived.canSend;
    } else if (!config.canSendMessages) {
        // The missing right to send goes before everything else in a group, an open edit included.
        derived.sendAllowed = false;
    } else if (config.editing) {
        derived.sendAllowed = derived.hasText && !config.editBusy;
    } else {
        derived.sendAllowed = derived.canSend && !derived.stagedTooLarge;
    }
    return derived;
}

ChatComposer::ChatComposer(ChatComposerConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)),
      menuAnimation_(std::make_unique<AnimationController>(kMenuDurationMs))
{
    setObjectName(QStringLiteral("chatComposer"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 1, 0, 0);  // below the divider
    column_->setSpacing(0);

    // The unblock box and the normal column both exist from the start; applyBlocked shows one of
    // them.
    auto* unblockBox = new QWidget(this);
    unblockBox->setObjectName(QStringLiteral("composerUnblockBox"));
    auto* unblockLayout = new QVBoxLayout(unblockBox);
    unblockLayout->setContentsMargins(16, 10, 16, 10);
    auto* unblock = new UnblockButton(unblockBox);
    unblock_ = unblock;
    unblockLayout->addWidget(unblock_);
    column_->addWidget(unblockBox);
    connect(unblock_, &QAbstractButton::clicked, this, [this] {
        if (!config_.unblockBusy)
            report(config_.onUnblock);
    });

    // Comes before the connections and applyConfig below, which use the input, the row and the
    // menu area made here.
    buildNormal();
    connect(menuAnimation_.get(), &AnimationController::valueChanged, this, [this](double v) {
        // The value is the share of the run that has passed; the curve turns it into a share of
        // the way from menuFrom_ to menuTo_.
        const double eased = cubicBezierEase(0.215, 0.61, 0.355, 1.0, v);
        setMenuHeight(static_cast<int>(std::lround(menuFrom_ + (menuTo_ - menuFrom_) * eased)));
        // True at the end of a closing run. The config is checked as well, so a menu that has been
        // reopened isn't thrown away.
        if (v >= 1.0 && menuTo_ == 0 && !config_.attachmentsOpen) {
            retire(menu_);
            menu_ = nullptr;
        }
    });
    new TextsWatcher(this, [this] { onLanguageChanged(); });
    // The first pass compares with an empty config, so first is passed as true to set up the parts
    // that would otherwise count as unchanged.
    applyConfig(ChatComposerConfig{}, true);
}

ChatComposer::~ChatComposer() = default;

void ChatComposer::buildNormal()
{
    // The buttons of both kinds of chat are made here once, and applyKind shows one set.
    normal_ = new QWidget(this);
    normal_->setObjectName(QStringLiteral("composerNormal"));
    normalColumn_ = new QVBoxLayout(normal_);
    normalColumn_->setContentsMargins(0, 0, 0, 0);
    normalColumn_->setSpacing(0);

    row_ = new QWidget(normal_);
    row_->setObjectName(QStringLiteral("composerRow"));
    auto* row = new QHBoxLayout(row_);
    row->setContentsMargins(kRowPadH, kRowPadV, kRowPadH, kRowPadV);
    row->setSpacing(0);
    // Every item keeps to the bottom edge: a taller input leaves the buttons
    // at its last line.
    editMic_ = new ComposerToolButton(ComposerIcon::Microphone, nullptr, row_);
    editMic_->setObjectName(QStringLiteral("composerEditMicrophone"));
    row->addWidget(editMic_, 0, Qt::AlignBottom);
    editMicGap_ = new QWidget(row_);
    editMicGap_->setFixedSize(kRowGap, 1);
    row->addWidget(editMicGap_, 0, Qt::AlignBottom);
    input_ = new ComposerTextInput(row_);
    row->addWidget(input_, 1, Qt::AlignBottom);
    // The gaps change with the kind of composer, so they are widgets.
    auto addGap = [&] {
        auto* gap = new QWidget(row_);
        gap->setFixedSize(kRowGap, 1);
        row->addWidget(gap, 0, Qt::AlignBottom);
        return gap;
    };
    addGap();
    emoji_ = new ComposerToolButton(ComposerIcon::SmilingFace, nullptr, row_);
    emoji_->setObjectName(QStringLiteral("composerEmoji"));
    row->addWidget(emoji_, 0, Qt::AlignBottom);
    groupEmoji_ = new ComposerIconButton(ComposerIcon::SmilingFace, nullptr, true, row_);
    groupEmoji_->setObjectName(QStringLiteral("composerGroupEmoji"));
    row->addWidget(groupEmoji_, 0, Qt::AlignBottom);
    attachmentsGap_ = addGap();
    attachments_ = new ComposerToolButton(ComposerIcon::AddCircle, nullptr, row_);
    attachments_->setObjectName(QStringLiteral("composerAttachments"));
    row->addWidget(attachments_, 0, Qt::AlignBottom);
    groupAttachments_ = new ComposerIconButton(ComposerIcon::AddCircle, nullptr, true, row_);
    groupAttachments_->setObjectName(QStringLiteral("composerGroupAttachments"));
    row->addWidget(groupAttachments_, 0, Qt::AlignBottom);
    addGap();
    send_ = new ComposerSendButton(ComposerIcon::Send, kSendIconSize, nullptr, false, row_);
    row->addWidget(send_, 0, Qt::AlignBottom);
    // Set once: the reports reach whatever the inputs hold at the time.
    HoldToRecordButtonActions hold;
    hold.onHoldStart = [this](QPointF at) { report(config_.hold.onHoldStart, at); };
    hold.onHoldMove = [this](QPointF at) { report(config_.hold.onHoldMove, at); };
    hold.onHoldEnd = [this](QPointF at) { report(config_.hold.onHoldEnd, at); };
    hold.onHoldCancel = [this] { report(config_.hold.onHoldCancel); };
    hold_ = new HoldToRecordButton(hold, row_);
    row->addWidget(hold_, 0, Qt::AlignBottom);
    mentionSlot_ = new QWidget(normal_);
    mentionSlot_->setObjectName(QStringLiteral("composerMentionSlot"));
    mentionSlot_->hide();
    normalColumn_->addWidget(mentionSlot_);
    // Bars are inserted in front of these: from the top the order is staged file, edit bar, reply
    // bar, mention slot, row, menu area, emoji panel.
    normalColumn_->addWidget(row_);

    menuArea_ = new QWidget(normal_);
    menuArea_->setObjectName(QStringLiteral("composerMenuArea"));
    menuArea_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Zero height is the closed state; the menu inside comes into view as the height grows.
    menuArea_->setFixedHeight(0);
    normalColumn_->addWidget(menuArea_);
    column_->addWidget(normal_);

    // The handlers read config_ when they run, so they stay right after setConfig and are set just
    // once.
    input_->editor()->setActions({
        [this](const QString& text) { report(config_.onTextChanged, text); },
        [this] { report(config_.onInputTap); },
        [this] { submitFromKeyboard(); },
    });
}

void ChatComposer::setConfig(ChatComposerConfig config)
{
    // The new config is in place before anything is applied; the old one is kept for the
    // comparison.
    const ChatComposerConfig previous = std::exchange(config_, std::move(config));
    applyConfig(previous, false);
}

void ChatComposer::applyConfig(const ChatComposerConfig& previous, bool first)
{
    if (first || previous.textController != config_.textController) {
        // Without this a replaced controller would go on calling rebuildRow.
        disconnect(controllerConnection_);
        if (config_.textController)
            controllerConnection_ =
                connect(config_.textController, &ComposerTextController::valueChanged, this, &ChatComposer::rebuildRow);
        input_->editor()->setController(config_.textController);
    }
    if (first || previous.group != config_.group)
        applyKind();
    applyBlocked();
    // Has to run before applyTexts, which calls applyBars, because the bars are placed by whether
    // staged_ exists. applyTexts also rebuilds the row, so the row is brought up to date last.
    applyStaged(previous, first);
    // A menu left open under a block was not on show, so it counts as closed.
    applyMenu(!first && previous.attachmentsOpen && !previous.isBlocked, first);
    applyEmoji();
    applyTexts();
}

void ChatComposer::applyKind()
{
    // The group's row: 36 x 40 icon buttons 4 px apart and a roomier field.
    const bool group = config_.group;
    emoji_->setVisible(!group);
    attachments_->setVisible(!group);
    groupEmoji_->setVisible(group);
    groupAttachments_->setVisible(group);
    attachmentsGap_->setFixedWidth(group ? kGroupAttachmentsGap : kRowGap);
    if (group)
        input_->setPadding(kGroupInputPadH, kGroupInputPadV);
    else
        input_->setPadding(kInputPadH, kInputPadV);
}

void ChatComposer::applyBlocked()
{
    unblock_->parentWidget()->setVisible(config_.isBlocked);
    normal_->setVisible(!config_.isBlocked);
    static_cast<UnblockButton*>(unblock_)->setBusy(config_.unblockBusy);
    unblock_->setEnabled(!config_.unblockBusy);
}

void ChatComposer::applyStaged(const ChatComposerConfig& previous, bool first)
{
    // The card needs the bytes. A file staged by size alone gets none, though composerDerived
    // still counts it as something to send.
    const bool show = !config_.isBlocked && config_.stagedBytes.has_value();
    if (!show) {
        retire(staged_);
        staged_ = nullptr;
        return;
    }
    // The same file keeps its card when a new config changes other inputs. Passing first as true
    // forces a new card.
    if (staged_ && !first && sameStaged(previous, config_))
        return;
    retire(staged_);
    const AppLocalizations texts = appTextsOf(this);
    QString name = config_.stagedName.value_or(QString());
    if (name.isEmpty())
        name = texts.pick("文件", "File");
    QString mime = config_.stagedMimeType.value_or(QString());
    if (mime.isEmpty())
        mime = QStringLiteral("application/octet-stream");
    // Just stagedTooLarge is read, and it doesn't depend on the text, so an empty one will do.
    const ComposerDerived derived = composerDerived(QString(), config_);
    staged_ = new AttachmentPreviewSheet(
        name, mime, stagedSizeOf(config_).value_or(0), [this] { report(config_.onRemoveStaged); }, config_.stagedBytes,
        derived.stagedTooLarge, normal_);
    normalColumn_->insertWidget(0, staged_);
}

void ChatComposer::applyBars()
{
    const AppLocalizations texts = appTextsOf(this);
    // Counts the widgets above the next bar. With a staged file and an edit open, the edit bar
    // goes in at 1 and the reply bar at 2; with neither, the reply bar goes in at 0. Bars that
    // exist already are updated in place.
    int index = staged_ ? 1 : 0;
    if (!config_.isBlocked && config_.editing) {
        const QString preview = config_.editing.value()->content;
        if (editBar_) {
            editBar_->setPreview(preview);
        } else {
            editBar_ = new EditMessageBar(
                preview, [this] { report(config_.onCancelEdit); }, normal_);
            normalColumn_->insertWidget(index, editBar_);
        }
        ++index;
    } else {
        retire(editBar_);
        editBar_ = nullptr;
    }
    if (!config_.isBlocked && config_.replyTo) {
        const ChatMessage& target = *config_.replyTo;
        ReplyBarConfig bar;
        // The group hands in the label. A direct chat works it out, and for the other side's
        // message reads the peer from the conversation, which must then be set.
        if (config_.group)
            bar.senderLabel = config_.replySenderLabel.value_or(QString());
        else
            bar.senderLabel = isOwnMessage(target, config_.myUserId) ? texts.pick("你", "You")
                                                                     : userDisplayName(config_.conversation->peer);
        bar.content = target->content;
        bar.message = target;
        bar.onCancelReply = [this] { report(config_.onCancelReply); };
        if (replyBar_) {
            replyBar_->setConfig(std::move(bar));
        } else {
            replyBar_ = new ReplyBar(std::move(bar), normal_);
            normalColumn_->insertWidget(index, replyBar_);
        }
    } else {
        retire(replyBar_);
        replyBar_ = nullptr;
    }
}

void ChatComposer::applyMenu(bool wasOpen, bool first)
{
    const bool open = !config_.isBlocked && config_.attachmentsOpen;
    if (open) {
        // The hidden entries are handed over when the menu is made, so a change of them leads to a
        // new menu.
        if (menu_ && menuHidden_ != config_.hiddenAttachmentEntries) {
            retire(menu_);
            menu_ = nullptr;
        }
        if (!menu_) {
            menu_ = new AttachmentMenu([this](AttachmentMenuItem item) { report(config_.onAttachmentEntry, item); },
                                       config_.hiddenAttachmentEntries, menuArea_);
            menu_->setObjectName(QStringLiteral("composerAttachmentMenu"));
            menuHidden_ = config_.hiddenAttachmentEntries;
            // A child added to a parent already on screen stays hidden until it is shown.
            menu_->show();
            placeMenu();
        }
        menu_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    } else if (menu_) {
        // The closing menu stays in view while its area shrinks, but takes
        // no more taps.
        menu_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    const int target = open ? menu_->sizeHint().height() : 0;
    // The first pass and a block jump to the end state without a run, so a closed menu is dropped
    // here and not by the animation's handler.
    if (first || config_.isBlocked) {
        menuAnimation_->stop();
        setMenuHeight(target);
        if (!open) {
            retire(menu_);
            menu_ = nullptr;
        }
        return;
    }
    // Nothing was toggled and nothing is running: the area just follows a menu whose height may
    // have changed.
    if (open == wasOpen && !menuAnimation_->isAnimating()) {
        setMenuHeight(target);
        return;
    }
    // A run already heading there goes on; restarting it at each config change would draw it out.
    if (target == menuTo_ && menuAnimation_->isAnimating())
        return;
    // Starting from the present height avoids a jump when the direction turns midway: a 200 px
    // menu reopened when it has closed to 120 runs from 120 to 200.
    menuFrom_ = menuArea_->height();
    menuTo_ = target;
    menuAnimation_->reset();
    menuAnimation_->start(AnimationController::Mode::Once);
}

void ChatComposer::setMenuHeight(int height)
{
    menuArea_->setFixedHeight(std::max(0, height));
}

void ChatComposer::placeMenu()
{
    // Anchored at the top of its area; the area clips what it does not show.
    if (menu_)
        menu_->setGeometry(0, 0, width(), menu_->sizeHint().height());
}

void ChatComposer::applyEmoji()
{
    const bool open = !config_.isBlocked && config_.emojiOpen;
    if (open && !emojiPanel_) {
        // The panel is made on opening and retired on closing. It is appended, so it lies below
        // the menu area.
        emojiPanel_ =
            new EmojiPanel([this](const QString& emoji) { report(config_.onEmojiPicked, emoji); }, {}, normal_);
        emojiPanel_->setObjectName(QStringLiteral("composerEmojiPanel"));
        normalColumn_->addWidget(emojiPanel_);
    } else if (!open && emojiPanel_) {
        retire(emojiPanel_);
        emojiPanel_ = nullptr;
    }
}

ComposerDerived ChatComposer::derived() const
{
    const QString text = config_.textController ? config_.textController->text() : QString();
    return composerDerived(text, config_);
}

void ChatComposer::rebuildRow()
{
    // Runs at each change of the text as well as after a new config, because an empty field offers
    // recording and the first character turns that into sending.
    const ComposerDerived d = derived();
    const bool editing = config_.editing.has_value();
    // The group's edit row has no microphone.
    editMic_->setVisible(editing && !config_.group);
    editMicGap_->setVisible(editing && !config_.group);
    const ComposerIcon emojiIcon = config_.emojiOpen ? ComposerIcon::Keyboard : ComposerIcon::SmilingFace;
    const ComposerIcon attachmentsIcon = config_.attachmentsOpen ? ComposerIcon::CancelCircle : ComposerIcon::AddCircle;
    emoji_->setIcon(emojiIcon);
    emoji_->setAction(config_.onToggleEmoji);
    attachments_->setIcon(attachmentsIcon);
    attachments_->setAction(config_.onToggleAttachments);
    groupEmoji_->setIcon(emojiIcon);
    groupEmoji_->setAction(config_.onToggleEmoji, config_.canSendMessages);
    groupAttachments_->setIcon(attachmentsIcon);
    groupAttachments_->setAction(config_.onToggleAttachments, true);
    // An edit goes first, then anything that can be sent, then recording. In a direct chat blank
    // text with nothing staged gives the hold button, while "a" or a staged file gives the send
    // button. A null action goes to a button that may not send at the moment.
    if (editing) {
        action_ = Action::Check;
        send_->setIcon(ComposerIcon::Check, kCheckIconSize);
        send_->setBusy(config_.editBusy);
        send_->setAction(d.sendAllowed ? config_.onSubmitEdit : nullptr);
    } else if (d.canSend || (config_.group && !config_.canSendMessages)) {
        // Without the right to send, a disabled send button stands where
        // the microphone would.
        action_ = Action::Send;
        send_->setIcon(ComposerIcon::Send, kSendIconSize);
        send_->setBusy(false);
        send_->setAction(d.sendAllowed ? config_.onSend : nullptr);
    } else {
        action_ = Action::HoldToRecord;
    }
    if (config_.isBlocked)
        action_ = Action::None;
    send_->setVisible(action_ == Action::Check || action_ == Action::Send);
    hold_->setVisible(action_ == Action::HoldToRecord);
    const AppLocalizations texts = appTextsOf(this);
    const bool readOnly = config_.group && !config_.canSendMessages;
    input_->editor()->setReadOnly(readOnly);
    if (readOnly)
        input_->setHint(texts.pick("仅管理员可发送消息", "Only admins can send messages"));
    else
        input_->setHint(config_.stagedBytes ? texts.pick("添加说明…", "Add a caption…")
                                            : texts.pick("输入消息…", "Message…"));
}

void ChatComposer::submitFromKeyboard()
{
    if (config_.isBlocked)
        return;
    if (!config_.editing) {
        report(config_.onSend);
        return;
    }
    // A blank edit, or one already being saved, ignores the key.
    if (derived().hasText && !config_.editBusy)
        report(config_.onSubmitEdit);
}

void ChatComposer::applyTexts()
{
    const AppLocalizations texts = appTextsOf(this);
    unblock_->setText(texts.pick("解除屏蔽", "Unblock"));
    unblock_->setAccessibleName(unblock_->text());
    emoji_->setAccessibleName(texts.pick("表情", "Emoji"));
    attachments_->setAccessibleName(texts.pick("附件", "Attachments"));
    groupEmoji_->setAccessibleName(emoji_->accessibleName());
    groupAttachments_->setAccessibleName(attachments_->accessibleName());
    send_->setAccessibleName(config_.editing ? texts.pick("保存", "Save") : texts.pick("发送", "Send"));
    // Both calls set translated words, the reply label and the input's hint, so a language change
    // has to reach them too.
    applyBars();
    rebuildRow();
}

// A new card is made for the new language, with first passed as true to get past the check for the
// same file. This comes before applyTexts, so the bars are placed against the new card.
void ChatComposer::onLanguageChanged()
{
    // The card's stand-in name is in the language it was made in.
    if (staged_ && (!config_.stagedName || config_.stagedName->isEmpty()))
        applyStaged(config_, true);
    applyTexts();
}

void ChatComposer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The menu isn't in a layout, so its width is set by hand.
    placeMenu();
}

void ChatComposer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.fillRect(rect(), colors.surface);
    // Drawn in the 1 px that the column's top margin keeps free.
    painter.fillRect(QRect(0, 0, width(), 1), colors.line);
}

}  // namespace quillo
