// Reading pages from JSON and merging one incoming message into a long chat.
#include "lib/models/message_list_rules.h"
#include "lib/models/pages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <benchmark/benchmark.h>

using namespace quillo;

namespace {

const QDateTime kBase = QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC);

// Every message carries a sender, a reaction and an attachment, the TEXT ones too, so a page costs
// the readers the full set of nested objects. The number in the id is padded to 12 digits: i = 7
// ends in 000000000007.
QJsonObject messageJson(int i)
{
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("6f1c2a9e-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'))},
        {QStringLiteral("conversationId"), QStringLiteral("conv-1")},
        {QStringLiteral("senderId"), QStringLiteral("user-%1").arg(i % 7)},
        {QStringLiteral("type"), i % 5 ? QStringLiteral("TEXT") : QStringLiteral("IMAGE")},
        {QStringLiteral("content"), QStringLiteral("message number %1 with a few words of text").arg(i)},
        {QStringLiteral("clientId"), QStringLiteral("c-%1").arg(i)},
        {QStringLiteral("seq"), i + 1},
        {QStringLiteral("createdAt"), kBase.addSecs(i).toString(Qt::ISODateWithMs)},
        {QStringLiteral("mentionedUserIds"), QJsonArray{QStringLiteral("user-1")}},
        {QStringLiteral("sender"), QJsonObject{{QStringLiteral("id"), QStringLiteral("user-%1").arg(i % 7)},
                                               {QStringLiteral("displayName"), QStringLiteral("Name %1").arg(i % 7)},
                                               {QStringLiteral("avatarUrl"), QStringLiteral("https://a/x.png")}}},
        {QStringLiteral("reactions"),
         QJsonArray{QJsonObject{{QStringLiteral("emoji"), QStringLiteral("👍")}, {QStringLiteral("count"), 2}}}},
        {QStringLiteral("attachment"), QJsonObject{{QStringLiteral("id"), QStringLiteral("f-%1").arg(i)},
                                                   {QStringLiteral("width"), 640},
                                                   {QStringLiteral("height"), 480},
                                                   {QStringLiteral("size"), 12345}}},
    };
}

// Times run backwards, so item 0 is the most recent. The null remark makes the reader handle a key
// that is present without a value, and a peer is given for GROUP entries as well.
QJsonObject conversationJson(int i)
{
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("conv-%1").arg(i)},
        {QStringLiteral("type"), i % 4 ? QStringLiteral("DIRECT") : QStringLiteral("GROUP")},
        {QStringLiteral("title"), QStringLiteral("Conversation %1").arg(i)},
        {QStringLiteral("unreadCount"), i % 3},
        {QStringLiteral("lastActivityAt"), kBase.addSecs(-i).toString(Qt::ISODateWithMs)},
        {QStringLiteral("peer"), QJsonObject{{QStringLiteral("id"), QStringLiteral("user-%1").arg(i)},
                                             {QStringLiteral("displayName"), QStringLiteral("User %1").arg(i)},
                                             {QStringLiteral("remark"), QJsonValue()},
                                             {QStringLiteral("online"), true}}},
        {QStringLiteral("lastMessage"),
         QJsonObject{{QStringLiteral("id"), QStringLiteral("m-%1").arg(i)},
                     {QStringLiteral("senderId"), QStringLiteral("user-%1").arg(i)},
                     {QStringLiteral("content"), QStringLiteral("see you tomorrow")},
                     {QStringLiteral("createdAt"), kBase.addSecs(-i).toString(Qt::ISODateWithMs)},
                     {QStringLiteral("type"), QStringLiteral("text")}}},
    };
}

// Takes the item builder as a function pointer, so both kinds of page share the wrapping in items.
// Callers build the text before their timed loop, which keeps this cost out of the results.
QByteArray pageText(int count, QJsonObject (*item)(int))
{
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(item(i));
    return QJsonDocument(QJsonObject{{QStringLiteral("items"), items}}).toJson(QJsonDocument::Compact);
}

// The JSON parse alone, to tell its share from the readers'.
void BM_ParseMessagePage50(benchmark::State& state)
{
    // Must stay the same text as in BM_ReadMessagePage50: the difference between the two times is
    // then the cost of turning JSON into messages.
    const QByteArray text = pageText(50, messageJson);
    for (auto _ : state) {
        const QJsonObject json = QJsonDocument::fromJson(text).object();
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_ParseMessagePage50)->Unit(benchmark::kMicrosecond);

// The counterpart for conversations; subtract it from BM_ReadConversationPage1000 to get the
// readers' share.
void BM_ParseConversationPage1000(benchmark::State& state)
{
    const QByteArray text = pageText(1000, conversationJson);
    for (auto _ : state) {
        const QJsonObject json = QJsonDocument::fromJson(text).object();
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_ParseConversationPage1000)->Unit(benchmark::kMillisecond);

// From the answer's bytes to chat messages, as the chat repository does.
void BM_ReadMessagePage50(benchmark::State& state)
{
    const QByteArray text = pageText(50, messageJson);
    for (auto _ : state) {
        const QJsonObject json = QJsonDocument::fromJson(text).object();
        const MessagePageDto page = messagePageDtoFromJson(json);
        QList<ChatMessage> messages;
        // Reserving the page's size avoids regrowth of the list, so the loop measures conversion
        // rather than reallocation.
        messages.reserve(page.items.size());
        for (const MessageDto& dto : page.items)
            messages.append(chatMessageFromDto(dto, QStringLiteral("user-1"), std::nullopt));
        benchmark::DoNotOptimize(messages);
    }
}
BENCHMARK(BM_ReadMessagePage50)->Unit(benchmark::kMicrosecond);

void BM_ReadConversationPage1000(benchmark::State& state)
{
    const QByteArray text = pageText(1000, conversationJson);
    for (auto _ : state) {
        const QJsonObject json = QJsonDocument::fromJson(text).object();
        // Both conversion steps, JSON to DTO and DTO to page, are timed as one.
        const ConversationListPage page = conversationListPageFromDto(conversationListPageDtoFromJson(json));
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_ReadConversationPage1000)->Unit(benchmark::kMillisecond);

// Numbers and times rise together, so the chat is already in order and a merge has nothing to sort
// in it. Ids and client ids are unique, so no entry passes for a duplicate of another.
QList<ChatMessage> longChat(int count)
{
    QList<ChatMessage> messages;
    messages.reserve(count);
    for (int i = 0; i < count; ++i) {
        ChatMessage::Fields f;
        f.id = QStringLiteral("6f1c2a9e-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        f.clientId = QStringLiteral("c-%1").arg(i);
        f.senderId = QStringLiteral("user-%1").arg(i % 7);
        f.seq = i + 1;
        f.content = QStringLiteral("message number %1").arg(i);
        f.createdAt = kBase.addSecs(i);
        messages.append(ChatMessage(std::move(f)));
    }
    return messages;
}

// Fits right behind longChat(count): for count 1000 the last message has number 1000 at second
// 999, and this one has number 1001 at second 1000. Its id and client id match none that
// longChat() makes with the counts used here, so it is new to the list.
ChatMessage incoming(int count)
{
    ChatMessage::Fields f;
    f.id = QStringLiteral("6f1c2a9e-0000-4000-8000-999999999999");
    f.clientId = QStringLiteral("c-new");
    f.senderId = QStringLiteral("user-3");
    f.seq = count + 1;
    f.createdAt = kBase.addSecs(count);
    return ChatMessage(std::move(f));
}

// The view model keeps its list and hands it to the merge; the list on
// screen still holds the old one, so the merge makes a new list.
void BM_MergeIntoSharedList(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QList<ChatMessage> shown = longChat(count);
    const QList<ChatMessage> batch = {incoming(count)};
    for (auto _ : state) {
        // shown stays alive and unchanged, so every round starts from the same input. merged is
        // destroyed at the end of the round, and freeing it counts towards the time.
        QList<ChatMessage> merged = mergeMessagesWithoutDuplicates(shown, batch);
        benchmark::DoNotOptimize(merged);
    }
    // Complexity() fits a growth curve over the three sizes and needs the length used in each run
    // for it.
    state.SetComplexityN(count);
}
BENCHMARK(BM_MergeIntoSharedList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();

// The caller gives up its list: the append needs no copy.
void BM_MergeIntoMovedList(benchmark::State& state)
{
    const int count = int(state.range(0));
    QList<ChatMessage> messages = longChat(count);
    const QList<ChatMessage> batch = {incoming(count)};
    for (auto _ : state) {
        messages = mergeMessagesWithoutDuplicates(std::move(messages), batch);
        // Takes the merged message out again, off the clock. Left in, it would be found as a
        // duplicate in the next round, and the benchmark would measure a merge that adds nothing.
        state.PauseTiming();
        messages.removeLast();
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_MergeIntoMovedList)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Merges a message that is already listed. Set against BM_MergeIntoSharedList with 100000
// messages, it shows what the lookup costs when nothing is added.
void BM_MergeDuplicateEcho(benchmark::State& state)
{
    const QList<ChatMessage> shown = longChat(100000);
    const QList<ChatMessage> echo = {shown.last()};
    for (auto _ : state) {
        QList<ChatMessage> merged = mergeMessagesWithoutDuplicates(shown, echo);
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(BM_MergeDuplicateEcho)->Unit(benchmark::kMicrosecond);

// While an own text message waits for its number, every merge sorts the
// whole list again.
void BM_MergeWithPendingText(benchmark::State& state)
{
    QList<ChatMessage> shown = longChat(100000);
    ChatMessage::Fields pending;
    pending.id = QStringLiteral("local-1");
    pending.clientId = QStringLiteral("local-1");
    pending.senderId = QStringLiteral("me");
    pending.isMine = true;
    pending.sendState = MessageSendState::Sending;
    // Second 100000 places the unnumbered message after the last one of longChat(), which is at
    // second 99999. The incoming one follows at second 100001, so by time the order is chat,
    // local-1, new message.
    pending.createdAt = kBase.addSecs(100000);
    shown.append(ChatMessage(std::move(pending)));
    const QList<ChatMessage> batch = {incoming(100001)};
    for (auto _ : state) {
        QList<ChatMessage> merged = mergeMessagesWithoutDuplicates(shown, batch);
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(BM_MergeWithPendingText)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main(), so it has to stay outside the unnamed namespace, where main would not be the
// program's entry point.
BENCHMARK_MAIN();
