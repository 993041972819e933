#include "lib/wallet/views/red_packet_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/wallet/red_packet_view_model.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillo {

RedPacketPage::RedPacketPage(std::shared_ptr<RedPacketViewModel> viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel))
{
    setObjectName(QStringLiteral("redPacketPage"));
    const AppLocalizations texts = appTextsOf(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* title = new QLabel(texts.pick("红包", "Red packet"), this);
    title->setObjectName(QStringLiteral("redPacketPageTitle"));
    title->setFont(appFont(17, QFont::DemiBold));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* id = new QLabel(viewModel_->redPacketId(), this);
    id->setObjectName(QStringLiteral("redPacketPageId"));
    id->setFont(appFont(13));
    id->setAlignment(Qt::AlignCenter);
    id->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(id);
    // Started with the content and not awaited: the view follows the model.
    startDetached(viewModel_->load(), QStringLiteral("RedPacketPage"), QStringLiteral("load"));
}

}  // namespace quillo
