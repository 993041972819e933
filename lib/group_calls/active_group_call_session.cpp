#include "lib/group_calls/active_group_call_session.h"

#include "lib/calls/call_slot_hooks.h"

namespace quillo {
namespace {

std::shared_ptr<ActiveGroupCallSession>& sessionSlot()
{
    static std::shared_ptr<ActiveGroupCallSession> session;
    return session;
}

GroupCallPickerOpener& pickerOpener()
{
    static GroupCallPickerOpener opener;
    return opener;
}

GroupCallPageOpener& pageOpener()
{
    static GroupCallPageOpener opener;
    return opener;
}

QCoro::Task<void> endGroupSession(std::shared_ptr<ActiveGroupCallSession> session)
{
    if (session)
        co_await session->end();
}

}  // namespace

ActiveGroupCallSession::ActiveGroupCallSession(QString conversationId, QString callId, std::function<void()> restorer)
    : conversationId_(std::move(conversationId)), callId_(std::move(callId)), restorer_(std::move(restorer))
{
}

void ActiveGroupCallSession::restoreFromMinimized()
{
    ++restores_;
    if (restorer_)
        restorer_();
}

QCoro::Task<void> ActiveGroupCallSession::end()
{
    ++ends_;
    close();
    if (sessionSlot().get() == this)
        setActiveGroupCallSession(nullptr);
    co_return;
}

std::shared_ptr<ActiveGroupCallSession> activeGroupCallSession()
{
    return sessionSlot();
}

void setActiveGroupCallSession(std::shared_ptr<ActiveGroupCallSession> session)
{
    sessionSlot() = std::move(session);
    callSlotChanged();
}

void registerGroupCallSlot()
{
    CallSlotEntry& entry = callSlotHooks().group;
    entry.isActive = [] { return sessionSlot() != nullptr; };
    entry.current = []() -> const void* { return sessionSlot().get(); };
    entry.returnTo = [](const void* session) {
        const std::shared_ptr<ActiveGroupCallSession> current = sessionSlot();
        if (current && current.get() == session && !current->closed())
            current->restoreFromMinimized();
    };
    entry.end = []() -> QCoro::Task<void> { return endGroupSession(sessionSlot()); };
    entry.callId = [] {
        const std::shared_ptr<ActiveGroupCallSession> session = sessionSlot();
        return session ? session->callId() : QString();
    };
    entry.hasEnded = [] {
        const std::shared_ptr<ActiveGroupCallSession> session = sessionSlot();
        if (!session || session->closed())
            return true;
        return session->status() == GroupCallSessionStatus::ended ||
               session->status() == GroupCallSessionStatus::failed;
    };
}

std::shared_ptr<ActiveGroupCallSession> activeCallForConversation(const QString& conversationId)
{
    const std::shared_ptr<ActiveGroupCallSession> session = sessionSlot();
    if (!session || session->closed() || conversationId.isEmpty() || session->conversationId() != conversationId)
        return nullptr;
    const GroupCallSessionStatus status = session->status();
    if (status == GroupCallSessionStatus::ended || status == GroupCallSessionStatus::failed)
        return nullptr;
    return session;
}

void setGroupCallPickerOpener(GroupCallPickerOpener opener)
{
    pickerOpener() = std::move(opener);
}

void setGroupCallPageOpener(GroupCallPageOpener opener)
{
    pageOpener() = std::move(opener);
}

QCoro::Task<void> openGroupCallMemberPicker(GroupCallStartArgs args)
{
    if (!pickerOpener())
        co_return;
    const GroupCallPickerOpener opener = pickerOpener();
    auto picking = opener(std::move(args));
    co_await std::move(picking);
}

QCoro::Task<void> openGroupCallPage(GroupCallPageArgs args)
{
    if (!pageOpener())
        co_return;
    const GroupCallPageOpener opener = pageOpener();
    auto pushing = opener(std::move(args));
    co_await std::move(pushing);
}

}  // namespace quillo
