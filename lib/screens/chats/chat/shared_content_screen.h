#pragma once

#include "lib/models/chat_message.h"
#include "lib/transport/api/chat_records.h"

#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace quillo {

class AttachmentDownloadService;
class ChatRepository;
class ConversationRepository;
class PullToRefreshArea;
class SharedContentViewModel;

// What the browser takes from the service locator (tests hand in their own).
struct SharedContentServices {
    std::shared_ptr<ChatRepository> chats;
    std::shared_ptr<ConversationRepository> conversations;
    std::shared_ptr<AttachmentDownloadService> downloads;
    static SharedContentServices fromLocator();
};

class SharedContentTab;

// "Media, files & links" of one conversation: three tabs (media, files,
// links) whose labels carry the counts read at opening. It closes with a
// message id when the user picks "View in chat", else with nothing.
// Log tag "[SharedContentScreen]".
class SharedContentScreen : public QWidget {
    Q_OBJECT
public:
    SharedContentScreen(QString conversationId, SharedContentServices services, QWidget* parent = nullptr);
    ~SharedContentScreen() override;

    SharedContentViewModel& viewModel() const { return *viewModel_; }
    QTabBar* tabBar() const { return tabBar_; }
    SharedContentTab* tab(SharedKind kind) const;
    const SharedContentServices& services() const { return services_; }
    // The tab label of a kind for its count: the name alone below 1.
    static QString tabLabel(const QString& name, qint64 count);

    // Closes the page with the id (View in chat).
    void closeWith(const QString& messageId);

private:
    void onTabChanged(int index);
    void rebuild();

    SharedContentServices services_;
    std::shared_ptr<SharedContentViewModel> viewModel_;
    QTabBar* tabBar_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QList<SharedContentTab*> tabs_;
    quint64 switchGeneration_ = 0;
};

// One tab page: the skeleton while its first load runs without items, the
// grid (media) or list (files, links) with its footer, or "No results found".
class SharedContentTab : public QWidget {
    Q_OBJECT
public:
    SharedContentTab(SharedContentScreen* screen, SharedKind kind, QWidget* parent = nullptr);

    SharedKind kind() const { return kind_; }
    // The view shown: the skeleton, the items or the empty text.
    QWidget* currentView() const;
    QWidget* skeleton() const { return skeleton_; }
    PullToRefreshArea* itemsArea() const { return itemsArea_; }
    PullToRefreshArea* emptyArea() const { return emptyArea_; }
    QLabel* footerLabel() const { return footer_; }
    QWidget* footerSpinner() const { return spinner_; }
    // The item views in order (SharedMediaTile, SharedFileRow, SharedLinkRow).
    QList<QWidget*> itemViews() const { return itemViews_; }

    void rebuild();
    void onScroll();
    void showItemMenu(const ChatMessage& message);
    void viewInChat(const ChatMessage& message);
    void openLink(const ChatMessage& message);
    QCoro::Task<void> saveItem(ChatMessage message);
    void openFile(const ChatMessage& message);

private:
    QCoro::Task<void> runItemMenu(ChatMessage message);

    SharedContentScreen* screen_;
    SharedKind kind_;
    QStackedLayout* stack_ = nullptr;
    QWidget* skeleton_ = nullptr;
    PullToRefreshArea* itemsArea_ = nullptr;
    PullToRefreshArea* emptyArea_ = nullptr;
    QWidget* itemsBox_ = nullptr;
    QLabel* footer_ = nullptr;
    QWidget* spinner_ = nullptr;
    QList<QWidget*> itemViews_;
    QList<QString> shownIds_;
};

// A file row's title: the file name when it has one (even an empty one),
// else its text; "—" when that is empty. The sheet's title skips an empty
// file name and an empty text before falling back to "—".
QString sharedFileRowTitle(const ChatMessage& message);
QString sharedFileSheetTitle(const ChatMessage& message);
// "yMMMd" in the locale's own form.
QString sharedItemDate(const ChatMessage& message, const QString& localeTag);

}  // namespace quillo
