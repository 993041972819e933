/*
 * Drives a user search page from one view model: typing goes into search(), and the model's change
 * signal comes back to rebuild(), which raises one of three stacked pages and records a state name
 * for it. Result rows are built by rebuildRows(), and only when the users or their sent marks
 * differ from the ones last drawn. A change of language or theme empties that record first, so the
 * rows are made again. A row's button opens a chat or starts the addFriend() coroutine, which can
 * outlast the screen and therefore checks for it after its wait.
 */
#include "lib/contacts/views/find_user_screen.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/clear_text_field.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/find_user_view_model.h"
#include "lib/contacts/views/user_profile_parts.h"
#include "lib/transport/repositories/direct_conversation_cache.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[FindUserScreen]");
constexpr int kAvatarSize = 46;

// `name` is the bare file name: "find_user_info" becomes ":/assets/icons/find_user_info.svg".
QPixmap iconPixmap(const char* name, int size)
{
    return QIcon(QStringLiteral(":/assets/icons/%1.svg").arg(QLatin1String(name))).pixmap(size, size);
}

// Turns a task that yields a QVariant into one that yields nothing, dropping the route's answer.
// The task is taken by value, so it lives in this coroutine's frame for as long as the wait lasts.
QCoro::Task<void> ignoreResult(QCoro::Task<QVariant> pushed)
{
    co_await std::move(pushed);
}

// The small round clear button at the end of the field.
class FindUserClearButton : public QAbstractButton {
public:
    explicit FindUserClearButton(QWidget* parent = nullptr) : QAbstractButton(parent)
    {
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return QSize(20, 20); }

protected:
    // QAbstractButton leaves painting to its subclasses, so the whole button is drawn here: a
    // filled circle, then the glyph inset by 3 px on each side, which makes it 14 by 14 in the 20
    // px button. The colour is looked up on each paint, so none is stored.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeColorsOf(this).searchIcon);
        painter.drawEllipse(QRectF(rect()));
        QIcon(QStringLiteral(":/assets/icons/find_user_clear.svg")).paint(&painter, rect().adjusted(3, 3, -3, -3));
    }
};

}  // namespace

// Members are initialised in the header's declaration order, so body_ has to stay declared before
// the pages that take it as parent, and card_ before cardLayout_. search_ starts as null because
// the field needs its options, clear_ among them, which are put together in the body.
FindUserScreen::FindUserScreen(std::shared_ptr<FindUserViewModel> viewModel,
                               std::shared_ptr<DirectConversationCache> conversations, QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)), conversations_(std::move(conversations)),
      back_(new ProfileBackButton(this)), search_(nullptr), clear_(new FindUserClearButton()),
      body_(new QStackedWidget(this)), messagePage_(new QWidget(body_)), messageIcon_(new QLabel(messagePage_)),
      messageText_(new QLabel(messagePage_)), spinnerPage_(new QWidget(body_)), resultsArea_(new QScrollArea(body_)),
      countLine_(new QLabel()), card_(new QWidget()), cardLayout_(new QVBoxLayout(card_)), tip_(new QLabel())
{
    // Whichever model ends up here, passed in or from the locator, is disposed of by the
    // destructor, so a caller should not expect to go on using one it handed over.
    if (!viewModel_)
        viewModel_ = ServiceLocator::instance().get<FindUserViewModel>();
    // The cache is optional: when none is passed or registered the pointer stays null, and
    // openChat() starts from a new conversation instead.
    if (!conversations_ && ServiceLocator::instance().isRegistered<DirectConversationCache>())
        conversations_ = ServiceLocator::instance().get<DirectConversationCache>();
    setObjectName(QStringLiteral("findUserScreen"));
    back_->setObjectName(QStringLiteral("findUserBack"));
    connect(back_, &QAbstractButton::clicked, this, [] { routerPopIfPossible(); });

    clear_->setObjectName(QStringLiteral("findUserClear"));
    // search_ is still null at this point. The lambda reads it on a click, by which time the
    // constructor has set it.
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        // The field first, without its change handler; then the state.
        clearTextField(search_->lineEdit());
        // Since the change handler did not run, the model still holds the old query; without this
        // call the old body would stay under an empty field.
        viewModel_->reset();
    });
    SearchFieldOptions options;
    options.autofocus = true;
    options.inputAction = SearchInputAction::Search;
    options.suffix = clear_;
    options.onChanged = [this](const QString& text) { viewModel_->search(text); };
    search_ = new SearchField(options, this);
    search_->setObjectName(QStringLiteral("findUserSearch"));

    messageIcon_->setObjectName(QStringLiteral("findUserBodyIcon"));
    messageIcon_->setAlignment(Qt::AlignCenter);
    messageText_->setObjectName(QStringLiteral("findUserBodyText"));
    messageText_->setTextFormat(Qt::PlainText);
    messageText_->setAlignment(Qt::AlignCenter);
    messageText_->setWordWrap(true);
    messageText_->setFont(appFont(15));
    auto* messageLayout = new QVBoxLayout(messagePage_);
    messageLayout->setContentsMargins(32, 0, 32, 0);
    messageLayout->setSpacing(12);
    // One part of the spare height goes above the message and two below: with 300 px to spare, 100
    // lie above and 200 below, so the message sits higher than the middle.
    messageLayout->addStretch(1);
    messageLayout->addWidget(messageIcon_);
    messageLayout->addWidget(messageText_);
    messageLayout->addStretch(2);

    auto* spinner = new ActivitySpinner(32, 3, spinnerPage_);
    spinner->setObjectName(QStringLiteral("findUserSpinner"));
    auto* spinnerLayout = new QVBoxLayout(spinnerPage_);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);

    countLine_->setObjectName(QStringLiteral("findUserCount"));
    countLine_->setTextFormat(Qt::PlainText);
    countLine_->setFont(appFont(13));
    card_->setObjectName(QStringLiteral("findUserCard"));
    // Lets the style sheet's background and rounded corners show on a bare widget; restyle() finds
    // it by its object name.
    card_->setAttribute(Qt::WA_StyledBackground);
    cardLayout_->setContentsMargins(0, 0, 0, 0);
    cardLayout_->setSpacing(0);
    auto* tipBox = new QWidget();
    tipBox->setObjectName(QStringLiteral("findUserTipBox"));
    tipBox->setAttribute(Qt::WA_StyledBackground);
    auto* tipIcon = new QLabel(tipBox);
    tipIcon->setPixmap(iconPixmap("find_user_info", 18));
    tip_->setObjectName(QStringLiteral("findUserTip"));
    tip_->setTextFormat(Qt::PlainText);
    tip_->setWordWrap(true);
    tip_->setFont(appFont(13));
    auto* tipLayout = new QHBoxLayout(tipBox);
    tipLayout->setContentsMargins(12, 10, 12, 10);
    tipLayout->setSpacing(8);
    tipLayout->addWidget(tipIcon, 0, Qt::AlignTop);
    tipLayout->addWidget(tip_, 1);
    auto* results = new QWidget();
    results->setObjectName(QStringLiteral("findUserResults"));
    auto* resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(16, 8, 16, 16);
    resultsLayout->setSpacing(10);
    resultsLayout->addWidget(countLine_);
    resultsLayout->addWidget(card_);
    resultsLayout->addWidget(tipBox);
    resultsLayout->addStretch(1);
    resultsArea_->setObjectName(QStringLiteral("findUserResultsArea"));
    resultsArea_->setFrameShape(QFrame::NoFrame);
    resultsArea_->setWidgetResizable(true);
    // countLine_, card_ and the tip box were created without a parent. The layout made them
    // children of `results`, and this call gives `results` to the scroll area, so they are deleted
    // along with the screen.
    resultsArea_->setWidget(results);

    body_->addWidget(messagePage_);
    body_->addWidget(spinnerPage_);
    body_->addWidget(resultsArea_);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(4, 6, 16, 6);
    bar->setSpacing(4);
    bar->addWidget(back_);
    bar->addWidget(search_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(body_, 1);

    connect(viewModel_.get(), &ViewModelBase::changed, this, &FindUserScreen::rebuild);
    // The users are the same after a language change, so rebuildRows() would return early and
    // leave the old texts in the rows. Emptying shownRows_ makes the comparison fail.
    new TextsWatcher(this, [this] {
        retranslate();
        shownRows_.clear();
        rebuild();
    });
    // The rows are remade here too, because the "Message" button's tint is worked out from the
    // theme's colours when its row is built.
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, [this] {
        restyle();
        shownRows_.clear();
        rebuild();
    });
    retranslate();
    restyle();
    // The signal only reports later changes, so the first state is drawn by hand. The texts and
    // styles are set before it.
    rebuild();
}

// A running addFriend() holds its own reference to the model, so releasing viewModel_ alone need
// not end it; hence the explicit dispose().
FindUserScreen::~FindUserScreen()
{
    // The pending lookup ends with the screen; a running one lands nowhere.
    viewModel_->dispose();
}

// Covers only the texts that stay in place between rebuilds. The message, the count line and the
// rows get theirs in rebuild() and rebuildRows(), so a language change needs both.
void FindUserScreen::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    search_->setHint(texts.pick("输入手机号或账号", "Enter phone number or account"));
    clear_->setToolTip(texts.pick("清除", "Clear"));
    tip_->setText(
        texts.pick("输入完整手机号可获得更准确的结果", "Enter the full phone number for more accurate results"));
}

// One sheet on the screen serves its descendants by object name, so dividers that rebuildRows()
// adds later are coloured without another call. Renaming an object means changing its selector
// here as well.
void FindUserScreen::restyle()
{
    setThemedStyleSheet(this, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QWidget#findUserCard { background: %1; border-radius: 16px; }"
                              " QWidget#findUserTipBox { background: %2; border-radius: 12px; }"
                              " QLabel#findUserCount, QLabel#findUserTip { color: %3; }"
                              " QLabel#findUserBodyText { color: %3; }"
                              " QWidget#findUserDivider { background: %4; }")
            .arg(themed.surface.name(), themed.searchFill.name(), themed.secondaryText.name(), themed.line.name());
    });
}

QString FindUserScreen::bodyState() const
{
    return state_;
}

// messageText_ keeps its last message while the spinner or the results are up, so the page shown
// is checked first and the answer is then an empty string.
QString FindUserScreen::bodyText() const
{
    return body_->currentWidget() == messagePage_ ? messageText_->text() : QString();
}

// Walks the layout rather than the card's children: replaced rows leave the layout at once but
// remain children until their deferred deletion, and would otherwise be listed too. Dividers are
// skipped by object name.
QList<QPushButton*> FindUserScreen::actionButtons() const
{
    QList<QPushButton*> buttons;
    for (int i = 0; i < cardLayout_->count(); ++i) {
        QWidget* row = cardLayout_->itemAt(i)->widget();
        if (!row || row->objectName() != QLatin1String("findUserRow"))
            continue;
        if (auto* button = row->findChild<QPushButton*>(QStringLiteral("findUserAction")))
            buttons.append(button);
    }
    return buttons;
}

// The first case that holds wins: blank query, search in progress, results, lookup error, nothing
// found. Results therefore take precedence over an error, and a blank query over everything else.
void FindUserScreen::rebuild()
{
    const FindUserViewModel& vm = *viewModel_;
    const AppLocalizations texts = appTextsOf(this);
    // Tests the query untrimmed, unlike the hint below: a query of two spaces shows the hint, yet
    // still offers the clear button.
    clear_->setVisible(!vm.query().isEmpty());
    auto showMessage = [&](const char* icon, const QString& text, const char* state) {
        messageIcon_->setPixmap(iconPixmap(icon, 56));
        messageText_->setText(text);
        body_->setCurrentWidget(messagePage_);
        state_ = QLatin1String(state);
    };
    if (vm.query().trimmed().isEmpty()) {
        showMessage("find_user_person_search", texts.pick("输入手机号或账号", "Enter phone number or account"), "hint");
    } else if (vm.searching()) {
        body_->setCurrentWidget(spinnerPage_);
        state_ = QStringLiteral("searching");
    } else if (!vm.results().isEmpty()) {
        countLine_->setText(QString::number(vm.results().size()) + texts.pick(" 条结果", " results"));
        rebuildRows();
        body_->setCurrentWidget(resultsArea_);
        // errorKey() also carries the failed friend request that addFriend() looks for, so the key
        // is compared, not just tested for presence. Any other key falls through to the "empty"
        // view.
        state_ = QStringLiteral("results");
    } else if (vm.errorKey() && *vm.errorKey() == QLatin1String(FindUserViewModel::kFindUserError)) {
        const QString fallback = texts.pick("搜索失败，请稍后重试", "Failed to search. Please try again.");
        // errorMessageOf() may return nothing. The page has to say something, so the fallback is
        // used then, whereas addFriend() shows no toast in that case.
        showMessage("find_user_error", errorMessageOf(vm.searchError(), fallback).value_or(fallback), "error");
    } else {
        showMessage("find_user_search_off", texts.pick("未找到匹配账号", "No matching account found"), "empty");
    }
}

// Replaces the rows, or leaves them alone when neither the users nor their sent marks have
// changed, so that existing buttons keep their focus and pressed state. `sent` runs parallel to
// the results: with two users, a request to the first turns [false, false] into [true, false], and
// the rows are remade although the list is the same.
void FindUserScreen::rebuildRows()
{
    const FindUserViewModel& vm = *viewModel_;
    QList<bool> sent;
    for (const UserSummary& user : vm.results())
        sent.append(vm.isSent(user->id));
    if (vm.results() == shownRows_ && sent == shownSent_)
        return;
    shownRows_ = vm.results();
    shownSent_ = sent;
    // takeAt() only detaches the item: the layout item has to be deleted here, and its widget
    // separately.
    while (QLayoutItem* item = cardLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Without this the old row would stay visible over the card until its deletion. That
            // is deferred because a rebuild could start from the click of a button inside the row,
            // which must survive until its handler returns.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    const TextLanguage language = texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English;
    bool first = true;
    for (const UserSummary& user : vm.results()) {
        // Dividers go before each row but the first, so three users give five items in the layout.
        if (!first) {
            auto* divider = new QWidget();
            divider->setObjectName(QStringLiteral("findUserDivider"));
            divider->setAttribute(Qt::WA_StyledBackground);
            divider->setFixedHeight(1);
            cardLayout_->addWidget(divider);
        }
        first = false;
        auto* row = new QWidget();
        row->setObjectName(QStringLiteral("findUserRow"));
        row->setProperty("userId", user->id);
        row->setFixedHeight(72);
        UserAvatarConfig avatarConfig;
        avatarConfig.name = userProfileName(user, language);
        if (!user->avatarUrl.isEmpty())
            avatarConfig.avatarUrl = user->avatarUrl;
        avatarConfig.size = kAvatarSize;
        avatarConfig.showPresence = true;
        avatarConfig.online = user->online;
        avatarConfig.deleted = user->deleted;
        auto* avatar = new UserAvatar(avatarConfig, row);
        auto* name = new QLabel(userDisplayName(user, language), row);
        name->setObjectName(QStringLiteral("findUserName"));
        name->setTextFormat(Qt::PlainText);
        name->setFont(appFont(16, QFont::Bold));
        setThemedStyleSheet(name, [=, this](const AppThemeColors& themed) {
            return QStringLiteral("color: %1;").arg(themed.appBarText.name());
        });
        QString subtitle;
        // Deletion is tested before presence, so a deleted account is described as such even if it
        // is marked online.
        if (user->deleted)
            subtitle = texts.pick("该账号已注销", "This account has been deleted");
        else if (user->online)
            subtitle = texts.pick("在线", "Online");
        else
            subtitle = texts.pick("离线", "Offline");
        auto* line = new QLabel(subtitle, row);
        line->setObjectName(QStringLiteral("findUserSubtitle"));
        line->setTextFormat(Qt::PlainText);
        line->setFont(appFont(13));
        setThemedStyleSheet(line, [=, this](const AppThemeColors& themed) {
            return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
        });
        line->setMinimumWidth(0);
        // The text's own width no longer counts in the layout: the line takes what room is left,
        // and a long one cannot push the button out of the row.
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

        auto* action = new QPushButton(row);
        action->setObjectName(QStringLiteral("findUserAction"));
        action->setFixedHeight(34);
        action->setMinimumWidth(84);
        action->setFont(appFont(14, QFont::DemiBold));
        action->setIconSize(QSize(16, 16));
        // Half of the button's 34 px height, which gives it fully round ends. Shared by the three
        // kinds of button below.
        const QString radius = QStringLiteral("border-radius: 17px; padding: 0 14px;");
        // The relationship is compared without regard to case, and an unset one counts as no
        // friend. This comes before the sent mark, so a friend gets "Message" even if a request
        // was sent from here.
        if (user->relationship.value_or(QString()).toUpper() == QLatin1String("FRIEND")) {
            action->setProperty("kind", QStringLiteral("message"));
            action->setText(texts.pick("发消息", "Message"));
            action->setIcon(QIcon(QStringLiteral(":/assets/icons/find_user_message.svg")));
            action->setCursor(Qt::PointingHandCursor);
            QColor tonal = colors.primary;
            // An alpha of 36 out of 255 is about 0.14, the fraction that alphaF() puts into the
            // sheet. The lambda captures this colour by value, so a new theme reaches it only
            // through a rebuild of the row.
            tonal.setAlpha(36);
            setThemedStyleSheet(action, [=, this](const AppThemeColors& themed) {
                return QStringLiteral("QPushButton { background: rgba(%1,%2,%3,%4); color: %5; border: none; %6 }")
                    .arg(tonal.red())
                    .arg(tonal.green())
                    .arg(tonal.blue())
                    .arg(tonal.alphaF())
                    .arg(themed.primary.name(), radius);
            });
            // `user` is copied into the handler: the loop's reference points into the model's
            // results, which may be replaced before the click.
            connect(action, &QPushButton::clicked, this, [this, user] { openChat(user); });
        } else if (vm.isSent(user->id)) {
            action->setProperty("kind", QStringLiteral("sent"));
            action->setText(texts.pick("已发送", "Sent"));
            action->setIcon(QIcon(QStringLiteral(":/assets/icons/find_user_sent.svg")));
            // No click handler is connected either, so a second request cannot be started from
            // this row.
            action->setEnabled(false);
            setThemedStyleSheet(action, [=, this](const AppThemeColors& themed) {
                return QStringLiteral("QPushButton { background: transparent; color: %1;"
                                      " border: 1px solid %2; %3 }")
                    .arg(themed.secondaryText.name(), themed.line.name(), radius);
            });
        } else {
            action->setProperty("kind", QStringLiteral("add"));
            action->setText(texts.pick("添加", "Add"));
            action->setIcon(QIcon(QStringLiteral(":/assets/icons/find_user_add.svg")));
            action->setCursor(Qt::PointingHandCursor);
            setThemedStyleSheet(action, [=, this](const AppThemeColors& themed) {
                return QStringLiteral("QPushButton { background: %1; color: %2; border: none; %3 }")
                    .arg(themed.primary.name(), themed.onPrimary.name(), radius);
            });
            // A click handler cannot await, so the coroutine runs detached, under the screen's log
            // tag.
            connect(action, &QPushButton::clicked, this,
                    [this, user] { startDetached(addFriend(user), kTag, QStringLiteral("Add")); });
        }

        auto* texts2 = new QVBoxLayout();
        texts2->setSpacing(2);
        texts2->addStretch(1);
        texts2->addWidget(name);
        texts2->addWidget(line);
        texts2->addStretch(1);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(16, 0, 16, 0);
        rowLayout->setSpacing(12);
        rowLayout->addWidget(avatar, 0, Qt::AlignVCenter);
        rowLayout->addLayout(texts2, 1);
        rowLayout->addWidget(action, 0, Qt::AlignVCenter);
        cardLayout_->addWidget(row);
    }
}

// Sends the request and reports the outcome in a toast. `user` is taken by value because a
// reference could dangle once the coroutine is suspended. The row is not touched here; it turns to
// "Sent" when a rebuild finds isSent() true.
QCoro::Task<void> FindUserScreen::addFriend(UserSummary user)
{
    // Becomes null if the screen is deleted during the wait. The model is held separately, so it
    // lasts until the coroutine ends.
    const QPointer<FindUserScreen> self(this);
    const std::shared_ptr<FindUserViewModel> vm = viewModel_;
    auto sending = vm->sendFriendRequest(user);
    const bool sent = co_await std::move(sending);
    // Past this point `this` is used again, so the check has to come straight after the wait.
    if (!self)
        co_return;
    const AppLocalizations texts = appTextsOf(this);
    if (sent) {
        showToast(texts.pick("好友请求已发送", "Friend request sent"));
        co_return;
    }
    // A tap refused while another request runs shows nothing.
    if (!vm->errorKey() || *vm->errorKey() != QLatin1String(FindUserViewModel::kFriendRequestSendError))
        co_return;
    const QString fallback =
        texts.pick("好友请求发送失败，请重试。", "Could not send friend request. Please try again.");
    // With no text from errorMessageOf(), the failure passes without a toast.
    if (const std::optional<QString> text = errorMessageOf(vm->sendError(), fallback))
        showToast(*text);
}

void FindUserScreen::openChat(const UserSummary& user)
{
    DirectChatRouteArgs args;
    // The cached conversation with the user, else a new one the chat opens.
    args.conversation = conversations_ ? conversations_->forPeer(user) : newDirectConversationWith(user);
    // A callable that does nothing, so this screen takes no action when it is invoked.
    args.onChanged = [] {};
    startDetached(ignoreResult(pushRoute(QStringLiteral("/chat-detail"), QVariant::fromValue(args))), kTag,
                  QStringLiteral("Message"));
}

}  // namespace quillo
