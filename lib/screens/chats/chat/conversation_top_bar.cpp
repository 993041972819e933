/*
 * Builds a chat's header row from a config value and paints its background and bottom line. The
 * constructor makes the call and menu buttons once; rebuild() replaces everything else, held under
 * content_, with the search, group or peer layout. setConfig() rebuilds too, except while search
 * mode stays on, when it only refreshes the end of the search field. The call buttons follow both
 * the config and the shared in-call notifier: callButtonMode() turns these into one mode, read
 * when the buttons are styled and again when one is pressed.
 */
#include "lib/screens/chats/chat/conversation_top_bar.h"

#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/group_avatar.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/app/widgets/components/verified_badge.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/screens/chats/chat/chat_symbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace quillo {
namespace {

// The search field's end: one fixed box where the spinner and the clear
// button take turns.
class SearchSuffixBox : public QWidget {
public:
    SearchSuffixBox() { setFixedSize(sizeHint()); }
    QSize sizeHint() const override { return QSize(36, 44); }
};

}  // namespace

// Blocking and deletion outrank a running call: a blocked peer gives Disabled even with inCall
// true, so its buttons take no tap at all.
CallButtonMode callButtonMode(const UserSummary& peer, bool isBlocked, bool inCall)
{
    if (isBlocked || peer->deleted)
        return CallButtonMode::Disabled;
    return inCall ? CallButtonMode::Dimmed : CallButtonMode::Ready;
}

// The first match wins. A deleted peer whose online flag is still true reads as deleted, and a
// wait for the network hides both states.
QString topBarSubtitle(const UserSummary& peer, bool waitingForNetwork, const AppLocalizations& texts)
{
    if (waitingForNetwork)
        return texts.pick("等待网络连接…", "Waiting for network…");
    if (peer->deleted)
        return texts.pick("该账号已注销", "This account has been deleted");
    if (peer->online)
        return texts.pick("在线", "Online");
    return texts.pick("离线", "Offline");
}

ConversationTopBar::ConversationTopBar(ConversationTopBarConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config))
{
    setObjectName(QStringLiteral("conversationTopBar"));
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
    row_ = new QHBoxLayout(this);
    // The 1 px bottom margin keeps the content off the divider, which paintEvent() draws at y = 59
    // of the 60 px height.
    row_->setContentsMargins(8, 0, 8, 1);
    row_->setSpacing(4);

    // These three are children of the bar, not of content_, so they outlive each rebuild() and are
    // connected only once.
    voice_ = new ChatSymbolButton(ChatSymbol::Phone, 22, this);
    voice_->setObjectName(QStringLiteral("topBarVoiceCall"));
    video_ = new ChatSymbolButton(ChatSymbol::VideoCamera, 24, this);
    video_->setObjectName(QStringLiteral("topBarVideoCall"));
    menu_ = new ChatSymbolButton(ChatSymbol::MoreVertical, 22, this);
    menu_->setObjectName(QStringLiteral("topBarMenu"));
    connect(voice_, &QAbstractButton::clicked, this, [this] { pressCall(false); });
    connect(video_, &QAbstractButton::clicked, this, [this] { pressCall(true); });
    connect(menu_, &QAbstractButton::clicked, this, [this] {
        if (config_.onMenu)
            config_.onMenu();
    });
    // The returned id is kept because the lambda holds `this`; the destructor needs it to
    // unregister.
    inCallListener_ = inCallNotifier().addListener([this](const bool&) { applyCallButtons(); });
    new TextsWatcher(this, [this] { rebuild(); });
    rebuild();
}

ConversationTopBar::~ConversationTopBar()
{
    // The notifier is shared by the app, so a listener left behind would be called with a
    // destroyed bar.
    inCallNotifier().removeListener(inCallListener_);
}

void ConversationTopBar::setConfig(ConversationTopBarConfig config)
{
    // Compared before the move below overwrites the old mode. While search stays on, a rebuild
    // would replace the field the user is typing in, so only its suffix follows the new values;
    // other changes show at the next rebuild.
    const bool modeChanged = config.isSearching != config_.isSearching;
    config_ = std::move(config);
    if (modeChanged || !config_.isSearching) {
        rebuild();
        return;
    }
    refreshSearchSuffix();
}

QLineEdit* ConversationTopBar::searchEdit() const
{
    return search_ ? search_->lineEdit() : nullptr;
}

QString ConversationTopBar::subtitleText() const
{
    return subtitle_ ? subtitle_->text() : QString();
}

// Tears the row down and builds it again from config_. Pointers to widgets of the modes not shown
// stay null, and the accessors and refreshSearchSuffix() rely on that.
void ConversationTopBar::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    // A language change keeps what was typed.
    const QString typed = search_ && config_.isSearching ? search_->text() : QString();
    // Deletes the child widgets along with content_, so the raw pointers to them are cleared right
    // after. On the first call content_ is null and the delete does nothing.
    delete content_.data();
    avatar_ = nullptr;
    groupAvatar_ = nullptr;
    subtitle_ = nullptr;
    search_ = nullptr;
    suffix_ = nullptr;
    spinner_ = nullptr;
    clear_ = nullptr;
    back_ = nullptr;
    pageBack_ = nullptr;
    // takeAt() hands over the layout item. Deleting that item leaves its widget alive, so the call
    // and menu buttons survive and can be added again below.
    while (row_->count() > 0)
        delete row_->takeAt(0);

    content_ = new QWidget(this);
    auto* line = new QHBoxLayout(content_);
    line->setContentsMargins(0, 0, 0, 0);
    const AppThemeColors& colors = themeColorsOf(this);
    if (!config_.isSearching) {
        // The page's default way back, the same path as the back gesture, so
        // the page's own back handling still decides.
        pageBack_ = new BackChevronButton(content_);
        pageBack_->setObjectName(QStringLiteral("topBarBack"));
        pageBack_->setToolTip(texts.pick("返回", "Back"));
        pageBack_->setAccessibleName(pageBack_->toolTip());
        connect(pageBack_, &QAbstractButton::clicked, this, [this] { backFromContext(this); });
        line->addWidget(pageBack_, 0, Qt::AlignVCenter);
    }
    if (config_.isSearching) {
        line->setSpacing(4);
        back_ = new ChatSymbolButton(ChatSymbol::Back, 22, content_);
        back_->setObjectName(QStringLiteral("topBarCloseSearch"));
        back_->setToolTip(texts.pick("返回", "Back"));
        connect(back_, &QAbstractButton::clicked, this, [this] {
            if (config_.onCloseSearch)
                config_.onCloseSearch();
        });
        line->addWidget(back_);

        suffix_ = new SearchSuffixBox;
        spinner_ = new ActivitySpinner(16, 2, suffix_);
        spinner_->setObjectName(QStringLiteral("topBarSearchSpinner"));
        clear_ = new ChatSymbolButton(ChatSymbol::Clear, 18, suffix_);
        clear_->setObjectName(QStringLiteral("topBarClearSearch"));
        clear_->setMinimumTapSize(QSize(36, 44));
        clear_->setColor(colors.searchIcon);
        connect(clear_, &QAbstractButton::clicked, this, [this] {
            if (config_.onClearSearch)
                config_.onClearSearch();
        });
        // The box has no layout, so both are placed by hand. The 16 px spinner is centred in 36 x
        // 44: (36 - 16) / 2 = 10 and (44 - 16) / 2 = 14.
        spinner_->setGeometry(10, 14, 16, 16);
        clear_->setGeometry(0, 0, 36, 44);

        SearchFieldOptions options;
        options.hint = texts.pick("搜索消息", "Search messages");
        options.autofocus = true;
        options.suffix = suffix_;
        options.inputAction = SearchInputAction::Search;
        // The suffix is refreshed first, so the clear button follows the typing without waiting
        // for a new config, and the callback runs last because it may hand the bar new values.
        options.onChanged = [this](const QString& text) {
            refreshSearchSuffix();
            if (config_.onSearchChanged)
                config_.onSearchChanged(text);
        };
        search_ = new SearchField(options, content_);
        search_->setObjectName(QStringLiteral("topBarSearchField"));
        // Putting the old text back is no edit by the user, so the line edit's signals are held
        // meanwhile. The suffix is therefore refreshed by hand once the field is in place.
        search_->lineEdit()->blockSignals(true);
        search_->setText(typed);
        search_->lineEdit()->blockSignals(false);
        line->addWidget(search_, 1);
        refreshSearchSuffix();
    } else if (config_.group) {
        line->setSpacing(10);
        const GroupTopBarInfo& group = *config_.group;
        // Stays unset for an empty or whitespace-only URL, so the avatar is told there is no
        // picture rather than given a blank address.
        std::optional<QString> avatarUrl;
        if (!group.avatarUrl.trimmed().isEmpty())
            avatarUrl = group.avatarUrl;
        groupAvatar_ = new GroupAvatar(group.name, avatarUrl, 38, content_);
        groupAvatar_->setObjectName(QStringLiteral("topBarGroupAvatar"));
        line->addWidget(groupAvatar_, 0, Qt::AlignVCenter);
        auto* column = new QVBoxLayout;
        column->setSpacing(1);
        column->setContentsMargins(0, 0, 0, 0);
        auto* name = new VerifiedBadge(group.name, false, appFont(16, 800), Qt::AlignLeft, content_);
        name->setObjectName(QStringLiteral("topBarName"));
        name->setColor(colors.appBarText);
        subtitle_ = new QLabel(group.countsLine, content_);
        subtitle_->setObjectName(QStringLiteral("topBarSubtitle"));
        subtitle_->setFont(appFont(12));
        QPalette subtitlePalette = subtitle_->palette();
        subtitlePalette.setColor(QPalette::WindowText, colors.secondaryText);
        subtitle_->setPalette(subtitlePalette);
        subtitle_->setMinimumWidth(0);
        // With the width hint ignored, a long counts line is cut off instead of widening the bar.
        subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The stretches above and below keep the name and subtitle together at mid-height.
        column->addStretch();
        column->addWidget(name);
        column->addWidget(subtitle_);
        column->addStretch();
        line->addLayout(column, 1);
    } else {
        line->setSpacing(10);
        const UserSummary& peer = config_.peer;
        UserAvatarConfig avatar;
        avatar.name = userProfileName(peer);
        if (!peer->avatarUrl.trimmed().isEmpty())
            avatar.avatarUrl = peer->avatarUrl;
        avatar.size = 38;
        avatar.showPresence = true;
        // Follows the same precedence as topBarSubtitle(), so the presence mark does not show
        // online beside a line that says waiting or deleted.
        avatar.online = peer->online && !peer->deleted && !config_.waitingForNetwork;
        avatar.deleted = peer->deleted;
        avatar_ = new UserAvatar(avatar, content_);
        avatar_->setObjectName(QStringLiteral("topBarAvatar"));
        line->addWidget(avatar_, 0, Qt::AlignVCenter);

        auto* column = new QVBoxLayout;
        column->setSpacing(1);
        column->setContentsMargins(0, 0, 0, 0);
        auto* name = new VerifiedBadge(userDisplayName(peer), peer->isCustomerService, appFont(16, 800), Qt::AlignLeft,
                                       content_);
        name->setObjectName(QStringLiteral("topBarName"));
        name->setColor(colors.appBarText);
        subtitle_ = new QLabel(topBarSubtitle(peer, config_.waitingForNetwork, texts), content_);
        subtitle_->setObjectName(QStringLiteral("topBarSubtitle"));
        subtitle_->setFont(appFont(13));
        QPalette subtitlePalette = subtitle_->palette();
        subtitlePalette.setColor(QPalette::WindowText, colors.secondaryText);
        subtitle_->setPalette(subtitlePalette);
        subtitle_->setMinimumWidth(0);
        subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addStretch();
        column->addWidget(name);
        column->addWidget(subtitle_);
        column->addStretch();
        line->addLayout(column, 1);
    }
    row_->addWidget(content_, 1);
    // Search mode hides all three buttons. A direct chat shows the call buttons even without
    // actions, while for a group one of the two actions is enough to show both.
    const bool actions = !config_.isSearching;
    // A group's header has call buttons only while the group may call.
    const bool calls = actions && (!config_.group || config_.onVoiceCall || config_.onVideoCall);
    voice_->setVisible(calls);
    video_->setVisible(calls);
    menu_->setVisible(actions);
    if (calls) {
        row_->addWidget(voice_);
        row_->addWidget(video_);
    }
    if (actions)
        row_->addWidget(menu_);
    voice_->setToolTip(texts.pick("语音通话", "Voice call"));
    video_->setToolTip(texts.pick("视频通话", "Video call"));
    // The platform's own label of a menu button.
    menu_->setToolTip(texts.pick("显示菜单", "Show menu"));
    menu_->setAccessibleName(menu_->toolTip());
    // Needed after each rebuild, since the new config may have changed the peer or its blocked
    // state.
    applyCallButtons();
}

// The spinner has priority: while a search is busy the clear button is hidden even if there is
// text. Outside search mode there is no field or suffix, hence the early return.
void ConversationTopBar::refreshSearchSuffix()
{
    if (!search_)
        return;
    const bool busy = config_.searchBusy;
    const bool hasText = !search_->text().isEmpty();
    spinner_->setVisible(busy);
    clear_->setVisible(!busy && hasText);
}

void ConversationTopBar::applyCallButtons()
{
    const CallButtonMode mode = callButtonMode(config_.peer, config_.isBlocked, inCallNotifier().value());
    for (ChatSymbolButton* button : {voice_, video_}) {
        // A dimmed button stays enabled, so that its tap still reaches pressCall() and can show
        // the notice.
        button->setEnabled(mode != CallButtonMode::Disabled);
        button->setSymbolOpacity(mode == CallButtonMode::Dimmed ? 0.3 : 1.0);
    }
}

void ConversationTopBar::pressCall(bool video)
{
    // The mode is worked out afresh from the current values. callsBlocked is checked only here, so
    // it stops the tap without changing how the buttons look.
    const CallButtonMode mode = callButtonMode(config_.peer, config_.isBlocked, inCallNotifier().value());
    if (mode == CallButtonMode::Disabled || config_.callsBlocked)
        return;
    // The guard shows the already-on-a-call notice when a call runs.
    if (guardAlreadyOnCall(this) || mode == CallButtonMode::Dimmed)
        return;
    // A copy: the call may hand the bar new values.
    const std::function<void()> action = video ? config_.onVideoCall : config_.onVoiceCall;
    // Empty when the config gives no action for this kind of call; the press then does nothing.
    if (action)
        action();
}

void ConversationTopBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Its texts take their colours from the theme when they are built.
    // Rebuilt on the next turn: a theme change walks every widget, and the
    // walk must not meet deleted ones.
    if (event->type() == QEvent::PaletteChange && content_ && !rebuildQueued_) {
        // Several palette changes before the next turn share one rebuild. The flag is cleared
        // before rebuild() runs, so a later change can queue another.
        rebuildQueued_ = true;
        // With the bar as context, Qt drops the queued call if the bar is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
                rebuildQueued_ = false;
                rebuild();
            },
            Qt::QueuedConnection);
    }
}

void ConversationTopBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.fillRect(rect(), colors.pageBackground);
    if (!config_.hideDivider)
        painter.fillRect(QRect(0, height() - 1, width(), 1), colors.line);
}

}  // namespace quillo
