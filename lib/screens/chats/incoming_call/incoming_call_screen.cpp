/*
 * Shows an incoming call as a page with accept and decline buttons, in one of four layouts picked
 * from the call's type and its isSfu flag. A tap starts a detached coroutine that goes through the
 * view model, which runs an injected action if it has one and otherwise turns to the registered
 * IncomingCallHandler. The view model's busy flag shuts out a second tap, and its change signal
 * disables or enables the buttons. The coroutines can outlive the page, so they hold their own
 * references to the view model and to an alive flag, which they check before using the page's
 * members again. The page also closes itself when the handler no longer presents its call, tested
 * just after opening and on resume.
 */
#include "lib/screens/chats/incoming_call/incoming_call_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/calls/call_record_rules.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/views/call_visuals.h"
#include "lib/transport/repositories/group_repository.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSet>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace quillo {

namespace {

// Returns null when no handler is registered, so the caller decides what that means: accepting and
// declining turn it into an exception, while the lifecycle and staleness checks simply do nothing.
std::shared_ptr<IncomingCallHandler> incomingHandler()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<IncomingCallHandler>())
        return nullptr;
    return locator.get<IncomingCallHandler>();
}

// How far each avatar of a group's stack lies to the right of the one
// before.
constexpr int kStackStep = 50;

// A round avatar inside a light ring, optionally over a soft shadow.
class RingedAvatar : public QWidget {
public:
    // The widget is larger than the picture by the ring and, if wanted, the shadow margin on both
    // sides. The direct video avatar measures 114 + 2 * (3 + 8) = 136 px, a group avatar without
    // shadow 64 + 2 * 3 = 70 px.
    RingedAvatar(const UserSummary& user, int avatarSize, int ring, bool shadow, QWidget* parent)
        : QWidget(parent), ring_(ring), shadow_(shadow)
    {
        const int margin = shadow ? kShadow : 0;
        setFixedSize(avatarSize + 2 * (ring + margin), avatarSize + 2 * (ring + margin));
        UserAvatarConfig config;
        config.name = userDisplayName(user);
        // A deleted user's picture is left out even when the record still carries an address for
        // it.
        if (!user->deleted && !user->avatarUrl.isEmpty())
            config.avatarUrl = user->avatarUrl;
        config.deleted = user->deleted;
        config.size = avatarSize;
        auto* avatar = new UserAvatar(config, this);
        avatar->move(ring + margin, ring + margin);
        // Pure decoration: mouse events pass through to whatever lies beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The disc of the ring: the widget's area less the margin kept for the shadow. The avatar
        // is a child widget and so is painted after this, covering the middle and leaving just the
        // rim visible.
        const QRectF circle = QRectF(rect()).adjusted(shadow_ ? kShadow : 0, shadow_ ? kShadow : 0,
                                                      shadow_ ? -kShadow : 0, shadow_ ? -kShadow : 0);
        if (shadow_) {
            // Four nearly transparent ellipses, 8, 6, 4 and 2 px larger than the disc and shifted
            // 3 px down. They overlap most close to the disc, so the shadow is darkest there and
            // fades outwards.
            for (int step = kShadow; step > 0; step -= 2) {
                painter.setBrush(QColor(0, 0, 0, 10));
                painter.drawEllipse(circle.adjusted(-step, -step + 3, step, step + 3));
            }
        }
        if (ring_ > 0) {
            painter.setBrush(QColor(255, 255, 255, 0xE6));
            painter.drawEllipse(circle);
        }
    }

private:
    static constexpr int kShadow = 8;
    int ring_;
    bool shadow_;
};

// A title of two lines at most, the second cut with an ellipsis when the
// text is longer; the full text stays readable.
class TwoLineTitle : public QLabel {
public:
    TwoLineTitle(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text))
    {
        setWordWrap(true);
        QLabel::setText(full_);
    }
    // Fits the new text to the present width at once instead of waiting for the next resize, so it
    // can be called after the page has been laid out.
    void setFullText(const QString& text)
    {
        full_ = text;
        fit();
    }
    const QString& fullText() const { return full_; }
    // The text as shown at this width: its first line, then the rest on a
    // second line, elided.
    static QString fitted(const QString& text, const QFont& font, int width)
    {
        // Before the label has a usable width there is nothing to break against, so the text stays
        // whole until a resize brings one.
        if (width <= 0)
            return text;
        QTextLayout layout(text, font);
        QTextOption option;
        // Prefers to break between words but splits a word that is wider than the line, so a long
        // unbroken name still fills the first line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        if (!first.isValid()) {
            layout.endLayout();
            return text;
        }
        first.setLineWidth(width);
        // Index of the first character that did not fit on line one. If "Weekend hiking group"
        // breaks after "Weekend ", rest is 8 and the tail is "hiking group", which is then elided
        // to the same width.
        const int rest = first.textStart() + first.textLength();
        layout.endLayout();
        // Everything fits on one line, so no line break is inserted.
        if (rest >= text.size())
            return text;
        const QString tail = QFontMetrics(font).elidedText(text.mid(rest).trimmed(), Qt::ElideRight, width);
        return text.left(rest).trimmed() + QLatin1Char('\n') + tail;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }
    // A minimum width of 0 lets the layout make the label narrower than its current text; the
    // resize that follows then cuts the text to suit.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

private:
    // Starts from full_ and not from the shown text, so a title that was cut gets its words back
    // when the label grows wider.
    void fit()
    {
        const QString shown = fitted(full_, font(), contentsRect().width());
        // Setting a label's text asks for a new layout, which can resize the label and lead back
        // here; skipping an unchanged text ends that circle.
        if (shown != text())
            QLabel::setText(shown);
    }
    QString full_;
};

// The group layouts' people count beside the people icon, on a pill.
class PeoplePill : public QFrame {
public:
    // Takes over a label made elsewhere: it becomes a child of the pill and is deleted with it.
    // Word wrap is turned off again because the labels of build() have it on, and the count should
    // stay on one line.
    PeoplePill(QLabel* text, QWidget* parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("peoplePill"));
        setStyleSheet(QStringLiteral("#peoplePill { background: rgba(255, 255, 255, 38); border-radius: 14px; }"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 5, 14, 5);
        row->setSpacing(6);
        auto* icon = new IconMark(this);
        row->addWidget(icon);
        text->setParent(this);
        text->setWordWrap(false);
        row->addWidget(text);
    }

private:
    class IconMark : public QWidget {
    public:
        explicit IconMark(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            paintCallIcon(painter, QRectF(rect()), CallIcon::person, Qt::white);
        }
    };
};

}  // namespace

// Either action may be empty; the matching run method then falls back to the services in the
// locator.
IncomingCallViewModel::IncomingCallViewModel(AcceptAction accept, DeclineAction decline, QObject* parent)
    : QObject(parent), accept_(std::move(accept)), decline_(std::move(decline))
{
}

// Emits changed() for a real change alone, so setting the same value twice does not refresh the
// buttons twice.
void IncomingCallViewModel::setBusy(bool busy)
{
    if (busy_ == busy)
        return;
    busy_ = busy;
    emit changed();
}

// The call and the caller are taken by value because a coroutine may resume after the caller's own
// objects are gone. A missing handler is thrown inside the task and so surfaces where the task is
// awaited, in accept().
QCoro::Task<bool> IncomingCallViewModel::runAccept(CallRecord call, UserSummary caller, bool isSfu,
                                                   RouterHooks* navigator)
{
    if (accept_)
        co_return co_await accept_(std::move(call), std::move(caller), isSfu, navigator);
    const auto handler = incomingHandler();
    if (!handler)
        throw std::runtime_error("incoming-call handler not running");
    co_return co_await handler->answer(std::move(call), std::move(caller), isSfu, navigator);
}

// An injected action replaces the whole default path, including the step through CallUiBridge. By
// default the handler rejects first and the bridge is told second; if the handler throws, the
// bridge is not reached. The bridge is optional, the handler is not.
QCoro::Task<void> IncomingCallViewModel::runDecline(QString callId)
{
    if (decline_) {
        co_await decline_(callId);
        co_return;
    }
    const auto handler = incomingHandler();
    if (!handler)
        throw std::runtime_error("incoming-call handler not running");
    co_await handler->rejectIncoming(callId);
    auto& locator = ServiceLocator::instance();
    if (locator.isRegistered<CallUiBridge>())
        co_await locator.get<CallUiBridge>()->rejectIncomingCall(callId);
}

// Throws when there is neither an injected lookup nor a group repository; loadGroupTitle() catches
// that and keeps the generic title.
QCoro::Task<QString> IncomingCallViewModel::lookUpGroupName(QString conversationId, QString language)
{
    if (groupNameLookup_)
        co_return co_await groupNameLookup_(std::move(conversationId), std::move(language));
    if (!ServiceLocator::instance().isRegistered<GroupRepository>())
        throw std::runtime_error("no group repository");
    const auto groups = ServiceLocator::instance().get<GroupRepository>();
    const GroupConversation group = co_await groups->getDetail(std::move(conversationId), language);
    co_return group->name;
}

// The type is compared without regard to case, and a missing or different type counts as voice.
// "video" with isSfu gives GroupVideo; no type without isSfu gives DirectVoice.
IncomingCallScreen::Layout IncomingCallScreen::layoutOf(const CallRecord& call, bool isSfu)
{
    if (call.type && call.type->toUpper() == QStringLiteral("VIDEO"))
        return isSfu ? Layout::GroupVideo : Layout::DirectVideo;
    return isSfu ? Layout::GroupVoice : Layout::DirectVoice;
}

// Counts an exact, upper-case "JOINED"; a participant without a status is not counted.
int IncomingCallScreen::joinedCount(const CallRecord& call)
{
    int count = 0;
    for (const auto& participant : call.participants) {
        if (participant.status && *participant.status == QStringLiteral("JOINED"))
            ++count;
    }
    return count;
}

// Up to three different people, the caller first, so the list is never empty. Participants without
// a user record are passed over, and so are repeated ids: caller A with participants A, B, B, C, D
// gives A, B, C. Their status plays no part, so the stack may show more people than joinedCount()
// reports.
QList<UserSummary> IncomingCallScreen::avatarStack(const CallRecord& call, const UserSummary& caller)
{
    QList<UserSummary> stack{caller};
    QSet<QString> taken{caller->id};
    for (const auto& participant : call.participants) {
        if (stack.size() >= 3)
            break;
        if (!participant.user)
            continue;
        UserSummary user = participantUserSummary(participant);
        if (taken.contains(user->id))
            continue;
        taken.insert(user->id);
        stack.append(user);
    }
    return stack;
}

// Order matters here: build() reads layout_, refreshBusy() uses the buttons that build() creates,
// and loadGroupTitle() writes to the title label. The signals are therefore connected, and the
// lookup started, after the page has been built.
IncomingCallScreen::IncomingCallScreen(IncomingCallArgs args, std::shared_ptr<IncomingCallViewModel> viewModel,
                                       QWidget* parent)
    : QWidget(parent), args_(std::move(args)), viewModel_(std::move(viewModel))
{
    setObjectName(QStringLiteral("IncomingCallScreen"));
    if (!viewModel_)
        viewModel_ = std::make_shared<IncomingCallViewModel>();
    layout_ = layoutOf(args_.call, args_.isSfu);
    build();
    // The one-to-one voice layout takes the app's light or dark colours:
    // after a switch of theme it is built again in the new ones.
    if (layout_ == Layout::DirectVoice)
        followTheme(this, [this] { rebuild(); });
    connect(viewModel_.get(), &IncomingCallViewModel::changed, this, [this] { refreshBusy(); });
    connect(&appLifecycle(), &AppLifecycleSource::stateChanged, this,
            [this](AppLifecycleState state) { onLifecycle(state); });
    if (layout_ == Layout::GroupVoice || layout_ == Layout::GroupVideo)
        startDetached(loadGroupTitle(), QStringLiteral("IncomingCall"), QStringLiteral("group title"));
    // The check after the first frame: the call may have gone meanwhile.
    QTimer::singleShot(0, this, [this] { closeIfStale(); });
}

// Coroutines waiting at a co_await share this flag through their own copy of alive_. Clearing it
// tells them on resuming that the page's members are gone.
IncomingCallScreen::~IncomingCallScreen()
{
    *alive_ = false;
}

// Creates the whole widget tree for layout_ and sets the label and button pointers. It expects the
// page to have no layout yet, since a widget holds just one; rebuild() clears the old one first.
void IncomingCallScreen::build()
{
    const bool zh = isChinese(this);
    const QString callerName = userDisplayName(args_.caller);
    const bool video = layout_ == Layout::DirectVideo || layout_ == Layout::GroupVideo;
    const bool group = layout_ == Layout::GroupVoice || layout_ == Layout::GroupVideo;
    // The theme the page is shown in, which a live switch changes.
    const bool dark = isDarkTheme(this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    QWidget* surface = nullptr;
    if (layout_ == Layout::DirectVoice) {
        surface = new QWidget(this);
        surface->setAutoFillBackground(true);
        QPalette palette = surface->palette();
        palette.setColor(QPalette::Window, dark ? QColor(0x12, 0x12, 0x14) : QColor(0xF6, 0xF7, 0xF9));
        surface->setPalette(palette);
    } else {
        surface = new CallBackdrop(args_.caller->avatarUrl, std::nullopt, this);
    }
    root->addWidget(surface);
    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(24, 48, 24, 48);

    const QColor textColor = layout_ == Layout::DirectVoice && !dark ? QColor(0x11, 0x11, 0x11) : QColor(Qt::white);
    // Styles a new label, or the one passed as made. In that case the text argument is not used,
    // because a TwoLineTitle already received its text on construction.
    auto makeLabel = [&](const QString& text, int pointSize, bool bold, QLabel* made = nullptr) {
        QLabel* label = made ? made : new QLabel(text, surface);
        QFont font = label->font();
        font.setPointSize(pointSize);
        font.setBold(bold);
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(textColor.name()));
        return label;
    };

    QString title;
    QString subtitle;
    if (layout_ == Layout::DirectVoice) {
        title = zh ? QStringLiteral("语音通话") : QStringLiteral("Voice call");
        subtitle = zh ? QStringLiteral("拨打中…") : QStringLiteral("Calling…");
    } else if (layout_ == Layout::DirectVideo) {
        title = callerName;
        subtitle = zh ? QStringLiteral("视频通话邀请…") : QStringLiteral("Video call invitation…");
    } else if (layout_ == Layout::GroupVoice) {
        title = zh ? QStringLiteral("群组语音通话") : QStringLiteral("Group voice call");
        subtitle = callerName + (zh ? QStringLiteral("邀请你加入群组语音通话")
                                    : QStringLiteral(" invited you to join a group voice call"));
    } else {
        title = zh ? QStringLiteral("群视频通话") : QStringLiteral("Group video call");
        subtitle = callerName + (zh ? QStringLiteral("邀请你加入群视频通话")
                                    : QStringLiteral(" invited you to join a group video call"));
    }

    if (layout_ == Layout::DirectVoice) {
        // title_ has to be a TwoLineTitle in every layout: titleText() and loadGroupTitle() cast
        // to that type without checking.
        title_ = makeLabel(title, 15, false, new TwoLineTitle(title, surface));
        subtitle_ = makeLabel(subtitle, 13, false);
        column->addWidget(title_);
        column->addWidget(subtitle_);
        column->addStretch(1);
        auto* avatar = new PulsingCallAvatar(
            PulsingCallAvatarConfig{callerName, args_.caller->avatarUrl, args_.caller->deleted, !dark}, surface);
        // The timer belongs to the avatar, so a rebuild that deletes the avatar also ends the
        // animation. Steps of 0.02 every 40 ms take the pulse from 0 to 1 in about 50 ticks, or
        // two seconds, before it starts again.
        auto* pulse = new QTimer(avatar);
        pulse->setInterval(40);
        connect(pulse, &QTimer::timeout, avatar, [avatar] {
            qreal next = avatar->pulse() + 0.02;
            avatar->setPulse(next > 1 ? 0 : next);
        });
        pulse->start();
        column->addWidget(avatar, 0, Qt::AlignHCenter);
        avatarCount_ = 1;
        column->addWidget(makeLabel(callerName, 24, true));
        column->addStretch(1);
    } else {
        column->addStretch(1);
        if (group) {
            // Overlapping, each 50 px to the right of the one before; the
            // later ones lie over the earlier.
            const QList<UserSummary> stack = avatarStack(args_.call, args_.caller);
            auto* avatars = new QWidget(surface);
            int width = 0;
            for (int i = 0; i < stack.size(); ++i) {
                auto* avatar = new RingedAvatar(stack[i], 64, 3, false, avatars);
                avatar->move(kStackStep * i, 0);
                // Ends up as the right edge of the last avatar: with three of 70 px each, 2 * 50 +
                // 70 = 170 px. The container has no layout, so its size must be fixed by hand.
                width = kStackStep * i + avatar->width();
                avatars->setFixedHeight(avatar->height());
            }
            avatars->setFixedWidth(width);
            avatarCount_ = int(stack.size());
            column->addWidget(avatars, 0, Qt::AlignHCenter);
        } else {
            column->addWidget(new RingedAvatar(args_.caller, 114, 3, true, surface), 0, Qt::AlignHCenter);
            avatarCount_ = 1;
        }
        column->addSpacing(12);
        title_ = makeLabel(title, 22, true, new TwoLineTitle(title, surface));
        subtitle_ = makeLabel(subtitle, 13, false);
        column->addWidget(title_);
        column->addWidget(subtitle_);
        if (group) {
            const int count = joinedCount(args_.call);
            people_ = makeLabel(zh ? QStringLiteral("已有%1人在通话中").arg(count)
                                   : QStringLiteral("%1 people are in the call").arg(count),
                                12, false);
            column->addSpacing(8);
            column->addWidget(new PeoplePill(people_, surface), 0, Qt::AlignHCenter);
        }
        column->addStretch(1);
    }

    const QString declineCaption = zh ? QStringLiteral("拒绝") : QStringLiteral("Decline");
    const QString acceptCaption = group ? (zh ? QStringLiteral("加入通话") : QStringLiteral("Join call"))
                                        : (zh ? QStringLiteral("接受") : QStringLiteral("Accept"));
    // Both buttons test the same busy flag before starting a coroutine, so once one action is
    // running neither button starts another.
    declineButton_ = new RoundCallButton(
        CallIcon::callEnd, declineCaption, kCallRed, textColor,
        [this] {
            if (!viewModel_->isBusy())
                startDetached(decline(), QStringLiteral("IncomingCall"), QStringLiteral("decline"));
        },
        surface);
    acceptButton_ = new RoundCallButton(
        video ? CallIcon::camera : CallIcon::call, acceptCaption, kCallGreen, textColor,
        [this] {
            if (!viewModel_->isBusy())
                startDetached(accept(), QStringLiteral("IncomingCall"), QStringLiteral("accept"));
        },
        surface);
    auto* buttons = new QHBoxLayout;
    // Group calls push the buttons towards the two edges, 56 px in; one-to-one calls keep them as
    // a centred pair 20 px apart.
    if (group) {
        buttons->setContentsMargins(56, 0, 56, 0);
        buttons->addWidget(declineButton_);
        buttons->addStretch(1);
        buttons->addWidget(acceptButton_);
    } else {
        buttons->addStretch(1);
        buttons->addWidget(declineButton_);
        buttons->addSpacing(20);
        buttons->addWidget(acceptButton_);
        buttons->addStretch(1);
    }
    column->addLayout(buttons);
}

// Gives the complete title, even when the label shows a shortened one.
QString IncomingCallScreen::titleText() const
{
    return title_ ? static_cast<TwoLineTitle*>(title_)->fullText() : QString();
}

QString IncomingCallScreen::subtitleText() const
{
    return subtitle_ ? subtitle_->text() : QString();
}

QString IncomingCallScreen::peopleText() const
{
    return people_ ? people_->text() : QString();
}

// Replaces the page's contents in place. The old layout goes first so that build() can install a
// new one. Just the direct children are deleted, because each takes its own descendants along, and
// a recursive list would name widgets already destroyed. The fresh buttons start out enabled, so
// the busy state is applied again at the end.
void IncomingCallScreen::rebuild()
{
    delete QWidget::layout();
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    // people_ is set by the group layouts alone, so without this reset it could keep pointing at a
    // deleted label.
    title_ = nullptr;
    subtitle_ = nullptr;
    people_ = nullptr;
    build();
    refreshBusy();
}

void IncomingCallScreen::refreshBusy()
{
    const bool enabled = !viewModel_->isBusy();
    declineButton_->circle()->setEnabled(enabled);
    acceptButton_->circle()->setEnabled(enabled);
}

// Does nothing while the page is not visible; accept() and decline() have already logged the
// failure by then. The fallback text is used when the exception yields no message of its own.
void IncomingCallScreen::showError(std::exception_ptr error)
{
    if (!isVisible())
        return;
    const QString fallback = isChinese(this) ? QStringLiteral("出错了，请重试。")
                                             : QStringLiteral("Something went wrong. Please try again.");
    showToast(errorMessageOfException(error, fallback).value_or(fallback), ToastOptions{});
}

// Checks and sets the flags before its first co_await, so a second tap finds them set and returns.
// An exception is what counts as failure; the bool that runAccept() returns is not looked at.
QCoro::Task<void> IncomingCallScreen::accept()
{
    if (accepting_ || viewModel_->isBusy())
        co_return;
    accepting_ = true;
    // These copies live in the coroutine's frame and stay valid if the page is destroyed during
    // the wait.
    const auto viewModel = viewModel_;
    const auto alive = alive_;
    viewModel->setBusy(true);
    std::exception_ptr failure;
    try {
        co_await viewModel->runAccept(args_.call, args_.caller, args_.isSfu, args_.navigator);
    } catch (...) {
        // The exception is kept for later, so that the busy flag is cleared in the same way after
        // success and failure.
        failure = std::current_exception();
    }
    // Goes through the local copy and may therefore run before the alive check. If the page is
    // gone, its connection to changed() went with it.
    viewModel->setBusy(false);
    if (!*alive)
        co_return;
    accepting_ = false;
    if (failure) {
        debugLog(QStringLiteral("[IncomingCall] Accept failed: ") + describeError(failure));
        showError(failure);
    }
}

// Sends the rejection for this call. On success it returns without touching the page again; it
// does not pop the page itself.
QCoro::Task<void> IncomingCallScreen::decline()
{
    if (viewModel_->isBusy())
        co_return;
    const auto viewModel = viewModel_;
    const auto alive = alive_;
    const QString callId = args_.call.id;
    // Stays busy: the decline went out and the page is about to go.
    viewModel->setBusy(true);
    std::exception_ptr failure;
    try {
        co_await viewModel->runDecline(callId);
    } catch (...) {
        failure = std::current_exception();
    }
    // The alive flag is read before showError(), which is a member of a page that may have been
    // destroyed during the wait.
    if (!failure || !*alive)
        co_return;
    debugLog(QStringLiteral("[IncomingCall] Decline failed: ") + describeError(failure));
    showError(failure);
}

// Replaces the generic group title with the conversation's name. If the call has no conversation
// id, the lookup fails or the name is blank, the generic title stays and the user sees no error.
QCoro::Task<void> IncomingCallScreen::loadGroupTitle()
{
    const QString conversationId = args_.call.conversationId.value_or(QString());
    if (conversationId.isEmpty() || loadedConversationId_ == conversationId)
        co_return;
    // Noted before the wait, so another call for the same conversation returns at once even while
    // the first lookup is still running.
    loadedConversationId_ = conversationId;
    const auto viewModel = viewModel_;
    const auto alive = alive_;
    QString name;
    try {
        name = co_await viewModel->lookUpGroupName(conversationId, currentLanguageCode());
    } catch (...) {
        // Uses no member of the page, so no alive check is needed on this path.
        debugLog(QStringLiteral("[IncomingCall] Group title unavailable: ") + describeError(std::current_exception()));
        co_return;
    }
    // The alive flag must be tested first, since the second half reads args_. That half drops a
    // name that belongs to a conversation the page no longer shows.
    if (!*alive || args_.call.conversationId.value_or(QString()) != conversationId)
        co_return;
    name = name.trimmed();
    if (!name.isEmpty() && title_)
        static_cast<TwoLineTitle*>(title_)->setFullText(name);
}

void IncomingCallScreen::onLifecycle(AppLifecycleState state)
{
    // The call may have ended while the app was in the background, so coming back repeats the
    // staleness check.
    if (state == AppLifecycleState::Resumed) {
        closeIfStale();
    } else if (state == AppLifecycleState::Paused) {
        if (const auto handler = incomingHandler())
            startDetached(handler->presenter().handleLifecycleChange(), QStringLiteral("IncomingCall"),
                          QStringLiteral("lifecycle"));
    }
}

// Leaves the page open when no handler is registered, since nothing can then say whether the call
// is over, and while the handler still presents this call id.
void IncomingCallScreen::closeIfStale()
{
    const auto handler = incomingHandler();
    if (!handler || handler->presenter().isPresenting(args_.call.id))
        return;
    // The navigator passed with the arguments takes precedence over the app-wide router; without
    // either the page stays.
    RouterHooks* router = args_.navigator ? args_.navigator : routerHooks();
    if (!router)
        return;
    // Popping removes the topmost page, so it is right only when this page is on top. Otherwise
    // the page is taken out by itself and whatever covers it stays.
    if (router->currentPage() == this) {
        if (router->canPop())
            router->pop(QVariant());
    } else {
        router->removePage(this);
    }
}

}  // namespace quillo

namespace quillo {

// The arguments travel in the route's extra value. QVariant hands back a default-constructed
// IncomingCallArgs when it holds another type, so whoever opens the route must put exactly that
// type in. No view model is passed, so the screen creates its own, which uses the registered
// services.
void installIncomingCallRoutes(AppRouter& router)
{
    router.setPageBuilder(QStringLiteral("incoming-call"), [](const RouteMatch& match) -> QWidget* {
        return new IncomingCallScreen(match.extra.value<IncomingCallArgs>());
    });
}

}  // namespace quillo
