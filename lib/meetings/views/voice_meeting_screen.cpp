#include "lib/meetings/views/voice_meeting_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/groups/group_meeting_actions.h"
#include "lib/meetings/views/voice_meeting_start_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

// The screen's leave: the one leave of this meeting in the process.
QCoro::Task<void> leaveMeeting(std::shared_ptr<VoiceMeeting> meeting)
{
    auto leaving = meeting->leaveOnce();
    co_await std::move(leaving);
}

QWidget* pageBody(QWidget* page, const QString& detail, QLabel** detailLabel)
{
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    auto* label = new QLabel(detail, body);
    label->setObjectName(page->objectName() + QStringLiteral("Detail"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(appFont(14));
    column->addWidget(label);
    column->addSpacing(16);
    if (detailLabel)
        *detailLabel = label;
    return body;
}

QPushButton* addButton(QWidget* body, const QString& text, const QString& name)
{
    auto* button = new QPushButton(text, body);
    button->setObjectName(name);
    button->setMinimumSize(160, 40);
    static_cast<QVBoxLayout*>(body->layout())->addWidget(button, 0, Qt::AlignCenter);
    return button;
}

void wrap(QWidget* page, QWidget* body, const QString& title)
{
    static_cast<QVBoxLayout*>(body->layout())->addStretch(2);
    auto* bar = new AppBackButton(title, body, QStringLiteral("/chats"), page);
    body->setParent(bar);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
}

void popPage(QWidget* page, const QVariant& value)
{
    if (AppRouter* router = AppRouter::of(page); router && router->canPop())
        router->pop(value);
}

QCoro::Task<std::optional<VoiceMeetingScreenExit>> pushScreen(QPointer<AppRouter> router,
                                                              std::shared_ptr<VoiceMeeting> meeting)
{
    if (!router)
        co_return std::nullopt;
    auto* page = new VoiceMeetingScreen(std::move(meeting));
    QCoro::Task<QVariant> closed = router->pushPage(page);
    const QVariant value = co_await std::move(closed);
    if (value.typeId() != QMetaType::Int)
        co_return std::nullopt;
    for (const VoiceMeetingScreenExit exit :
         {VoiceMeetingScreenExit::ended, VoiceMeetingScreenExit::left, VoiceMeetingScreenExit::minimized}) {
        if (VoiceMeetingScreen::exitValue(exit) == value.toInt())
            co_return exit;
    }
    co_return std::nullopt;
}

QCoro::Task<void> discardAnswer(QCoro::Task<QVariant> pushed)
{
    co_await std::move(pushed);
}

}  // namespace

VoiceMeetingScreen::VoiceMeetingScreen(std::shared_ptr<VoiceMeeting> meeting, QWidget* parent)
    : QWidget(parent), meeting_(std::move(meeting))
{
    setObjectName(QStringLiteral("voiceMeetingScreen"));
    const AppLocalizations texts = appTextsOf(this);
    const QString id = meeting_ ? meeting_->meetingId() : QString();
    QWidget* body = pageBody(this, texts.pick("语音会议 ", "Voice meeting ") + id, &detail_);
    minimize_ = addButton(body, texts.pick("最小化", "Minimise"), QStringLiteral("voiceMeetingMinimize"));
    leave_ = addButton(body, texts.pick("离开会议", "Leave meeting"), QStringLiteral("voiceMeetingLeave"));
    end_ = addButton(body, texts.pick("结束会议", "End meeting"), QStringLiteral("voiceMeetingEnd"));
    connect(minimize_, &QPushButton::clicked, this, [this] { closeWith(VoiceMeetingScreenExit::minimized); });
    connect(leave_, &QPushButton::clicked, this, [this] { closeWith(VoiceMeetingScreenExit::left); });
    connect(end_, &QPushButton::clicked, this, [this] { closeWith(VoiceMeetingScreenExit::ended); });
    wrap(this, body, texts.pick("语音会议", "Voice meeting"));
    debugLog(QStringLiteral("[VoiceMeetingScreen] Opened: ") + id);
}

VoiceMeetingScreen::~VoiceMeetingScreen() = default;

int VoiceMeetingScreen::exitValue(VoiceMeetingScreenExit exit)
{
    return static_cast<int>(exit) + 1;
}

void VoiceMeetingScreen::closeWith(VoiceMeetingScreenExit exit)
{
    if (meeting_ && exit == VoiceMeetingScreenExit::left)
        startDetached(leaveMeeting(meeting_), QStringLiteral("VoiceMeetingScreen"), QStringLiteral("leave"));
    if (meeting_ && exit == VoiceMeetingScreenExit::ended)
        startDetached(meeting_->close(), QStringLiteral("VoiceMeetingScreen"), QStringLiteral("close"));
    popPage(this, exitValue(exit));
}

VoiceMeetingRoomScreen::VoiceMeetingRoomScreen(std::shared_ptr<VoiceMeeting> meeting, QWidget* parent)
    : QWidget(parent), meeting_(std::move(meeting))
{
    setObjectName(QStringLiteral("voiceMeetingRoomScreen"));
    const AppLocalizations texts = appTextsOf(this);
    const QString id = meeting_ ? meeting_->meetingId() : QString();
    QWidget* body = pageBody(this, texts.pick("语音会议 ", "Voice meeting ") + id, nullptr);
    close_ = addButton(body, texts.pick("关闭", "Close"), QStringLiteral("voiceMeetingRoomClose"));
    connect(close_, &QPushButton::clicked, this, [this] { popPage(this, QVariant()); });
    wrap(this, body, texts.pick("语音会议", "Voice meeting"));
    debugLog(QStringLiteral("[VoiceMeetingRoomScreen] Opened: ") + id);
}

VoiceMeetingRoomScreen::~VoiceMeetingRoomScreen() = default;

void installVoiceMeetingPages(AppRouter& router)
{
    QPointer<AppRouter> target(&router);
    setVoiceMeetingScreenOpener(
        [target](std::shared_ptr<VoiceMeeting> meeting) { return pushScreen(target, std::move(meeting)); });
    router.setPageBuilder(QStringLiteral("voice-meeting-room"), [](const RouteMatch& match) -> QWidget* {
        return new VoiceMeetingRoomScreen(match.extra.value<std::shared_ptr<VoiceMeeting>>());
    });
    router.setPageBuilder(QStringLiteral("start-voice-meeting"), [](const RouteMatch& match) -> QWidget* {
        return new VoiceMeetingStartSheet(match.extra.value<StartVoiceMeetingArgs>().detail);
    });
    // The room is pushed without waiting for it.
    setVoiceMeetingRoomOpener([](std::shared_ptr<VoiceMeeting> meeting) {
        const QString location = QStringLiteral("/voice-meeting-room");
        const QVariant extra = QVariant::fromValue(std::move(meeting));
        startDetached(discardAnswer(pushRoute(location, extra)), QStringLiteral("VoiceMeetingRoomScreen"),
                      QStringLiteral("push"));
    });
}

}  // namespace quillo
