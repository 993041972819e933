#pragma once

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace embedding {
struct MethodCall;
}

namespace quillo {

inline constexpr const char* kVoipChannel = "com.vesk.chat/voip";
inline constexpr const char* kIncomingChannel = "com.vesk.chat/incoming";

// VoIP pushes on "com.vesk.chat/voip": "onVoipPush" {callId} awaits the push
// callback, "onVoipEnded" {callId} calls the ended callback, "onVoipToken"
// is read and dropped; events without a call id and other methods are
// ignored.
class VoipPushListener {
public:
    using PushCallback = std::function<QCoro::Task<void>(QString callId)>;
    using EndedCallback = std::function<void(QString callId)>;

    VoipPushListener();
    ~VoipPushListener();
    VoipPushListener(const VoipPushListener&) = delete;
    VoipPushListener& operator=(const VoipPushListener&) = delete;

    // Once: later calls change nothing.
    void listen(PushCallback onPush, EndedCallback onEnded);
    bool isListening() const { return listening_; }

    QCoro::Task<void> onMethodCall(embedding::MethodCall call);

private:
    bool listening_ = false;
    PushCallback onPush_;
    EndedCallback onEnded_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The native side's actions on "com.vesk.chat/incoming": "openIncoming",
// "answerIncoming" and "declineIncoming" {callId} become the actions
// "show", "answer" and "decline"; "openChat" {conversationId, messageId?}
// opens a chat. An action before start waits in one slot (the latest wins).
class IncomingCallReceiver {
public:
    using Dispatch = std::function<QCoro::Task<void>(QString action, QString callId)>;
    using OpenChat = std::function<void(QString conversationId, std::optional<QString> messageId)>;

    IncomingCallReceiver(Dispatch dispatch, OpenChat openChat);
    ~IncomingCallReceiver();
    IncomingCallReceiver(const IncomingCallReceiver&) = delete;
    IncomingCallReceiver& operator=(const IncomingCallReceiver&) = delete;

    // Installs the handler and marks itself ready, dispatches a buffered
    // action, then asks the native side for a pending one.
    QCoro::Task<void> start();
    // "consumePending": a map whose `callId` is a text dispatches its
    // `action` ("show" when absent); any failure is ignored silently.
    QCoro::Task<void> consumePending();
    QCoro::Task<void> onMethodCall(embedding::MethodCall call);

    bool isReady() const { return ready_; }
    const std::optional<QString>& bufferedCallId() const { return bufferedCallId_; }

private:
    QCoro::Task<void> dispatch(QString action, QString callId);

    Dispatch dispatch_;
    OpenChat openChat_;
    bool ready_ = false;
    std::optional<QString> bufferedCallId_;
    QString bufferedAction_ = QStringLiteral("answer");
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
