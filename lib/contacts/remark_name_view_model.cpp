/*
 * Holds the edited remark and saves it through the friends repository. canSave() compares the text
 * with the last saved value, and save() sets saving_ before its first wait, so a second call
 * meanwhile returns nothing. After the wait, members are touched only if alive_ still holds true.
 */
#include "lib/contacts/remark_name_view_model.h"

#include "lib/base/logger.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/models/text_helpers.h"
#include "lib/transport/repositories/contact_repositories.h"

namespace quillo {

RemarkNameViewModel::RemarkNameViewModel(QString userId, std::optional<QString> currentRemark,
                                         std::shared_ptr<FriendsRepository> friends,
                                         std::shared_ptr<FriendRemarkStore> remarks)
    : userId_(std::move(userId)), text_(currentRemark.value_or(QString())),
      savedRemark_(nonEmptyTrimmed(currentRemark)), friends_(std::move(friends)), remarks_(std::move(remarks))
{
}

RemarkNameViewModel::~RemarkNameViewModel()
{
    *alive_ = false;
}

bool RemarkNameViewModel::canSave() const
{
    // Both sides are normalised the same way, so with "Bob" saved, typing " Bob " leaves nothing
    // to save.
    return !saving_ && nonEmptyTrimmed(std::optional<QString>(text_)) != savedRemark_;
}

void RemarkNameViewModel::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    lastError_.reset();
    notifyIfActive();
}

QCoro::Task<std::optional<RemarkUpdateResult>> RemarkNameViewModel::save()
{
    if (!canSave() || !friends_)
        co_return std::nullopt;
    const std::shared_ptr<bool> alive = alive_;
    saving_ = true;
    lastError_.reset();
    notifyIfActive();
    try {
        auto saving = friends_->setRemark(userId_, nonEmptyTrimmed(std::optional<QString>(text_)));
        const RemarkUpdateResult result = co_await std::move(saving);
        // The page is gone: the awaiting caller still gets the result, but no member may be used.
        if (!*alive)
            co_return result;
        // The field takes the stored value too, replacing anything typed during the save, so
        // canSave() turns false.
        savedRemark_ = nonEmptyTrimmed(result.remark);
        text_ = savedRemark_.value_or(QString());
        if (remarks_)
            remarks_->setRemark(result.userId, result.remark);
        saving_ = false;
        notifyIfActive();
        co_return result;
    } catch (...) {
        debugLog(QStringLiteral("[RemarkNameViewModel] Save failed: ") + describeError(std::current_exception()));
        if (!*alive)
            co_return std::nullopt;
        // The text and the saved remark stay as they were, so the user can try again.
        lastError_ = toApiError(std::current_exception());
    }
    saving_ = false;
    notifyIfActive();
    co_return std::nullopt;
}

}  // namespace quillo
