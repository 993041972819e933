#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/models/group_conversation.h"

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

// A group's detail as the group pages see it. So far it holds the group
// record it was made for; its refresh has nothing to fetch yet and its
// dispose only marks it. The locator's factory takes the group row.
class GroupDetailViewModel : public ViewModelBase {
    Q_OBJECT

public:
    explicit GroupDetailViewModel(GroupConversation group);

    const GroupConversation& group() const { return group_; }
    QCoro::Task<void> refresh();
    int refreshCount() const { return refreshCount_; }

private:
    GroupConversation group_;
    int refreshCount_ = 0;
};

// How a group's ownership-transfer page is opened: the group views install
// it with their routes. It completes with the page's closing value: true
// when the ownership was handed over, none when it closed without one.
using TransferOwnershipOpener = std::function<QCoro::Task<std::optional<bool>>(std::shared_ptr<GroupDetailViewModel>)>;
void setTransferOwnershipOpener(TransferOwnershipOpener opener);
// False without an installed page or without an answer.
QCoro::Task<bool> openTransferOwnership(std::shared_ptr<GroupDetailViewModel> detail);

}  // namespace quillo
