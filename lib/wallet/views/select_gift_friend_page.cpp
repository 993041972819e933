/*
 * Builds the page once, then redraws its list from the view model. Typing, pulling down and
 * nearing the bottom call into the view model, and its changed signal leads back to rebuild(),
 * which empties items_ and fills it from the current state. The spinners and the message label are
 * kept and moved in and out of the layout, while the two sections are made anew each time.
 */
#include "lib/wallet/views/select_gift_friend_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/views/pull_to_refresh_area.h"
#include "lib/wallet/gift_recipient_picker_view_model.h"
#include "lib/wallet/gift_records.h"
#include "lib/wallet/views/gift_recipient_section.h"

#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace quillo {

namespace {

const QString kTag = QStringLiteral("SelectGiftFriendPage");
constexpr int kMargin = 16;

}  // namespace

SelectGiftFriendPage::SelectGiftFriendPage(QWidget* parent)
    : QWidget(parent), viewModel_(ServiceLocator::instance().get<GiftRecipientPickerViewModel>())
{
    setObjectName(QStringLiteral("selectGiftFriendPage"));
    const AppLocalizations texts = appTextsOf(this);
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("selectGiftFriendBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);

    SearchFieldOptions options;
    options.hint = texts.pick("搜索", "Search");
    options.onChanged = [this](const QString& text) { viewModel_->setQuery(text); };
    search_ = new SearchField(options, body);
    search_->setObjectName(QStringLiteral("giftFriendSearch"));
    auto* searchRow = new QVBoxLayout();
    searchRow->setContentsMargins(kMargin, 0, kMargin, 0);
    searchRow->addWidget(search_);
    column->addLayout(searchRow);

    list_ = new PullToRefreshArea(body);
    list_->setObjectName(QStringLiteral("giftFriendList"));
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("giftFriendContent"));
    items_ = new QVBoxLayout(content);
    items_->setContentsMargins(0, 0, 0, 16);
    items_->setSpacing(0);
    loading_ = new ActivitySpinner(28, 3, content);
    loading_->setObjectName(QStringLiteral("giftFriendLoading"));
    message_ = new QLabel(content);
    message_->setObjectName(QStringLiteral("giftFriendMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setFont(appFont(14));
    message_->setContentsMargins(kMargin, 48, kMargin, 48);
    more_ = new ActivitySpinner(18, 2, content);
    more_->setObjectName(QStringLiteral("giftFriendMore"));
    // Each shows only while the list holds it.
    loading_->hide();
    message_->hide();
    more_->hide();
    // The layout is already on content, as QScrollArea needs before setWidget(). From here the
    // scroll area owns content and the reused widgets in it.
    list_->setWidget(content);
    column->addWidget(list_, 1);

    frame_ = new AppBackButton(texts.pick("选择好友", "Select friend"), body, QStringLiteral("/wallet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    setThemedStyleSheet(list_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
            .arg(themed.pageBackground.name());
    });
    setThemedStyleSheet(message_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QLabel { color: %1; }").arg(themed.secondaryText.name());
    });

    connect(list_, &PullToRefreshArea::refreshRequested, this,
            [this] { startDetached(viewModel_->load(), kTag, QStringLiteral("Refresh")); });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &SelectGiftFriendPage::onScroll);
    // The bottom can come near without any scrolling: a first page that gives a maximum of 120 at
    // value 0 is already within 200, and it is rangeChanged that reports it.
    connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &SelectGiftFriendPage::onScroll);
    connect(viewModel_.get(), &ViewModelBase::changed, this, &SelectGiftFriendPage::rebuild);
    // Fills the list from the state before loading. The changed signal is connected by now, so
    // nothing load() reports is missed, even if it reports at once.
    rebuild();
    startDetached(viewModel_->load(), kTag, QStringLiteral("Open"));
}

SelectGiftFriendPage::~SelectGiftFriendPage()
{
    // Dropping viewModel_ alone would leave the model undisposed for as long as another holder
    // kept it.
    viewModel_->dispose();
}

void SelectGiftFriendPage::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const GiftRecipientPickerViewModel& picker = *viewModel_;
    const QList<GiftTarget> recent = picker.visibleRecent();
    const QList<GiftTarget> friends = picker.visibleFriends();
    // Read before the layout is emptied, for the last line to hand back to the scroll bar.
    const int scrolled = list_->verticalScrollBar()->value();
    // takeAt() gives up the layout item but not its widget, which stays a child of content and
    // would remain on screen unless hidden. Spacings and the final stretch are items without a
    // widget; they must go too, or they would pile up with each rebuild.
    while (QLayoutItem* item = items_->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->hide();
        delete item;
    }
    // deleteLater() waits for the event loop, so a section whose handler is still running is not
    // destroyed under it.
    for (QPointer<GiftRecipientSection>* section : {&recent_, &friends_}) {
        if (*section) {
            (*section)->hide();
            (*section)->deleteLater();
            *section = nullptr;
        }
    }
    QWidget* content = list_->widget();
    const auto onChosen = [](const GiftTarget& target) {
        startDetached(openGiftAmount(target), kTag, QStringLiteral("openGiftAmount"));
    };

    // Only the friends count here: a reload over listed friends keeps them without the large
    // spinner, while "Recent" may stand below it.
    if (picker.loading() && friends.isEmpty()) {
        items_->addSpacing(48);
        items_->addWidget(loading_, 0, Qt::AlignHCenter);
        loading_->show();
    }
    // One label serves both cases, and the error is tested first so that a failed load does not
    // read as "no friends". Rows that are still there stay below the error.
    QString message;
    if (picker.hasError()) {
        const QString fallback = texts.pick("出错了，请下拉重试。", "Something went wrong. Pull down to retry.");
        message = errorMessageOf(picker.error(), fallback).value_or(fallback);
    } else if (picker.isEmpty()) {
        message = texts.pick("暂无好友", "No friends to show");
    }
    if (!message.isEmpty()) {
        message_->setText(message);
        items_->addWidget(message_);
        message_->show();
    }
    if (!recent.isEmpty()) {
        recent_ = new GiftRecipientSection(QStringLiteral("giftRecentSection"), texts.pick("最近", "Recent"), recent,
                                           onChosen, content);
        items_->addWidget(recent_);
    }
    if (!friends.isEmpty()) {
        friends_ = new GiftRecipientSection(QStringLiteral("giftFriendsSection"), texts.pick("好友", "Friends"),
                                            friends, onChosen, content);
        items_->addWidget(friends_);
    }
    if (picker.loadingMore()) {
        items_->addSpacing(12);
        items_->addWidget(more_, 0, Qt::AlignHCenter);
        more_->show();
    }
    // Takes up the spare height when the rows are shorter than the view, which keeps them at the
    // top.
    items_->addStretch(1);
    content->adjustSize();
    list_->verticalScrollBar()->setValue(scrolled);
}

void SelectGiftFriendPage::onScroll()
{
    const QScrollBar* bar = list_->verticalScrollBar();
    // With a maximum of 1000, value 800 leaves exactly 200 and asks for nothing, while 801 leaves
    // 199 and does. Without a friends cursor no request is made.
    if (bar->maximum() - bar->value() < kPagingDistance && viewModel_->friendsCursor())
        startDetached(viewModel_->loadMore(), kTag, QStringLiteral("loadMore"));
}

}  // namespace quillo
