#include "lib/groups/views/transfer_ownership_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/groups/group_detail_view_model.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace quillo {
namespace {

std::optional<bool>& testAnswer()
{
    static std::optional<bool> answer;
    return answer;
}

}  // namespace

TransferOwnershipPage::TransferOwnershipPage(std::shared_ptr<GroupDetailViewModel> detail, QWidget* parent)
    : QWidget(parent), detail_(std::move(detail))
{
    setObjectName(QStringLiteral("transferOwnershipPage"));
    const AppLocalizations texts = appTextsOf(this);
    auto* body = new QWidget();
    auto* bodyLayout = new QVBoxLayout(body);
    auto* hint =
        new QLabel(texts.pick("选择新群主，您将成为管理员。", "Choose the new owner. You will become an admin."));
    hint->setObjectName(QStringLiteral("transferOwnershipHint"));
    hint->setWordWrap(true);
    hint->setFont(appFont(14));
    bodyLayout->addWidget(hint);
    bodyLayout->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppBackButton(texts.pick("转让群主", "Transfer ownership"), body, QStringLiteral("/chats")));
}

void TransferOwnershipPage::setAnswerForTesting(std::optional<bool> answer)
{
    testAnswer() = answer;
}

void TransferOwnershipPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (answered_ || !testAnswer())
        return;
    answered_ = true;
    const bool answer = *testAnswer();
    QPointer<TransferOwnershipPage> self(this);
    QTimer::singleShot(0, this, [self, answer] {
        AppRouter* router = self ? AppRouter::of(self) : nullptr;
        if (router && router->topPage() == self)
            router->pop(QVariant(answer));
    });
}

}  // namespace quillo
