#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/transport/api/contact_records.h"
#include "lib/transport/http/api_error.h"

#include <QMetaType>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class FriendRemarkStore;
class FriendsRepository;

// The extra of "/remark-name": whose remark the page edits and the remark it
// starts with. The page answers a RemarkUpdateResult once saved, nothing when
// left by the back arrow.
struct RemarkNameArgs {
    QString userId;
    std::optional<QString> currentRemark;
};

// The remark name page: the field's text, whether it may be saved (its
// trimmed form differs from the saved remark), and the save, which adopts
// the server's value. Nothing notifies once disposed.
class RemarkNameViewModel : public ViewModelBase {
    Q_OBJECT
public:
    RemarkNameViewModel(QString userId, std::optional<QString> currentRemark,
                        std::shared_ptr<FriendsRepository> friends, std::shared_ptr<FriendRemarkStore> remarks);
    ~RemarkNameViewModel() override;

    const QString& text() const { return text_; }
    const std::optional<QString>& savedRemark() const { return savedRemark_; }
    bool saving() const { return saving_; }
    const std::optional<ApiError>& lastError() const { return lastError_; }

    bool canSave() const;
    void setText(const QString& text);
    // None at once while it may not save, or when the save failed.
    QCoro::Task<std::optional<RemarkUpdateResult>> save();

private:
    QString userId_;
    QString text_;
    std::optional<QString> savedRemark_;
    bool saving_ = false;
    std::optional<ApiError> lastError_;
    std::shared_ptr<FriendsRepository> friends_;
    std::shared_ptr<FriendRemarkStore> remarks_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::RemarkNameArgs)
Q_DECLARE_METATYPE(quillo::RemarkUpdateResult)
