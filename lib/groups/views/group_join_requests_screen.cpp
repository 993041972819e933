/*
 * Builds a page that lists a group's pending join requests and lets the user approve or reject
 * each one. Up to two view models feed it: a change signal from either runs rebuild(), which works
 * out the state afresh and replaces the scrolled content, carrying over only the scroll position.
 * A row's click travels the other way, through a queued call to review(), which awaits the view
 * model and toasts the outcome. Since a rebuild deletes the buttons along with the content, their
 * handlers must not run inside the click itself.
 */
#include "lib/groups/views/group_join_requests_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/group_join_requests_view_model.h"
#include "lib/groups/views/group_join_request_row.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/group_repository.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupJoinRequestsScreen");
// An upper bound, not a fixed width: with the 16 margins, a 1000 wide area leaves 968, so the
// content stops at 720 with 124 free on each side, while a 400 wide area gives it 368.
constexpr int kContentWidth = 720;
constexpr int kCardMargin = 16;

QString genericError(const AppLocalizations& texts)
{
    return texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
}

// The parts are joined with + rather than filled into a template, so a group name containing "%1"
// appears as it stands. A group named Chess with 3 requests reads "Chess · 3 awaiting review".
QString headingOf(const QString& name, qint64 total, const AppLocalizations& texts)
{
    if (texts.isChinese())
        return name + QStringLiteral(" · 待审核 ") + QString::number(total);
    return name + QStringLiteral(" · ") + QString::number(total) + QStringLiteral(" awaiting review");
}

QString textButtonStyle()
{
    // The one arg() call fills both %1 marks, so a disabled button keeps the accent colour instead
    // of turning grey.
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 8px 16px; }"
                          "QPushButton:disabled { color: %1; }")
        .arg(brandAccentColor().name());
}

QPushButton* textButton(const QString& label, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(appFont(15, QFont::DemiBold));
    button->setStyleSheet(textButtonStyle());
    return button;
}

QLabel* plainLabel(const QString& text, int pixelSize, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Group names and error texts end up in these labels. Under QLabel's default AutoText, a name
    // that looks like HTML would be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(appFont(pixelSize));
    setThemedStyleSheet(label, [=](const AppThemeColors& themed) {
        return QStringLiteral("color: %1; background: transparent;").arg(themeTextColor(color, themed).name());
    });
    return label;
}

// Not a coroutine itself: it only picks which task to hand back, so the view model reference has
// to last no longer than this call, and review() can await both outcomes in one place.
QCoro::Task<JoinRequestReviewResult> startReview(const std::shared_ptr<GroupJoinRequestsViewModel>& viewModel,
                                                 GroupJoinRequest request, bool approve, QString language)
{
    if (approve)
        return viewModel->approve(std::move(request), std::move(language));
    return viewModel->reject(std::move(request), std::move(language));
}

// A padlock in the accent colour, 18 across, at `box`.
void paintLock(QPainter& painter, const QRectF& box, const QColor& color)
{
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF body(box.left() + 3, box.top() + 8, box.width() - 6, box.height() - 9);
    painter.drawRoundedRect(body, 2.5, 2.5);
    QPainterPath shackle;
    shackle.moveTo(body.left() + 3, body.top());
    shackle.lineTo(body.left() + 3, box.top() + 5.5);
    // The arc's rectangle is 9 high from box.top() + 1, so its middle lies at box.top() + 5.5,
    // just where the line before it ends. Starting at 180 degrees and sweeping -180 goes over the
    // top from left to right; a positive sweep would hang the loop downwards.
    shackle.arcTo(QRectF(body.left() + 3, box.top() + 1, body.width() - 6, 9), 180, -180);
    shackle.lineTo(body.right() - 3, body.top());
    painter.drawPath(shackle);
    painter.drawLine(QPointF(body.center().x(), body.center().y() - 1.5),
                     QPointF(body.center().x(), body.center().y() + 1.5));
}

// An open inbox tray, 48 across, at `box`.
void paintInbox(QPainter& painter, const QRectF& box, const QColor& color)
{
    QPen pen(color, 2.2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal l = box.left() + 6;
    const qreal r = box.right() - 6;
    const qreal t = box.top() + 10;
    const qreal b = box.bottom() - 8;
    // The height at which the tray's sides start to slope inwards. In a 56 high box t is 10 and b
    // is 48 from the top, so mid falls at 10 + 38 * 0.55 = 30.9.
    const qreal mid = t + (b - t) * 0.55;
    QPainterPath tray;
    tray.moveTo(l + 6, t);
    tray.lineTo(r - 6, t);
    tray.lineTo(r, mid);
    tray.lineTo(r, b);
    tray.lineTo(l, b);
    tray.lineTo(l, mid);
    tray.closeSubpath();
    painter.drawPath(tray);
    QPainterPath slot;
    // The slot starts and ends at mid on both sides, so its ends meet the corners of the tray
    // outline.
    slot.moveTo(l, mid);
    slot.lineTo(l + 11, mid);
    slot.lineTo(l + 14, mid + 5);
    slot.lineTo(r - 14, mid + 5);
    slot.lineTo(r - 11, mid);
    slot.lineTo(r, mid);
    painter.drawPath(slot);
}

}  // namespace

// ---- the state views --------------------------------------------------------

JoinRequestsLockedNotice::JoinRequestsLockedNotice(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("joinRequestsLockedNotice"));
    auto* row = new QHBoxLayout(this);
    // The left margin keeps the text clear of the lock, which paintEvent() draws from x 16 to 34;
    // the label starts at 44. Moving one means moving the other.
    row->setContentsMargins(44, 12, 14, 12);
    label_ = plainLabel(textOf(appTextsOf(this)), 13, themeColorsOf(this).appBarText, this);
    label_->setWordWrap(true);
    row->addWidget(label_, 1);
}

QString JoinRequestsLockedNotice::textOf(const AppLocalizations& texts)
{
    return texts.pick("群组锁定期间无法批准入群申请。", "Join requests can't be approved while this group is locked.");
}

void JoinRequestsLockedNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = brandAccentColor();
    tint.setAlphaF(isDarkTheme(this) ? 0.18 : 0.09);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    paintLock(painter, QRectF(16, (height() - 18) / 2.0, 18, 18), brandAccentColor());
}

JoinRequestsEmptyView::JoinRequestsEmptyView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("joinRequestsEmptyView"));
    auto* column = new QVBoxLayout(this);
    // The inbox is painted, not laid out, so the top margin has to reserve its space: it covers y
    // 36 to 92, and the label begins 12 below that.
    column->setContentsMargins(16, 104, 16, 40);
    const AppLocalizations texts = appTextsOf(this);
    label_ = plainLabel(texts.pick("暂无待审核的入群申请", "No pending join requests"), 15,
                        themeColorsOf(this).secondaryText, this);
    label_->setAlignment(Qt::AlignCenter);
    column->addWidget(label_);
}

void JoinRequestsEmptyView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = themeColorsOf(this).secondaryText;
    color.setAlphaF(0.7);
    paintInbox(painter, QRectF((width() - 56) / 2.0, 36, 56, 56), color);
}

JoinRequestsErrorView::JoinRequestsErrorView(QString message, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("joinRequestsErrorView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(8);
    // This stretch and the equal one after the button centre the text and Retry vertically in
    // whatever height the view is given.
    column->addStretch(1);
    label_ = plainLabel(message, 15, themeColorsOf(this).secondaryText, this);
    label_->setObjectName(QStringLiteral("joinRequestsErrorText"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    column->addWidget(label_);
    retry_ = textButton(appTextsOf(this).pick("重试", "Retry"), this);
    retry_->setObjectName(QStringLiteral("joinRequestsRetry"));
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// ---- the page ---------------------------------------------------------------

GroupJoinRequestsScreen::GroupJoinRequestsScreen(GroupConversation group, std::shared_ptr<GroupDetailViewModel> detail,
                                                 std::shared_ptr<GroupRepository> groups,
                                                 std::shared_ptr<ChatRepository> chats, QWidget* parent)
    : QWidget(parent), group_(std::move(group)), detail_(std::move(detail))
{
    setObjectName(QStringLiteral("groupJoinRequestsScreen"));
    ServiceLocator& locator = ServiceLocator::instance();
    // A repository passed in wins over the registered one. If neither exists the pointer stays
    // null and is handed to the view model like that.
    if (!groups && locator.isRegistered<GroupRepository>())
        groups = locator.get<GroupRepository>();
    if (!chats && locator.isRegistered<ChatRepository>())
        chats = locator.get<ChatRepository>();
    // currentGroup() reads detail_ and group_, so both must be set before this; the initialiser
    // list has done that.
    viewModel_ = std::make_shared<GroupJoinRequestsViewModel>(std::move(groups), std::move(chats), currentGroup());

    const AppLocalizations texts = appTextsOf(this);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(body);
    spinnerPage_ = new QWidget(stack_);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage_);
    spinner_ = new ActivitySpinner(28, 3, spinnerPage_);
    spinner_->setObjectName(QStringLiteral("joinRequestsSpinner"));
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    stack_->addWidget(spinnerPage_);
    scroll_ = new QScrollArea(stack_);
    scroll_->setObjectName(QStringLiteral("joinRequestsScroll"));
    // Lets the content grow to the viewport, which gives the error view spare height to centre
    // itself in.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    stack_->addWidget(scroll_);
    column->addWidget(stack_, 1);

    page_ = new AppBackButton(texts.pick("入群申请", "Join requests"), body, QStringLiteral("/chats"), this);
    body->setParent(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);

    // Labels are given their text when they are built, so a change of texts needs both a new title
    // and a full rebuild.
    new TextsWatcher(this, [this] {
        page_->setTitle(appTextsOf(this).pick("入群申请", "Join requests"));
        rebuild();
    });
    // The group's view model may be null. The page then works from group_, and its name and lock
    // state come from that record alone.
    if (detail_)
        connect(detail_.get(), &ViewModelBase::changed, this, [this] { rebuild(); });
    connect(viewModel_.get(), &ViewModelBase::changed, this, [this] { rebuild(); });
    // Runs once by hand so that the page has content before any signal arrives. The load starts
    // last, with the connections already in place, so no change it reports is missed.
    rebuild();
    startDetached(viewModel_->loadPage(true), kTag, QStringLiteral("firstPage"));
}

GroupJoinRequestsScreen::~GroupJoinRequestsScreen()
{
    // Closing stops following both; only the page's own view model goes.
    if (detail_)
        disconnect(detail_.get(), nullptr, this, nullptr);
    // Disconnected before dispose(), so a change signalled while disposing cannot start a rebuild
    // on a page that is being destroyed.
    disconnect(viewModel_.get(), nullptr, this, nullptr);
    viewModel_->dispose();
}

// Asked anew on each use rather than cached, so a rename or a lock in the group's view model shows
// up at the next rebuild and in review().
GroupConversation GroupJoinRequestsScreen::currentGroup() const
{
    if (detail_)
        return detail_->group();
    return group_;
}

bool GroupJoinRequestsScreen::isLocked() const
{
    return currentGroup()->lockedAt.has_value();
}

QList<GroupJoinRequestRow*> GroupJoinRequestsScreen::rows() const
{
    // list_ is a QPointer and turns null when its content is deleted, so this also covers the
    // error state and a list without requests.
    if (!list_)
        return {};
    return list_->rows();
}

// Reads everything from the view models and may be called at any time after the constructor has
// set up the stack. Loading and Error apply only while there are no items: if a reload fails with
// 5 requests on show, the state stays List and those 5 remain.
void GroupJoinRequestsScreen::rebuild()
{
    const GroupJoinRequestsViewModel& model = *viewModel_;
    const bool empty = model.items().isEmpty();
    const AppLocalizations texts = appTextsOf(this);
    State next = State::List;
    if (model.loading() && empty)
        next = State::Loading;
    else if (model.loadFailed() && empty)
        next = State::Error;
    state_ = next;
    // Loading only flips the stack to the spinner; whatever the scroll area held stays there until
    // the next pass that ends in Error or List.
    if (next == State::Loading) {
        stack_->setCurrentWidget(spinnerPage_);
        return;
    }
    // Must be read before the content is taken out, since the scroll range shrinks without it. It
    // is put back at the end, where setValue() clamps it to the range of the new content.
    const int scrolled = scroll_->verticalScrollBar()->value();
    // The previous content goes at once; every button handler runs queued,
    // so no signal of it is on the stack here.
    delete scroll_->takeWidget();
    errorView_ = nullptr;
    if (next == State::Error) {
        // errorMessageOf() may return no text; the error view still needs some, so the generic
        // sentence stands in.
        const QString message = errorMessageOf(model.error(), genericError(texts)).value_or(genericError(texts));
        auto* holder = new QWidget();
        auto* holderColumn = new QVBoxLayout(holder);
        holderColumn->setContentsMargins(0, 0, 0, 0);
        errorView_ = new JoinRequestsErrorView(message, holder);
        holderColumn->addWidget(errorView_);
        connect(
            errorView_->retryButton(), &QAbstractButton::clicked, this,
            [this] { startDetached(viewModel_->loadPage(true), kTag, QStringLiteral("retry")); }, Qt::QueuedConnection);
        scroll_->setWidget(holder);
    } else {
        scroll_->setWidget(buildList());
    }
    stack_->setCurrentWidget(scroll_);
    scroll_->verticalScrollBar()->setValue(scrolled);
}

// Returns a new widget without a parent; rebuild() passes it to the scroll area, which takes
// ownership. The pointers to the parts are set here, and those not shown in this pass are null.
QWidget* GroupJoinRequestsScreen::buildList()
{
    const GroupJoinRequestsViewModel& model = *viewModel_;
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    const GroupConversation group = currentGroup();
    const bool locked = isLocked();

    auto* outer = new QWidget();
    outer->setObjectName(QStringLiteral("joinRequestsContent"));
    auto* centring = new QHBoxLayout(outer);
    centring->setContentsMargins(kCardMargin, 12, kCardMargin, 24);
    auto* content = new QWidget(outer);
    content->setMaximumWidth(kContentWidth);
    centring->addWidget(content, 1);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    heading_ = plainLabel(headingOf(group->name, model.total(), texts), 14, colors.secondaryText, content);
    heading_->setObjectName(QStringLiteral("joinRequestsHeading"));
    heading_->setContentsMargins(4, 0, 4, 0);
    column->addWidget(heading_);

    lockedNotice_ = nullptr;
    if (locked) {
        lockedNotice_ = new JoinRequestsLockedNotice(content);
        column->addWidget(lockedNotice_);
    }

    list_ = nullptr;
    emptyView_ = nullptr;
    if (!model.items().isEmpty()) {
        // The row callbacks hold a guarded pointer to the page and their own copy of the request,
        // so they depend on neither the row nor the model's item list staying alive.
        QPointer<GroupJoinRequestsScreen> self(this);
        QList<GroupJoinRequestRow::Inputs> rows;
        for (const GroupJoinRequest& request : model.items()) {
            GroupJoinRequestRow::Inputs inputs;
            inputs.request = request;
            inputs.reviewing = model.isReviewing(request);
            inputs.locked = locked;
            // Queued on the page: the review rebuilds the list, which deletes
            // the row whose button is still being clicked.
            inputs.onReview = [self, request](bool approve) {
                if (!self)
                    return;
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, request, approve] {
                        // Checked again because the page can be closed between the click and the
                        // queued call.
                        if (self)
                            startDetached(self->review(request, approve), kTag, QStringLiteral("review"));
                    },
                    Qt::QueuedConnection);
            };
            rows << inputs;
        }
        list_ = new GroupJoinRequestList(std::move(rows), content);
        column->addWidget(list_);
    } else {
        emptyView_ = new JoinRequestsEmptyView(content);
        column->addWidget(emptyView_);
    }

    loadMore_ = nullptr;
    loadMoreSpinner_ = nullptr;
    // Offered below an empty list too, since only hasMore() decides. While a further page loads,
    // the button stays in place at its fixed height, disabled and without text, with the spinner
    // laid out inside it.
    if (model.hasMore()) {
        auto* more = textButton(texts.pick("加载更多", "Load more"), content);
        more->setObjectName(QStringLiteral("joinRequestsLoadMore"));
        more->setFixedHeight(40);
        loadMore_ = more;
        if (model.loadingMore()) {
            more->setText(QString());
            more->setEnabled(false);
            auto* spin = new ActivitySpinner(18, 2, more);
            spin->setObjectName(QStringLiteral("joinRequestsLoadMoreSpinner"));
            auto* spinRow = new QHBoxLayout(more);
            spinRow->setContentsMargins(0, 0, 0, 0);
            spinRow->addWidget(spin, 0, Qt::AlignCenter);
            loadMoreSpinner_ = spin;
        }
        connect(
            more, &QAbstractButton::clicked, this,
            [this] { startDetached(viewModel_->loadPage(false), kTag, QStringLiteral("loadMore")); },
            Qt::QueuedConnection);
        column->addWidget(more, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return outer;
}

QCoro::Task<void> GroupJoinRequestsScreen::review(GroupJoinRequest request, bool approve)
{
    // Kept in the coroutine's own frame, so it can still be tested after the await, when this may
    // no longer exist.
    QPointer<GroupJoinRequestsScreen> self(this);
    const AppLocalizations texts = appTextsOf(this);
    // Looks at the lock afresh, as the group may have been locked after the row was drawn. Reject
    // is let through on a locked group.
    if (approve && isLocked()) {
        showToast(JoinRequestsLockedNotice::textOf(texts));
        co_return;
    }
    const QString language = apiLanguageCode(texts);
    auto reviewing = startReview(viewModel_, std::move(request), approve, language);
    const JoinRequestReviewResult result = co_await std::move(reviewing);
    // Closed (or covered by another page) meanwhile: nobody to tell.
    if (!self || !self->isVisible())
        co_return;
    // Uses only locals from here on: texts and approve live in the coroutine. A failure shows the
    // result's own message, or the generic one if it has none.
    if (result.ok && approve)
        showToast(texts.pick("已同意入群申请", "Join request approved"));
    else if (result.ok)
        showToast(texts.pick("已拒绝入群申请", "Join request rejected"));
    else
        showToast(result.message.value_or(genericError(texts)));
}

}  // namespace quillo
