/*
 * Shows the bottom sheet in which the user sees a group and joins it, asks to join or opens its
 * chat. showGroupInviteJoinSheet() creates the sheet and awaits its answer. load() and join() run
 * coroutines that change the preview, the error text and the loading and joining flags; rebuild()
 * turns these into what is visible, so a change to them needs a rebuild() after it. Repository
 * events about the same conversation load the preview again. finish() closes the sheet with a
 * conversation id and takes effect only once.
 */
#include "lib/groups/views/group_invite_join_sheet.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/groups/group_invites.h"
#include "lib/groups/views/group_invite_avatar.h"
#include "lib/models/json_reader.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/group_repository.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quillo {
namespace {

const QColor kAccent(0x17, 0x7E, 0xFE);
const QColor kRed(0xE5, 0x48, 0x4D);

// A nested conversation object settles the answer: if it has no id the result is empty, even when
// the payload also carries a "conversationId".
QString payloadConversationId(const QJsonObject& payload)
{
    const QJsonValue conversation = payload.value(QStringLiteral("conversation"));
    if (conversation.isObject())
        return jsonTextForm(conversation.toObject().value(QStringLiteral("id"))).value_or(QString());
    if (payload.contains(QStringLiteral("id")))
        return jsonTextForm(payload.value(QStringLiteral("id"))).value_or(QString());
    return jsonTextForm(payload.value(QStringLiteral("conversationId"))).value_or(QString());
}

QString labelStyle(const QColor& color)
{
    // The background and border are reset so that a style sheet further up doesn't give the text a
    // box. The flat retry button uses this style too.
    return QStringLiteral("color: %1; background: transparent; border: none;").arg(cssColor(color));
}

}  // namespace

InviteStatusNote::InviteStatusNote(bool dark, QWidget* parent)
    : QWidget(parent), dark_(dark), icon_(new QLabel(this)), label_(new QLabel(this))
{
    setObjectName(QStringLiteral("inviteStatusNote"));
    // A minimum only, so a text that wraps onto more lines can make the note taller.
    setMinimumHeight(52);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);
    icon_->setFixedSize(20, 20);
    label_->setObjectName(QStringLiteral("inviteStatusNoteText"));
    label_->setWordWrap(true);
    label_->setFont(appFont(13, QFont::Medium));
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 1);
}

// Must run before the note is shown, as the constructor leaves the icon and text empty. Declined
// and Full share the cross and the red; only the text tells them apart.
void InviteStatusNote::setKind(Kind kind, const QString& text)
{
    kind_ = kind;
    const char* suffix = dark_ ? "dark" : "light";
    const bool pending = kind == Kind::Pending;
    iconPath_ = QStringLiteral(":/assets/icons/bug085_%1_%2.svg")
                    .arg(pending ? QStringLiteral("clock") : QStringLiteral("x"), QString::fromLatin1(suffix));
    icon_->setPixmap(QIcon(iconPath_).pixmap(20, 20));
    label_->setText(text);
    label_->setStyleSheet(labelStyle(pending ? kAccent : kRed));
    update();
}

void InviteStatusNote::setDark(bool dark)
{
    if (dark == dark_)
        return;
    // Stored before setKind(), which picks the icon file by it. The note's own text is passed back
    // in, so a change of theme keeps the wording.
    dark_ = dark;
    setKind(kind_, label_->text());
}

QString InviteStatusNote::text() const
{
    return label_->text();
}

void InviteStatusNote::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The same colour as the text but mostly transparent; the dark theme takes more of it, 0.18
    // instead of 0.08.
    QColor ground = kind_ == Kind::Pending ? kAccent : kRed;
    ground.setAlphaF(dark_ ? 0.18 : 0.08);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(path, ground);
}

// With an initial preview the sheet shows the group at once and starts no load of its own. Without
// one, loading_ begins as true, so the first rebuild() shows the spinner.
GroupInviteJoinSheet::GroupInviteJoinSheet(Inputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), preview_(inputs_.initialPreview),
      loading_(!inputs_.initialPreview.has_value())
{
    setObjectName(QStringLiteral("groupInviteJoinSheet"));
    // paintEvent() leaves the two top corners unpainted, and what lies behind the sheet must show
    // there.
    setAttribute(Qt::WA_TranslucentBackground);
    setMaximumWidth(kWidthLimit);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 10, 24, 24);
    column->setSpacing(0);
    handle_ = new QFrame(this);
    handle_->setObjectName(QStringLiteral("groupInviteSheetHandle"));
    handle_->setFixedSize(36, 4);
    column->addWidget(handle_, 0, Qt::AlignHCenter);

    // The spinner, the failure block and the content share the column's stretch; rebuild() shows
    // exactly one of them at a time.
    spinner_ = new ActivitySpinner(28, 3, this);
    spinner_->setObjectName(QStringLiteral("groupInviteSheetSpinner"));
    column->addWidget(spinner_, 1, Qt::AlignCenter);

    failure_ = new QWidget(this);
    auto* failureColumn = new QVBoxLayout(failure_);
    failureColumn->setContentsMargins(0, 0, 0, 0);
    failureColumn->setSpacing(12);
    failureText_ = new QLabel(failure_);
    failureText_->setObjectName(QStringLiteral("groupInviteSheetError"));
    failureText_->setAlignment(Qt::AlignCenter);
    failureText_->setWordWrap(true);
    failureText_->setFont(appFont(15));
    retry_ = new QPushButton(failure_);
    retry_->setObjectName(QStringLiteral("groupInviteSheetRetry"));
    retry_->setFlat(true);
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setFont(appFont(15, QFont::DemiBold));
    retry_->setStyleSheet(labelStyle(kAccent));
    connect(retry_, &QPushButton::clicked, this, [this] { load(false); });
    failureColumn->addWidget(failureText_);
    failureColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addWidget(failure_, 1);

    content_ = new QWidget(this);
    auto* body = new QVBoxLayout(content_);
    body->setContentsMargins(0, 12, 0, 0);
    body->setSpacing(8);
    avatar_ = new GroupInviteAvatar(QString(), std::nullopt, 64, content_);
    body->addWidget(avatar_, 0, Qt::AlignHCenter);
    name_ = new QLabel(content_);
    name_->setObjectName(QStringLiteral("groupInviteSheetName"));
    name_->setAlignment(Qt::AlignCenter);
    name_->setWordWrap(true);
    name_->setFont(appFont(18, QFont::Bold));
    // Room for two lines and 2 px more, so a very long group name can't push the button out of the
    // sheet.
    name_->setMaximumHeight(QFontMetrics(name_->font()).lineSpacing() * 2 + 2);
    body->addWidget(name_);
    count_ = new QLabel(content_);
    count_->setObjectName(QStringLiteral("groupInviteSheetCount"));
    count_->setAlignment(Qt::AlignCenter);
    count_->setFont(appFont(13));
    body->addWidget(count_);
    inviter_ = new QLabel(content_);
    inviter_->setObjectName(QStringLiteral("groupInviteSheetInviter"));
    inviter_->setAlignment(Qt::AlignCenter);
    inviter_->setWordWrap(true);
    inviter_->setFont(appFont(14));
    body->addWidget(inviter_);
    note_ = new InviteStatusNote(inputs_.dark, content_);
    body->addWidget(note_);
    body->addStretch(1);
    button_ = new QPushButton(content_);
    button_->setObjectName(QStringLiteral("groupInviteSheetButton"));
    button_->setFixedHeight(50);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setFont(appFont(16, QFont::DemiBold));
    connect(button_, &QPushButton::clicked, this, [this] { join(); });
    // A child of the button but in no layout, so rebuild() has to centre it by hand.
    buttonSpinner_ = new ActivitySpinner(18, 2, button_);
    buttonSpinner_->setColor(QColor(Qt::white));
    buttonSpinner_->hide();
    body->addWidget(button_);
    column->addWidget(content_, 1);

    if (ServiceLocator::instance().isRegistered<ChatRepository>()) {
        const std::shared_ptr<ChatRepository> chats = ServiceLocator::instance().get<ChatRepository>();
        // The connections are kept so that finish() can cut them while the sheet still exists.
        updatedSubscription_ = chats->joinRequestUpdatedStream(
            this, [this](const QJsonObject& payload) { onJoinRequestUpdated(payload); });
        newSubscription_ =
            chats->conversationNewStream(this, [this](const QJsonObject& payload) { onConversationNew(payload); });
    }
    restyle();
    // The theme is copied into inputs_.dark, which restyle() and paintEvent() both read, so it has
    // to be renewed before restyle() runs.
    followTheme(this, [this] {
        inputs_.dark = AppAppearance::isDark();
        restyle();
    });
    // One turn of the event loop gives the caller time to show the sheet before isShown() is
    // asked. The load must be forced: loading_ is already true here, and load(false) would take
    // that for a running load and return.
    if (!inputs_.initialPreview)
        QTimer::singleShot(0, this, [this] {
            if (isShown())
                load(true);
        });
    rebuild();
}

GroupInviteJoinSheet::~GroupInviteJoinSheet()
{
    // For a sheet that goes away without finish(). After finish() the connections are already cut,
    // and cutting them again does nothing.
    QObject::disconnect(updatedSubscription_);
    QObject::disconnect(newSubscription_);
}

QString GroupInviteJoinSheet::language() const
{
    return apiLanguageCode(appTextsOf(this));
}

GroupInviteJoinSheet::Note GroupInviteJoinSheet::note() const
{
    if (!preview_)
        return Note::None;
    // The order is the priority: in a full group where my request is pending, the note speaks of
    // the request and not of the lack of room.
    if (preview_->pending())
        return Note::Pending;
    if (preview_->declined())
        return Note::Declined;
    if (preview_->full)
        return Note::Full;
    return Note::None;
}

int GroupInviteJoinSheet::heightFor(bool hasPreview, bool hasNote, int windowHeight)
{
    // A group without a note wants 332, but a window 300 high allows only 270, nine tenths of its
    // height.
    const int wanted = !hasPreview ? 260 : (hasNote ? 400 : 332);
    return std::min(wanted, static_cast<int>(windowHeight * 0.9));
}

void GroupInviteJoinSheet::load(bool force)
{
    // A press on Retry or an event during a running load starts no second one. The load at opening
    // passes force.
    if (loading_ && !force)
        return;
    loading_ = true;
    errorText_.reset();
    // With a preview present the content stays visible through a reload; the spinner shows only
    // when there is nothing else to show.
    rebuild();
    startDetached(runLoad(QPointer<GroupInviteJoinSheet>(this), inputs_.code, language()),
                  QStringLiteral("GroupInviteJoinSheet"), QStringLiteral("load"));
}

QCoro::Task<void> GroupInviteJoinSheet::runLoad(QPointer<GroupInviteJoinSheet> self, QString code, QString language)
{
    // Texts and fallback are taken before the await, as the sheet may be gone after it.
    const AppLocalizations texts = appTextsOf(self);
    const QString fallback = texts.pick("邀请链接无效", "Invalid invite link");
    std::optional<GroupInvitePreview> answer;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<GroupRepository> groups = ServiceLocator::instance().get<GroupRepository>();
        auto fetch = groups->previewInvite(code, language);
        answer = co_await std::move(fetch);
    } catch (...) {
        failure = std::current_exception();
    }
    // Being alive isn't enough: a sheet that is no longer shown must not be rebuilt either.
    if (!self || !self->isShown())
        co_return;
    // A failed reload keeps the earlier preview. The error text is then stored but not visible,
    // because the failure block appears only without a preview.
    if (answer)
        self->preview_ = answer;
    else
        self->errorText_ = inviteFailureText(failure, fallback, texts).value_or(fallback);
    self->loading_ = false;
    self->rebuild();
}

void GroupInviteJoinSheet::join()
{
    // A second press while the first join is running is ignored, and without a preview there is
    // nothing to join.
    if (joining_ || !preview_)
        return;
    // A member needs no request, so the sheet closes straight away with the id of the chat to
    // open.
    if (preview_->isMember) {
        finish(preview_->conversationId);
        return;
    }
    joining_ = true;
    // Shows the spinner in the button and disables it before the request goes out.
    rebuild();
    startDetached(runJoin(QPointer<GroupInviteJoinSheet>(this), inputs_.code, language()),
                  QStringLiteral("GroupInviteJoinSheet"), QStringLiteral("join"));
}

QCoro::Task<void> GroupInviteJoinSheet::runJoin(QPointer<GroupInviteJoinSheet> self, QString code, QString language)
{
    const AppLocalizations texts = appTextsOf(self);
    const QString fallback = texts.pick("加入群组失败，请稍后重试。", "Couldn't join the group. Please try again.");
    std::optional<GroupInviteJoinResult> answer;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<GroupRepository> groups = ServiceLocator::instance().get<GroupRepository>();
        auto call = groups->joinByInvite(code, language);
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->isShown())
        co_return;
    // Cleared before either rebuild() below, or the button would stay disabled with its spinner.
    self->joining_ = false;
    // An answer has two meanings: joined, which closes the sheet with the chat's id, or a request
    // that waits for approval, which leaves it open.
    if (answer && isJoinedOutcome(*answer)) {
        self->finish(answer->conversationId);
        co_return;
    }
    ToastOptions toast;
    toast.context = self;
    if (answer) {
        // The pending state is written into a copy of the preview, so the note and the button
        // change without another fetch.
        GroupInvitePreview::Changes changes;
        changes.requestPending = true;
        // Stands in when the answer carries no request, so that the preview has one in either
        // case.
        const GroupInviteRequest pendingRequest;
        changes.myRequest = std::optional<GroupInviteRequest>(answer->request.value_or(pendingRequest));
        // The preview is present here: join() requires one, and later loads only replace it with
        // another.
        self->preview_ = self->preview_->copyWith(changes);
        self->rebuild();
        showToast(texts.pick("入群申请已发送，等待群主审核", "Join request sent, waiting for owner approval"), toast);
        co_return;
    }
    // After a failure the button comes back to life, so the user can try again.
    self->rebuild();
    const std::optional<QString> text = inviteFailureText(failure, fallback, texts);
    // Unlike runLoad(), no fallback is used here: when inviteFailureText() returns nothing, the
    // failure passes without a toast.
    if (text)
        showToast(*text, toast);
}

void GroupInviteJoinSheet::finish(const std::optional<QString>& conversationId)
{
    // Later calls are dropped, so the signal is sent and the sheet closed no more than once.
    if (closed_)
        return;
    closed_ = true;
    // Cut before closing, so an event that arrives in the meantime can't start another load.
    QObject::disconnect(updatedSubscription_);
    QObject::disconnect(newSubscription_);
    emit finished(conversationId);
    // The result is wrapped in its own type even when the id is empty; by that type the opening
    // function tells an answer from a dismissal.
    closeBottomSheet(this, QVariant::fromValue(GroupInviteJoinSheetResult{conversationId}));
}

void GroupInviteJoinSheet::onJoinRequestUpdated(const QJsonObject& payload)
{
    if (!preview_ || !isShown())
        return;
    const QString id = jsonTextForm(payload.value(QStringLiteral("conversationId"))).value_or(QString());
    // When the owner has decided on my request, the reload changes the note and the button while
    // the sheet stays open.
    if (id == preview_->conversationId)
        load(false);
}

void GroupInviteJoinSheet::onConversationNew(const QJsonObject& payload)
{
    if (!preview_ || !isShown())
        return;
    if (payloadConversationId(payload) == preview_->conversationId)
        load(false);
}

void GroupInviteJoinSheet::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const bool hasPreview = preview_.has_value();
    // These three conditions exclude each other: a preview shows the content, otherwise loading_
    // chooses between spinner and failure.
    spinner_->setVisible(!hasPreview && loading_);
    failure_->setVisible(!hasPreview && !loading_);
    content_->setVisible(hasPreview);
    failureText_->setText(errorText_.value_or(texts.pick("邀请链接无效", "Invalid invite link")));
    retry_->setText(texts.pick("重试", "Retry"));
    const Note shownNote = note();
    if (hasPreview) {
        const GroupInvitePreview& group = *preview_;
        avatar_->setGroup(group.name, group.avatarUrl);
        name_->setText(group.name);
        // The number and the word are joined directly, so the English text brings its own space:
        // "12 members", but "12 人".
        count_->setText(QString::number(group.memberCount) + texts.pick(" 人", " members"));
        const QString inviter = inputs_.inviterName.value_or(QString()).trimmed();
        // A missing or blank inviter name hides the whole line, which would otherwise begin with
        // the verb.
        inviter_->setVisible(!inviter.isEmpty());
        inviter_->setText(inviter + texts.pick("邀请你加入群聊", " invites you to join the group"));
        note_->setVisible(shownNote != Note::None);
        if (shownNote == Note::Pending)
            note_->setKind(InviteStatusNote::Kind::Pending,
                           texts.pick("已发送申请，请等待群主审核", "Request sent, awaiting group owner review"));
        else if (shownNote == Note::Declined)
            note_->setKind(InviteStatusNote::Kind::Declined,
                           texts.pick("群主拒绝了你的入群申请，可重新申请",
                                      "The group owner declined your request. You can ask again."));
        else if (shownNote == Note::Full)
            note_->setKind(InviteStatusNote::Kind::Full, texts.pick("该群成员已满", "This group is full"));
        QString label;
        // A pending request comes first; then membership decides between opening and asking, and a
        // declined request turns "Ask to join" into "Ask again".
        if (group.pending())
            label = texts.pick("等待群主审核", "Awaiting review");
        else if (!group.isMember)
            label = group.declined() ? texts.pick("重新申请", "Ask again") : texts.pick("申请加入", "Ask to join");
        else
            label = texts.pick("打开群聊", "Open chat");
        // The text makes way for the spinner while joining, but the accessible name keeps the
        // label, so a screen reader still has something to read.
        button_->setText(joining_ ? QString() : label);
        button_->setAccessibleName(label);
        buttonSpinner_->setVisible(joining_);
        // A member may always open the chat, even of a full group.
        button_->setEnabled(!group.pending() && (group.isMember || !group.full) && !joining_);
    }
    // Stands for no limit while the sheet is its own top-level widget, as it is in the
    // constructor: nine tenths of it is far above any wanted height.
    int windowHeight = 100000;
    if (window() != this)
        windowHeight = window()->height();
    setFixedHeight(heightFor(hasPreview, shownNote != Note::None, windowHeight));
    // isVisible() is true only when the parents are visible too, so the spinner isn't placed
    // before the sheet is on screen.
    if (buttonSpinner_->isVisible())
        buttonSpinner_->move((button_->width() - buttonSpinner_->width()) / 2,
                             (button_->height() - buttonSpinner_->height()) / 2);
    // The height may just have changed, so the nearest overlay above is told. A sheet that isn't
    // in an overlay yet finds none, and the loop simply ends.
    for (QWidget* parent = parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* overlay = qobject_cast<BottomSheetOverlay*>(parent)) {
            overlay->setHeightFraction(0.0);
            break;
        }
    }
}

void GroupInviteJoinSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The constructor ran without a parent. Now the real window is known, so the height limit and
    // the texts are worked out again.
    rebuild();
}

void GroupInviteJoinSheet::restyle()
{
    const bool dark = inputs_.dark;
    const QColor title = dark ? QColor(0xF1, 0xF5, 0xF9) : QColor(0x11, 0x18, 0x27);
    const QColor muted = dark ? QColor(0x9A, 0xA4, 0xB2) : QColor(0x6B, 0x72, 0x80);
    handle_->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                               .arg(cssColor(dark ? QColor(0x4B, 0x52, 0x5C) : QColor(0xD1, 0xD5, 0xDB))));
    failureText_->setStyleSheet(labelStyle(title));
    name_->setStyleSheet(labelStyle(title));
    count_->setStyleSheet(labelStyle(muted));
    inviter_->setStyleSheet(labelStyle(muted));
    note_->setDark(dark);
    button_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: "
                                          "14px; } QPushButton:disabled { background: %2; color: %3; }")
                               .arg(cssColor(kAccent),
                                    cssColor(dark ? QColor(0x2F, 0x4A, 0x6E) : QColor(0xB9, 0xD6, 0xFF)),
                                    cssColor(dark ? QColor(0xC7, 0xD2, 0xE0) : QColor(Qt::white))));
    // The labels follow their style sheets, but the sheet's ground is painted by hand and needs
    // its own repaint.
    update();
}

void GroupInviteJoinSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF box(rect());
    const qreal r = kCornerRadius;
    path.moveTo(box.left(), box.bottom());
    path.lineTo(box.left(), box.top() + r);
    // Goes clockwise from the left edge to the top edge, as Qt counts positive angles the other
    // way round. Only the top corners are rounded; the bottom ones stay square.
    path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
    path.lineTo(box.right() - r, box.top());
    path.arcTo(QRectF(box.right() - 2 * r, box.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(box.right(), box.bottom());
    path.closeSubpath();
    painter.fillPath(path, inputs_.dark ? QColor(0x1F, 0x23, 0x29) : QColor(Qt::white));
}

QCoro::Task<std::optional<GroupInviteJoinSheetResult>>
showGroupInviteJoinSheet(QWidget* context, QString code, std::optional<GroupInvitePreview> initialPreview,
                         std::optional<QString> inviterName)
{
    GroupInviteJoinSheet::Inputs inputs;
    inputs.code = std::move(code);
    inputs.inviterName = std::move(inviterName);
    inputs.initialPreview = std::move(initialPreview);
    // The theme at opening; followTheme() in the sheet keeps it current afterwards.
    inputs.dark = AppAppearance::isDark();
    auto* sheet = new GroupInviteJoinSheet(std::move(inputs));
    BottomSheetOptions options;
    options.useRootNavigator = true;
    // An alpha of 0.45 written in 255ths: 114.75, rounded to 115.
    options.barrierColor = QColor(0, 0, 0, qRound(255 * 0.45));
    // The sheet paints its own ground with round corners, so the surface around it has to stay
    // clear.
    options.transparent = true;
    options.scrollControlled = true;
    options.maxWidth = GroupInviteJoinSheet::kWidthLimit;
    options.cornerRadius = GroupInviteJoinSheet::kCornerRadius;
    options.margins = QMargins(0, 0, 0, 0);
    auto showing = showBottomSheet(context, sheet, options);
    const QVariant value = co_await std::move(showing);
    // A sheet dismissed without finish() doesn't return this type, and the caller gets no result.
    // GroupInviteCard answers that by loading its preview again.
    if (value.metaType() != QMetaType::fromType<GroupInviteJoinSheetResult>())
        co_return std::nullopt;
    co_return value.value<GroupInviteJoinSheetResult>();
}

}  // namespace quillo
