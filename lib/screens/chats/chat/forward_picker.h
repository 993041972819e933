#pragma once

#include "lib/models/chat_message.h"
#include "lib/models/direct_conversation.h"
#include "lib/models/group_conversation.h"

#include <QAbstractButton>
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;

namespace quillo {

class ChatSymbolButton;
class SearchField;

// What the picker closes with: the chosen chats of each section, in the
// order of the lists it was given, and the note (trimmed; none when blank).
struct ForwardPickerResult {
    QStringList directIds;
    QStringList groupIds;
    std::optional<QString> note;
};

// What the picker is opened with; it never changes while the page is open.
struct ForwardPickerInput {
    ChatMessage message;
    // "You" when the message is the user's own, else its sender's name.
    QString senderName;
    QList<DirectConversation> directConversations;
    QList<GroupConversation> groups;
};

// The full page on which the user chooses where a message is forwarded: a
// preview of the message, a search over the given chats (locked groups are
// never offered), any number of selected chats and an optional note. It
// sends nothing; it answers through `onClose` once, with the selection or
// with none when closed.
class ForwardPicker : public QWidget {
    Q_OBJECT

public:
    using CloseAction = std::function<void(std::optional<ForwardPickerResult>)>;

    ForwardPicker(ForwardPickerInput input, CloseAction onClose, QWidget* parent = nullptr);
    ~ForwardPicker() override;

    int selectedCount() const { return static_cast<int>(selectedDirect_.size() + selectedGroups_.size()); }
    bool isDirectSelected(const QString& id) const { return selectedDirect_.contains(id); }
    bool isGroupSelected(const QString& id) const { return selectedGroups_.contains(id); }
    void toggleDirect(const QString& conversationId);
    void toggleGroup(const QString& conversationId);
    // Closes with the selection and the note; does nothing while nothing is selected.
    void submit();
    // Closes with no result, whatever is selected.
    void cancel();

    // The filters of the current query (the search text trimmed and lower-cased).
    bool directMatches(const DirectConversation& conversation) const;
    bool groupMatches(const GroupConversation& group) const;
    QString query() const;

    // The rows shown now, by conversation id, in their order.
    QStringList shownDirectIds() const;
    QStringList shownGroupIds() const;
    QString selectionLine() const;
    // Whether the list shows "No results found" (nothing matches the query).
    bool showsNoResults() const;
    // The row of a shown chat in the list's viewport, scrolled into view; empty when not shown.
    QRect rowRectOf(const QString& conversationId, bool group) const;
    QListView* targetList() const { return list_; }
    // The preview's heading and text lines as shown at the current width.
    QStringList previewLines() const;
    // A direct row's title: the deleted-account label, else the remark, else the profile name.
    static QString directTitle(const DirectConversation& conversation);

    SearchField* searchField() const { return search_; }
    QLineEdit* noteInput() const { return note_; }
    QAbstractButton* sendButton() const;
    ChatSymbolButton* closeButton() const { return closeButton_; }

    static constexpr int kAvatarSize = 44;
    static constexpr int kSendButtonSize = 48;

protected:
    // A theme change recolours the page's parts.
    void changeEvent(QEvent* event) override;

private:
    class SendButton;
    class ClampedText;
    struct Item;
    class TargetModel;
    class TargetDelegate;

    void buildPage();
    void rebuildLists();
    void refreshSelection();
    void applyTexts();
    void applyColors();
    void finish(std::optional<ForwardPickerResult> result);

    ForwardPickerInput input_;
    CloseAction onClose_;
    QSet<QString> selectedDirect_;
    QSet<QString> selectedGroups_;
    bool closed_ = false;

    bool applyingColors_ = false;
    QLabel* title_ = nullptr;
    QWidget* preview_ = nullptr;
    QWidget* bottom_ = nullptr;
    QLabel* selection_ = nullptr;
    ClampedText* previewHeading_ = nullptr;
    ClampedText* previewText_ = nullptr;
    SearchField* search_ = nullptr;
    QListView* list_ = nullptr;
    TargetModel* model_ = nullptr;
    TargetDelegate* delegate_ = nullptr;
    QLineEdit* note_ = nullptr;
    SendButton* send_ = nullptr;
    ChatSymbolButton* closeButton_ = nullptr;
};

// Pushes the picker as a page of the router that holds `context` (else the
// root navigator) and waits for its answer; none when it was closed or no
// router is there.
QCoro::Task<std::optional<ForwardPickerResult>> pickForwardTargets(const QWidget* context, ForwardPickerInput input);

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::ForwardPickerResult)
