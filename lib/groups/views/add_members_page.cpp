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
constexpr int kRowHeight = 64;
constexpr int kAvatarSize = 44;
constexpr int kSide = 16;

TextLanguage languageOf(const AppLocalizations& texts)
{
    return texts.isChinese() ? TextLanguage::Chinese : TextLanguage::English;
}

// One friend to tick: the avatar with the presence mark, the name, the
// online line and the round check mark; a line under every row but the last.
class CandidateRow : public QAbstractButton {
public:
    CandidateRow(UserSummary user, bool selected, bool divider, QWidget* parent)
        : QAbstractButton(parent), user_(std::move(user)), selected_(selected), divider_(divider)
    {
        setObjectName(QStringLiteral("addMembersRow"));
        setCheckable(false);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kRowHeight);
        const AppLocalizations texts = appTextsOf(this);
        setText(userDisplayName(user_, languageOf(texts)));
        setAccessibleName(text());
        UserAvatarConfig config;
        config.name = userProfileName(user_, languageOf(texts));
        if (!user_->avatarUrl.isEmpty())
            config.avatarUrl = user_->avatarUrl;
        config.size = kAvatarSize;
        config.showPresence = true;
        config.online = user_->online;
        config.deleted = user_->deleted;
        auto* avatar = new UserAvatar(config, this);
        avatar->move(kSide, (kRowHeight - kAvatarSize) / 2);
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    const UserSummary& user() const { return user_; }
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        const AppLocalizations texts = appTextsOf(this);
        const int left = kSide + kAvatarSize + 12;
        const int right = width() - kSide - 24 - 12;
        painter.setPen(colors.appBarText);
        painter.setFont(appFont(15, QFont::DemiBold));
        const QFontMetrics metrics(painter.font());
        painter.drawText(QRect(left, 12, right - left, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text(), Qt::ElideRight, right - left));
        painter.setPen(colors.secondaryText);
        painter.setFont(appFont(13));
        painter.drawText(QRect(left, 34, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter,
                         user_->online ? texts.pick("在线", "Online") : texts.pick("离线", "Offline"));
        const QRectF mark(width() - kSide - 24, (height() - 24) / 2.0, 24, 24);
        if (selected_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.primary);
            painter.drawEllipse(mark);
            QPen tick(colors.onPrimary, 2);
            tick.setCapStyle(Qt::RoundCap);
            tick.setJoinStyle(Qt::RoundJoin);
            painter.setPen(tick);
            QPolygonF check;
            check << QPointF(mark.left() + 7, mark.center().y()) << QPointF(mark.left() + 10.5, mark.bottom() - 8)
                  << QPointF(mark.right() - 6.5, mark.top() + 8);
            painter.drawPolyline(check);
        } else {
            painter.setPen(QPen(colors.line, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
        }
        if (divider_) {
            painter.setPen(QPen(colors.line, 1));
            painter.drawLine(QPointF(left, height() - 0.5), QPointF(width() - kSide, height() - 0.5));
        }
    }

private:
    UserSummary user_;
    bool selected_;
    bool divider_;
};

// The chosen friends' chips, wrapped onto as many lines as they need.
class ChipsRow : public QWidget {
public:
    static constexpr int kGap = 8;

    explicit ChipsRow(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("addMembersChips"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QList<SelectedFriendChip*> chips() const { return findChildren<SelectedFriendChip*>(Qt::FindDirectChildrenOnly); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return QSize(400, place(std::max(width(), 400), false)); }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
    int place(int width, bool move) const
    {
        int x = 0;
        int y = 0;
        bool any = false;
        for (SelectedFriendChip* chip : chips()) {
            if (chip->isHidden())
                continue;
            const int w = chip->sizeHint().width();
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

    stack_ = new QStackedWidget(body);
    stack_->setObjectName(QStringLiteral("addMembersListArea"));
    auto* loading = new QWidget(stack_);
    auto* loadingLayout = new QVBoxLayout(loading);
    spinner_ = new ActivitySpinner(28, 3, loading);
    spinner_->setObjectName(QStringLiteral("addMembersSpinner"));
    loadingLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    stack_->addWidget(loading);

    scroll_ = new QScrollArea(stack_);
    scroll_->setObjectName(QStringLiteral("addMembersScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* listBody = new QWidget();
    auto* listColumn = new QVBoxLayout(listBody);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(6);
    sectionTitle_ = new QLabel(texts.pick("好友", "Friends"), listBody);
    sectionTitle_->setObjectName(QStringLiteral("addMembersSectionTitle"));
    sectionTitle_->setFont(appFont(13, QFont::DemiBold));
    listColumn->addWidget(sectionTitle_);
    rowsHolder_ = new QWidget(listBody);
    rowsHolder_->setObjectName(QStringLiteral("addMembersCard"));
    rowsHolder_->setAttribute(Qt::WA_StyledBackground);
    rowsHolder_->setStyleSheet(QStringLiteral("#addMembersCard { background: %1; border-radius: 14px; }")
                                   .arg(themeColorsOf(this).surface.name()));
    rowsLayout_ = new QVBoxLayout(rowsHolder_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    listColumn->addWidget(rowsHolder_);
    listColumn->addStretch(1);
    scroll_->setWidget(listBody);
    stack_->addWidget(scroll_);

    message_ = new QLabel(stack_);
    message_->setObjectName(QStringLiteral("addMembersMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setFont(appFont(15));
    stack_->addWidget(message_);

    auto* error = new QWidget(stack_);
    auto* errorLayout = new QVBoxLayout(error);
    errorLayout->addStretch(1);
    errorText_ = new QLabel(error);
    errorText_->setObjectName(QStringLiteral("addMembersError"));
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    errorText_->setFont(appFont(15));
    errorLayout->addWidget(errorText_);
    auto* retry = new QPushButton(texts.pick("重试", "Retry"), error);
    retry->setObjectName(QStringLiteral("addMembersRetry"));
    retry->setMinimumHeight(40);
    retry_ = retry;
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    stack_->addWidget(error);
    column->addWidget(stack_, 1);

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

    connect(retry, &QPushButton::clicked, this, &AddMembersPage::retry);
    connect(add_, &QPushButton::clicked, this, &AddMembersPage::confirm);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });
    if (state_->picker)
        connect(state_->picker.get(), &ViewModelBase::changed, this, [this] { rebuild(); });

    if (state_->picker) {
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
    } else {
        state_->membersLoading = false;
        state_->membersError = true;
    }
    rebuild();
}

AddMembersPage::~AddMembersPage()
{
    *alive_ = false;
    if (state_->picker)
        state_->picker->dispose();
}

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

QList<QAbstractButton*> AddMembersPage::rows() const
{
    return rows_;
}

AddMembersPage::Area AddMembersPage::area() const
{
    return static_cast<Area>(stack_->currentIndex());
}

void AddMembersPage::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const std::shared_ptr<FriendsPickerViewModel>& picker = state_->picker;
    const QList<UserSummary> shown = candidates();
    const QList<UserSummary> picked = chosen();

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
    chips_->setVisible(!picked.isEmpty());
    chips_->updateGeometry();
    if (!picked.isEmpty())
        chips_->resize(chips_->width(), chips_->heightForWidth(chips_->width()));

    for (QAbstractButton* row : std::as_const(rows_)) {
        row->hide();
        rowsLayout_->removeWidget(row);
        row->deleteLater();
    }
    rows_.clear();

    const bool loading = !picker || picker->loading() || state_->membersLoading;
    const bool failed = !picker || picker->loadError() || state_->membersError;
    if (picker && loading) {
        stack_->setCurrentIndex(static_cast<int>(Area::Loading));
    } else if (!failed) {
        if (!shown.isEmpty()) {
            stack_->setCurrentIndex(static_cast<int>(Area::List));
            for (qsizetype i = 0; i < shown.size(); ++i) {
                const QString id = shown[i]->id;
                auto* row = new CandidateRow(shown[i], picker->isSelected(id), i != shown.size() - 1, rowsHolder_);
                connect(row, &QAbstractButton::clicked, this, [weak, id] {
                    if (const auto state = weak.lock(); state && state->picker)
                        state->picker->toggleSelected(id);
                });
                rowsLayout_->addWidget(row);
                rows_ << row;
            }
        } else {
            stack_->setCurrentIndex(static_cast<int>(Area::Message));
            if (picker->friends().isEmpty())
                message_->setText(texts.pick("你还没有好友", "You don't have any friends yet"));
            else if (!picker->query().trimmed().isEmpty())
                message_->setText(texts.pick("未找到结果", "No results found"));
            else
                message_->setText(texts.pick("所有联系人都已在群组中", "Everyone is already in this group"));
        }
    } else {
        stack_->setCurrentIndex(static_cast<int>(Area::Error));
        const QString fallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
        std::optional<ApiError> error;
        if (picker)
            error = picker->apiError();
        if (!error)
            error = state_->membersApiError;
        errorText_->setText(errorMessageOf(error, fallback).value_or(fallback));
    }

    const int count = static_cast<int>(picked.size());
    add_->setText(texts.pick(QStringLiteral("添加 %1 人到群组"), QStringLiteral("Add %1 to the group")).arg(count));
    add_->setEnabled(count > 0);
}

void AddMembersPage::maybeLoadMore()
{
    const QScrollBar* bar = scroll_->verticalScrollBar();
    if (!state_->picker || bar->maximum() - bar->value() >= kPagingDistance)
        return;
    startDetached(state_->picker->loadNextPage(), kTag, QStringLiteral("next page"));
}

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

void AddMembersPage::confirm()
{
    const QList<UserSummary> picked = chosen();
    if (picked.isEmpty())
        return;
    emit finished(picked);
    ChosenMembers answer;
    answer.users = picked;
    AppRouter* router = AppRouter::of(this);
    if (router && router->topPage() == this)
        router->pop(QVariant::fromValue(answer));
}

}  // namespace quillo
