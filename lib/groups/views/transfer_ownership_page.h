#pragma once

#include <QWidget>

#include <memory>
#include <optional>

namespace quillo {

class GroupDetailViewModel;

// The group's ownership-transfer page as far as the conversation list needs
// it: its title and hint. Choosing the new owner comes with the group pages;
// until then the page closes without an answer when left, or at once with
// the answer a test gives it.
class TransferOwnershipPage : public QWidget {
    Q_OBJECT
public:
    explicit TransferOwnershipPage(std::shared_ptr<GroupDetailViewModel> detail, QWidget* parent = nullptr);

    const std::shared_ptr<GroupDetailViewModel>& detail() const { return detail_; }

    // The value every later page closes with as soon as it is shown; none
    // leaves it open.
    static void setAnswerForTesting(std::optional<bool> answer);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<GroupDetailViewModel> detail_;
    bool answered_ = false;
};

}  // namespace quillo
