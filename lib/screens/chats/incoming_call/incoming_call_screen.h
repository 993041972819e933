#pragma once

#include "lib/app/app_lifecycle.h"
#include "lib/calls/incoming_call_presenter.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>

class QLabel;

namespace quillo {

class RoundCallButton;

// The incoming-call page's busy flag: set while an accept runs and once a
// decline was sent; both buttons do nothing while it is set.
class IncomingCallViewModel : public QObject {
    Q_OBJECT
public:
    using AcceptAction =
        std::function<QCoro::Task<bool>(CallRecord call, UserSummary caller, bool isSfu, RouterHooks* navigator)>;
    using DeclineAction = std::function<QCoro::Task<void>(QString callId)>;
    // The group's name in the UI language; throws when it cannot be read.
    using GroupNameLookup = std::function<QCoro::Task<QString>(QString conversationId, QString language)>;

    // Without actions the incoming-call handler's answer and reject are used,
    // and the group repository for the group's name.
    explicit IncomingCallViewModel(AcceptAction accept = {}, DeclineAction decline = {}, QObject* parent = nullptr);
    void setGroupNameLookup(GroupNameLookup lookup) { groupNameLookup_ = std::move(lookup); }
    QCoro::Task<QString> lookUpGroupName(QString conversationId, QString language);

    bool isBusy() const { return busy_; }
    void setBusy(bool busy);

    QCoro::Task<bool> runAccept(CallRecord call, UserSummary caller, bool isSfu, RouterHooks* navigator);
    QCoro::Task<void> runDecline(QString callId);

signals:
    void changed();

private:
    AcceptAction accept_;
    DeclineAction decline_;
    GroupNameLookup groupNameLookup_;
    bool busy_ = false;
};

// The page of the "incoming-call" route: who calls and what kind of call,
// with Decline and Accept (Join call for a group call).
class IncomingCallScreen : public QWidget {
    Q_OBJECT
public:
    enum class Layout { DirectVoice, GroupVoice, DirectVideo, GroupVideo };

    explicit IncomingCallScreen(IncomingCallArgs args, std::shared_ptr<IncomingCallViewModel> viewModel = {},
                                QWidget* parent = nullptr);
    ~IncomingCallScreen() override;

    QCoro::Task<void> accept();
    QCoro::Task<void> decline();
    // A group call: the group's name replaces the default title once it is
    // known; asked once for each conversation.
    QCoro::Task<void> loadGroupTitle();
    void onLifecycle(AppLifecycleState state);
    // The presenter no longer presents this call: the page goes.
    void closeIfStale();

    Layout layout() const { return layout_; }
    QString titleText() const;
    QString subtitleText() const;
    QString peopleText() const;
    int avatarCount() const { return avatarCount_; }
    RoundCallButton* declineButton() const { return declineButton_; }
    RoundCallButton* acceptButton() const { return acceptButton_; }
    IncomingCallViewModel& viewModel() const { return *viewModel_; }
    const IncomingCallArgs& args() const { return args_; }
    // The participants' users shown beside the caller: each user once, the
    // caller first, three in all at most.
    static QList<UserSummary> avatarStack(const CallRecord& call, const UserSummary& caller);
    static int joinedCount(const CallRecord& call);
    static Layout layoutOf(const CallRecord& call, bool isSfu);

private:
    void build();
    void rebuild();
    void refreshBusy();
    void showError(std::exception_ptr error);

    IncomingCallArgs args_;
    std::shared_ptr<IncomingCallViewModel> viewModel_;
    Layout layout_ = Layout::DirectVoice;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* people_ = nullptr;
    int avatarCount_ = 0;
    RoundCallButton* declineButton_ = nullptr;
    RoundCallButton* acceptButton_ = nullptr;
    bool accepting_ = false;
    std::optional<QString> loadedConversationId_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo

namespace quillo {
class AppRouter;
// The "incoming-call" route's page.
void installIncomingCallRoutes(AppRouter& router);
}  // namespace quillo
