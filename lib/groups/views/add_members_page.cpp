/*
 * Lets the user pick friends to add to a group, with loads, filter and widgets fed from one shared
 * state object. The constructor builds the widgets once, starts the loads and draws; after that,
 * picker changes and the loads' callback lead back to rebuild(), which derives the lists afresh
 * and redraws chips, list area and button. Input goes the other way: search text and chip taps go
 * to the picker, whose change signal brings the result back. Callbacks that may outlive the page
 * hold weak references. confirm() hands the result over by signal, then by closing the route.
 */
#include "lib/groups/views/add_members_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/views/selected_friend_chip.h"
#include "lib/groups/group_member_route_args.h"
#include "lib/groups/views/friend_pick_list.h"
#include "lib/transport/repositories/group_repository.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("AddMembersPage");
constexpr int kSide = 16;

// Friends' names are chosen by TextLanguage, the page's own texts by AppLocalizations; whatever is
// not Chinese counts as English here.
TextLanguage languageOf(const AppLocalizations& texts)
{
    return texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English;
}

// The chosen friends' chips, wrapped onto as many lines as they need.
class ChipsRow : public QWidget {
public:
    // Used both between chips on a line and between the lines.
    static constexpr int kGap = 8;

    explicit ChipsRow(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("addMembersChips"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Looked up afresh on each call, so there is no second list to keep in step. The result can
    // include old chips that wait for deletion; place() skips them because they are hidden.
    QList<SelectedFriendChip*> chips() const { return findChildren<SelectedFriendChip*>(Qt::FindDirectChildrenOnly); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    // Measures for at least 400 pixels, so a row that has not been laid out yet does not ask for
    // the height of one chip per line.
    QSize sizeHint() const override { return QSize(400, place(std::max(width(), 400), false)); }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
    // Runs the wrap and returns the height it needs; chips are moved only when `move` is set, so
    // size queries from a layout change nothing. With width 300 and three chips of 120, the first
    // two start at 0 and 128; the third would end at 376, so it opens a second line.
    int place(int width, bool move) const
    {
        int x = 0;
        int y = 0;
        bool any = false;
        for (SelectedFriendChip* chip : chips()) {
            // rebuild() hides replaced chips and deletes them later, so they can still be children
            // here. isHidden() is true only after an explicit hide, so chips on a page not yet
            // shown still count.
            if (chip->isHidden())
                continue;
            const int w = chip->sizeHint().width();
            // The test on x keeps a chip wider than the whole row on the current line when it is
            // the first there; otherwise an empty line would come before it.
            if (x > 0 && x + w > width) {
                x = 0;
                y += SelectedFriendChip::kHeight + kGap;
            }
            if (move)
                chip->setGeometry(x, y, w, SelectedFriendChip::kHeight);
            x += w + kGap;
            any = true;
        }
        return any ? y + SelectedFriendChip::kHeight : 0;
    }
};

// The given object wins, then the registered one. The result is null when neither exists, so
// callers have to cope with null.
template <typename T> std::shared_ptr<T> givenOrLocated(const std::shared_ptr<T>& given)
{
    if (given)
        return given;
    auto& locator = ServiceLocator::instance();
    return locator.isRegistered<T>() ? locator.get<T>() : nullptr;
}

}  // namespace

AddMembersPage::AddMembersPage(GroupConversation group, std::shared_ptr<FriendsPickerViewModel> picker,
                               std::shared_ptr<GroupRepository> groups, QWidget* parent)
    : QWidget(parent), group_(std::move(group)), state_(std::make_shared<AddMembersState>()),
      groups_(givenOrLocated(groups))
{
    setObjectName(QStringLiteral("addMembersPage"));
    // Read from the member, because the `group` parameter has already been moved from.
    state_->groupId = group_->id;
    state_->picker = givenOrLocated(picker);
    const AppLocalizations texts = appTextsOf(this);

    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kSide, 0, kSide, 12);
    column->setSpacing(10);
    subtitle_ = new QLabel(body);
    subtitle_->setObjectName(QStringLiteral("addMembersSubtitle"));
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setFont(appFont(13));
    subtitle_->setText(group_->name + QStringLiteral(" · ") + QString::number(group_->members.size()) +
                       texts.pick(" 位成员", " members"));
    column->addWidget(subtitle_);

    SearchFieldOptions options;
    options.hint = texts.pick("搜索好友", "Search friends");
    // The search field's callback holds the state weakly, so the field does not keep the state and
    // its picker alive.
    std::weak_ptr<AddMembersState> weak = state_;
    options.onChanged = [weak](const QString& text) {
        if (const auto state = weak.lock(); state && state->picker)
            onFriendsPickerSearchChanged(state->picker, text);
    };
    search_ = new SearchField(std::move(options), body);
    search_->setObjectName(QStringLiteral("addMembersSearch"));
    column->addWidget(search_);

    chips_ = new ChipsRow(body);
    column->addWidget(chips_);

    FriendPickArea::Options listOptions;
    listOptions.namePrefix = QStringLiteral("addMembers");
    listOptions.listTitle = texts.pick("好友", "Friends");
    listOptions.cardColour = themeColorsOf(this).surface;
    list_ = std::make_unique<FriendPickArea>(std::move(listOptions), texts, body);
    column->addWidget(list_->stack(), 1);

    add_ = new QPushButton(body);
    add_->setObjectName(QStringLiteral("addMembersButton"));
    add_->setMinimumHeight(48);
    add_->setFont(appFont(15, QFont::DemiBold));
    column->addWidget(add_);

    page_ = new AppBackButton(texts.pick("添加成员", "Add member"), body, QStringLiteral("/chats"), this);
    body->setParent(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);

    connect(list_->retry(), &QPushButton::clicked, this, &AddMembersPage::retry);
    connect(add_, &QPushButton::clicked, this, &AddMembersPage::confirm);
    connect(list_->scroll()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });
    // Connected before the loads start, so that no change they cause is missed.
    if (state_->picker)
        connect(state_->picker.get(), &ViewModelBase::changed, this, [this] { rebuild(); });

    if (state_->picker) {
        AddMembersHost host;
        std::weak_ptr<bool> alive = alive_;
        QPointer<AddMembersPage> self(this);
        // Loads can finish after the page is gone. They ask this flag through a weak pointer, so
        // both a cleared flag and a freed one answer false.
        host.isShown = [alive] { return !alive.expired() && *alive.lock(); };
        host.rebuild = [self] {
            if (self)
                self->rebuild();
        };
        host.groups = groups_;
        startAddMembersLoads(state_, host);
    } else {
        // Without a picker no load is started; these flags put the state into failure, so that it
        // does not claim to be loading forever.
        state_->membersLoading = false;
        state_->membersError = true;
    }
    rebuild();
}

// The flag is cleared first, so whatever dispose() sets off already sees the page as gone. A
// picker passed to the constructor is disposed as well, so it must not be one that another page
// still needs.
AddMembersPage::~AddMembersPage()
{
    *alive_ = false;
    if (state_->picker)
        state_->picker->dispose();
}

// Computed on each call from the picker's loaded friends, in their order. The name shown in the
// current language is searched for the query anywhere inside it: " AN " becomes "an" and matches
// "Diana". A blank query matches everyone.
QList<UserSummary> AddMembersPage::candidates() const
{
    QList<UserSummary> found;
    if (!state_->picker)
        return found;
    const QString query = state_->picker->query().trimmed().toLower();
    const TextLanguage language = languageOf(appTextsOf(this));
    for (const UserSummary& user : state_->picker->friends()) {
        if (state_->existingMemberIds.contains(user->id))
            continue;
        if (!query.isEmpty() && !userDisplayName(user, language).toLower().contains(query))
            continue;
        found << user;
    }
    return found;
}

// Filters candidates() rather than all friends, so a ticked friend whom the search hides is left
// out of the chips, the count and the answer; the tick itself stays in the picker.
QList<UserSummary> AddMembersPage::chosen() const
{
    QList<UserSummary> picked;
    if (!state_->picker)
        return picked;
    for (const UserSummary& user : candidates()) {
        if (state_->picker->isSelected(user->id))
            picked << user;
    }
    return picked;
}

QStackedWidget* AddMembersPage::listArea() const
{
    return list_->stack();
}

ActivitySpinner* AddMembersPage::spinner() const
{
    return list_->spinner();
}

QLabel* AddMembersPage::message() const
{
    return list_->message();
}

QLabel* AddMembersPage::errorText() const
{
    return list_->errorText();
}

QAbstractButton* AddMembersPage::retryButton() const
{
    return list_->retry();
}

QScrollArea* AddMembersPage::scrollArea() const
{
    return list_->scroll();
}

QList<QAbstractButton*> AddMembersPage::rows() const
{
    return list_->rows();
}

// The stack's page index is read directly as an Area, so the pages of the list area must stay in
// the order of that enum.
AddMembersPage::Area AddMembersPage::area() const
{
    return static_cast<Area>(list_->stack()->currentIndex());
}

// Redraws everything that depends on the state. It can run from inside a chip's own tap, by way of
// the picker's change signal, and it changes neither selection nor query.
void AddMembersPage::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const std::shared_ptr<FriendsPickerViewModel>& picker = state_->picker;
    const QList<UserSummary> shown = candidates();
    const QList<UserSummary> picked = chosen();

    // Deletion is deferred because one of these chips may be the sender whose callback led here.
    for (SelectedFriendChip* chip : chips_->findChildren<SelectedFriendChip*>(Qt::FindDirectChildrenOnly)) {
        chip->hide();
        chip->deleteLater();
    }
    std::weak_ptr<AddMembersState> weak = state_;
    for (const UserSummary& user : picked) {
        const QString id = user->id;
        auto* chip = new SelectedFriendChip(
            user,
            [weak, id] {
                if (const auto state = weak.lock(); state && state->picker)
                    state->picker->toggleSelected(id);
            },
            chips_);
        chip->show();
    }
    // A hidden row takes no part in the column layout, so an empty selection leaves no gap above
    // the list.
    chips_->setVisible(!picked.isEmpty());
    chips_->updateGeometry();
    if (!picked.isEmpty())
        chips_->resize(chips_->width(), chips_->heightForWidth(chips_->width()));

    list_->clearRows();

    // A missing picker counts as both loading and failed; the `picker &&` in the branch below then
    // sends it to the error part instead of an endless spinner.
    const bool loading = !picker || picker->loading() || state_->membersLoading;
    const bool failed = !picker || picker->loadError() || state_->membersError;
    if (picker && loading) {
        list_->show(FriendPickArea::Part::Loading);
    } else if (!failed) {
        if (!shown.isEmpty()) {
            list_->showRows(shown, picker);
        } else {
            list_->show(FriendPickArea::Part::Message);
            QLabel* message = list_->message();
            // The order matters: having no friends at all is reported even while a query is typed.
            // The last text is left for friends who exist, with no query, but are all members
            // already.
            if (picker->friends().isEmpty())
                message->setText(texts.pick("你还没有好友", "You don't have any friends yet"));
            else if (!picker->query().trimmed().isEmpty())
                message->setText(texts.pick("未找到结果", "No results found"));
            else
                message->setText(texts.pick("所有联系人都已在群组中", "Everyone is already in this group"));
        }
    } else {
        list_->show(FriendPickArea::Part::Error);
        const QString fallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
        // The picker's error comes before the member load's, and the general text stands in when
        // neither has a message to give.
        std::optional<ApiError> error;
        if (picker)
            error = picker->apiError();
        if (!error)
            error = state_->membersApiError;
        list_->errorText()->setText(errorMessageOf(error, fallback).value_or(fallback));
    }

    const int count = static_cast<int>(picked.size());
    add_->setText(texts.pick(QStringLiteral("添加 %1 人到群组"), QStringLiteral("Add %1 to the group")).arg(count));
    add_->setEnabled(count > 0);
}

void AddMembersPage::maybeLoadMore()
{
    // Less than kPagingDistance from the end asks for the next page: with a maximum of 1000, a
    // value of 850 leaves 150 and loads, while 800 leaves 200 and does not.
    const QScrollBar* bar = list_->scroll()->verticalScrollBar();
    if (!state_->picker || bar->maximum() - bar->value() >= kPagingDistance)
        return;
    startDetached(state_->picker->loadNextPage(), kTag, QStringLiteral("next page"));
}

// Clears the member load's failure before both loads start again, since a leftover flag would keep
// the error part on screen. Without a picker there is nothing to start, and the error stays.
void AddMembersPage::retry()
{
    if (!state_->picker)
        return;
    state_->membersError = false;
    state_->membersApiError.reset();
    AddMembersHost host;
    std::weak_ptr<bool> alive = alive_;
    QPointer<AddMembersPage> self(this);
    host.isShown = [alive] { return !alive.expired() && *alive.lock(); };
    host.rebuild = [self] {
        if (self)
            self->rebuild();
    };
    host.groups = groups_;
    startAddMembersLoads(state_, host);
    rebuild();
}

// The list is taken once, so the signal and the route's answer carry the same friends. An empty
// choice does nothing, also when this is called without the button.
void AddMembersPage::confirm()
{
    const QList<UserSummary> picked = chosen();
    if (picked.isEmpty())
        return;
    emit finished(picked);
    ChosenMembers answer;
    answer.users = picked;
    AppRouter* router = AppRouter::of(this);
    // Checked after the signal, whose receivers may have changed the routes; a pop while another
    // page is on top would close that page instead.
    if (router && router->topPage() == this)
        router->pop(QVariant::fromValue(answer));
}

}  // namespace quillo
