#pragma once

#include <QWidget>

#include <memory>

namespace quillo {

class RedPacketViewModel;

// The open-and-claim view of a red packet as far as the chats need it: it
// names the packet and starts its load. Opening and claiming come with the
// wallet pages.
class RedPacketPage : public QWidget {
    Q_OBJECT
public:
    explicit RedPacketPage(std::shared_ptr<RedPacketViewModel> viewModel, QWidget* parent = nullptr);

    const std::shared_ptr<RedPacketViewModel>& viewModel() const { return viewModel_; }

private:
    std::shared_ptr<RedPacketViewModel> viewModel_;
};

}  // namespace quillo
