#include "lib/groups/group_detail_view_model.h"

namespace quillo {
namespace {

TransferOwnershipOpener& transferOpener()
{
    static TransferOwnershipOpener opener;
    return opener;
}

}  // namespace

GroupDetailViewModel::GroupDetailViewModel(GroupConversation group) : group_(std::move(group)) {}

QCoro::Task<void> GroupDetailViewModel::refresh()
{
    ++refreshCount_;
    notifyIfActive();
    co_return;
}

void setTransferOwnershipOpener(TransferOwnershipOpener opener)
{
    transferOpener() = std::move(opener);
}

QCoro::Task<bool> openTransferOwnership(std::shared_ptr<GroupDetailViewModel> detail)
{
    const TransferOwnershipOpener opener = transferOpener();
    if (!opener)
        co_return false;
    auto opening = opener(std::move(detail));
    const std::optional<bool> answer = co_await std::move(opening);
    co_return answer.value_or(false);
}

}  // namespace quillo
