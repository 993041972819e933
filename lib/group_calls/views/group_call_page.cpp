/*
 * Builds the group call page once, in the constructor: the arguments are turned into one
 * multi-line text, and buildPage lays that out with a Close button inside a back bar. The two
 * widgets come back through reference parameters and land in the page's own pointers. Nothing is
 * updated afterwards, so the text keeps the arguments and language of the moment of construction.
 */
#include "lib/group_calls/views/group_call_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/logger.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

// The page's body: a centred text of what it was opened with and Close,
// which pops it; inside the page's back bar.
void buildPage(QWidget* page, const QString& title, const QString& detail, QLabel*& detailLabel,
               QPushButton*& closeButton)
{
    const AppLocalizations texts = appTextsOf(page);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addStretch(1);
    detailLabel = new QLabel(detail, body);
    detailLabel->setObjectName(page->objectName() + QStringLiteral("Detail"));
    // Plain text shows a group name containing markup literally and keeps the '\n' line breaks.
    detailLabel->setTextFormat(Qt::PlainText);
    detailLabel->setAlignment(Qt::AlignCenter);
    detailLabel->setFont(appFont(14));
    column->addWidget(detailLabel);
    column->addSpacing(16);
    closeButton = new QPushButton(texts.pick("关闭", "Close"), body);
    closeButton->setObjectName(page->objectName() + QStringLiteral("Close"));
    closeButton->setMinimumSize(160, 40);
    QObject::connect(closeButton, &QPushButton::clicked, page, [page] {
        // The router is looked up at the click; with no router, or nothing to pop, the click does
        // nothing.
        if (AppRouter* router = AppRouter::of(page); router && router->canPop())
            router->pop();
    });
    column->addWidget(closeButton, 0, Qt::AlignCenter);
    column->addStretch(2);
    auto* bar = new AppBackButton(title, body, QStringLiteral("/chats"), page);
    // The body was created without a parent; from here the bar owns it, and the page owns the bar.
    body->setParent(bar);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
}

// Exactly "VIDEO" is video; every other value, even an empty one, reads as a voice call.
QString callTypeText(const QString& type, const AppLocalizations& texts)
{
    return type == QLatin1String("VIDEO") ? texts.pick("视频通话", "Video call") : texts.pick("语音通话", "Voice call");
}

}  // namespace

GroupCallPage::GroupCallPage(GroupCallStartArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args))
{
    // Must come before buildPage, which derives the children's names from it, such as
    // "groupCallPageClose".
    setObjectName(QStringLiteral("groupCallPage"));
    const AppLocalizations texts = appTextsOf(this);
    // The group must not be null. Group "Team", type "VIDEO" and call "c1" give the lines "Team",
    // "Video call · VIDEO", "Call c1" and "Joining"; without a call id the last is "New call".
    QString detail = args_.group->name + QLatin1Char('\n') + callTypeText(args_.callType, texts) +
                     QStringLiteral(" · ") + args_.callType;
    detail += QLatin1Char('\n') + texts.pick("通话 ", "Call ") + args_.callId.value_or(QString());
    detail += QLatin1Char('\n') + (args_.callId ? texts.pick("加入通话", "Joining") : texts.pick("新通话", "New call"));
    buildPage(this, callTypeText(args_.callType, texts), detail, detail_, close_);
    debugLog(QStringLiteral("[GroupCallPage] Opened: ") + args_.callId.value_or(QString()) + QLatin1Char(' ') +
             args_.conversationId);
}

GroupCallPage::~GroupCallPage() = default;

}  // namespace quillo
