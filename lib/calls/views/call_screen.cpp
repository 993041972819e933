#include "lib/calls/views/call_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/logger.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {

CallScreen::CallScreen(CallStartArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("callScreen"));
    const AppLocalizations texts = appTextsOf(this);
    const bool video = args_.callType == QLatin1String("VIDEO");
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    title_ = new QLabel(userDisplayName(args_.peer), body);
    title_->setObjectName(QStringLiteral("callScreenPeer"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(appFont(22, QFont::Bold));
    column->addWidget(title_);
    QString detail = video ? texts.pick("视频通话", "Video call") : texts.pick("语音通话", "Voice call");
    detail += QStringLiteral(" · ") + args_.callType;
    if (!args_.conversationId.isEmpty())
        detail += QLatin1Char('\n') + texts.pick("会话 ", "Conversation ") + args_.conversationId;
    detail_ = new QLabel(detail, body);
    detail_->setObjectName(QStringLiteral("callScreenDetail"));
    detail_->setTextFormat(Qt::PlainText);
    detail_->setAlignment(Qt::AlignCenter);
    detail_->setFont(appFont(14));
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(detail_);
    column->addSpacing(16);
    close_ = new QPushButton(texts.pick("关闭", "Close"), body);
    close_->setObjectName(QStringLiteral("callScreenClose"));
    close_->setMinimumSize(160, 40);
    connect(close_, &QPushButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this); router && router->canPop())
            router->pop();
    });
    column->addWidget(close_, 0, Qt::AlignCenter);
    column->addStretch(2);
    auto* page = new AppBackButton(video ? texts.pick("视频通话", "Video call") : texts.pick("语音通话", "Voice call"),
                                   body, QStringLiteral("/chats"), this);
    body->setParent(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    debugLog(QStringLiteral("[CallScreen] Opened: ") + args_.callType + QStringLiteral(" ") + args_.conversationId);
}

CallScreen::~CallScreen() = default;

}  // namespace quillo
