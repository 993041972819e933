#pragma once

#include "lib/meetings/voice_meeting.h"
#include "lib/models/user_summary.h"
#include "lib/transport/http/api_error.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quillo {

class ActivitySpinner;
class AppRouter;
class ClockTimer;
class GroupRepository;
class SearchField;
class UserAvatar;
struct GroupMemberDto;

// One group member of the invite page: the avatar, the shown name in bold,
// the grey note and the check circle on the right. 61 px high; the divider
// under it is drawn when it is not the card's last row.
class MeetingInviteRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 61;

    MeetingInviteRow(UserSummary user, QWidget* parent = nullptr);

    const UserSummary& user() const { return user_; }
    QString userId() const { return user_->id; }
    // The name as the row shows it (the deleted-account label for one).
    QString shownName() const { return text(); }
    QString noteText() const { return note_; }
    bool isSelected() const { return selected_; }
    // Whether a tap changes anything: false for an unselected row while the
    // selection is full.
    bool tappable() const { return tappable_; }
    UserAvatar* avatar() const { return avatar_; }

    void setTexts(const QString& name, const QString& note);
    void setSelected(bool selected, bool tappable);
    void setDivided(bool divided);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UserSummary user_;
    QString note_;
    UserAvatar* avatar_ = nullptr;
    bool selected_ = false;
    bool tappable_ = true;
    bool divided_ = true;
};

// The page on which a participant of a running meeting picks group members
// who are not in the room and invites them. The controller and the ids of
// the room's participants are fixed when the page opens. It closes with the
// number of users the server invited; closed without inviting it answers
// nothing. It may be closed at any time, also while the invite runs; what
// answers afterwards is dropped. Log tag "[MeetingInviteScreen]".
class MeetingInviteScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSelectionLimit = 50;
    static constexpr int kPageSize = 50;
    static constexpr std::chrono::milliseconds kSearchDelay{300};

    // The member pages come from the registered GroupRepository.
    MeetingInviteScreen(std::shared_ptr<VoiceMeeting> meeting, QSet<QString> excludedIds, QWidget* parent = nullptr);
    MeetingInviteScreen(std::shared_ptr<VoiceMeeting> meeting, QSet<QString> excludedIds,
                        std::shared_ptr<GroupRepository> groups, QWidget* parent = nullptr);
    ~MeetingInviteScreen() override;

    // A member of a page as a row: the member's user id, else its user's id,
    // else its own id (empty when none); the trimmed display name, else the
    // trimmed nickname, else the id; a deleted account keeps no name,
    // nickname, remark or picture.
    static UserSummary rowOf(const GroupMemberDto& member);

    // What the user chose and what is loaded.
    const QStringList& selected() const { return selected_; }
    const QList<UserSummary>& members() const { return members_; }
    const std::optional<QString>& nextCursor() const { return nextCursor_; }
    const QString& query() const { return query_; }
    bool loading() const { return loading_; }
    bool loadingMore() const { return loadingMore_; }
    bool inviting() const { return inviting_; }
    bool failed() const { return failed_; }
    const std::optional<ApiError>& error() const { return error_; }
    int generation() const { return generation_; }
    bool searchPending() const { return searchTimer_ != nullptr; }
    // Taken off its router's stack: nothing that answers later reaches it.
    bool isClosed() const { return closed_; }
    bool inviteHasAction() const { return !selected_.isEmpty() && !inviting_; }

    // Which part the list area shows.
    enum class Area { loading, error, empty, list };
    Area area() const;

    QAbstractButton* backButton() const { return back_; }
    QLabel* titleLabel() const { return title_; }
    SearchField* searchField() const { return search_; }
    QAbstractButton* clearButton() const { return clear_; }
    QLabel* sectionLabel() const { return section_; }
    ActivitySpinner* loadingSpinner() const { return loadingSpinner_; }
    QLabel* errorLabel() const { return errorText_; }
    QPushButton* retryButton() const { return retry_; }
    QLabel* emptyLabel() const { return empty_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The member rows now shown, in order.
    QList<MeetingInviteRow*> rows() const;
    MeetingInviteRow* rowFor(const QString& userId) const;
    // The trailing row with the small spinner, while a next page exists.
    QWidget* moreRow() const { return more_; }
    QPushButton* inviteButton() const { return invite_; }
    ActivitySpinner* inviteSpinner() const { return inviteSpinner_; }

    // Adds the user while fewer than the limit are selected, or removes them.
    void toggle(const QString& userId);
    void retry();
    void close();

    // Drops the pending search and the input's focus; nothing that answers
    // later reaches the page.
    void markClosed();

protected:
    bool event(QEvent* event) override;

private:
    class MoreRow;

    void searchChanged(const QString& text);
    void startLoad(bool reset, const QString& what);
    QCoro::Task<void> load(bool reset);
    QCoro::Task<void> runInvite();
    void moreRowShown();
    void rebuildList();
    void retextRows();
    void rebuild();
    void restyle();

    std::shared_ptr<VoiceMeeting> meeting_;
    QSet<QString> excludedIds_;
    std::shared_ptr<GroupRepository> groups_;

    QStringList selected_;
    QList<UserSummary> members_;
    std::optional<QString> nextCursor_;
    QString query_;
    bool loading_ = true;
    bool loadingMore_ = false;
    bool inviting_ = false;
    bool failed_ = false;
    std::optional<ApiError> error_;
    int generation_ = 0;
    std::unique_ptr<ClockTimer> searchTimer_;
    bool closed_ = false;
    bool morePosted_ = false;
    QMetaObject::Connection stackWatch_;

    QAbstractButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    SearchField* search_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    QLabel* section_ = nullptr;
    QStackedWidget* area_ = nullptr;
    ActivitySpinner* loadingSpinner_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* retry_ = nullptr;
    QLabel* empty_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* card_ = nullptr;
    QVBoxLayout* cardRows_ = nullptr;
    QList<MeetingInviteRow*> rows_;
    QWidget* more_ = nullptr;
    QPushButton* invite_ = nullptr;
    ActivitySpinner* inviteSpinner_ = nullptr;
};

// Pushes the page on the router and answers the number of users the server
// invited, or none when closed without inviting.
QCoro::Task<std::optional<int>> openMeetingInvite(QPointer<AppRouter> router, std::shared_ptr<VoiceMeeting> meeting,
                                                  QSet<QString> excludedIds);

}  // namespace quillo
