#pragma once

#include "lib/app/app_localizations.h"
#include "lib/models/user_summary.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace quillo {

class ActivitySpinner;
class BackChevronButton;
class ChatSymbolButton;
class GroupAvatar;
class SearchField;
class UserAvatar;
class VerifiedBadge;

// A group's header in place of the peer: its avatar, its name and the
// counts line; the call buttons only when the group gives them actions.
struct GroupTopBarInfo {
    QString name;
    QString avatarUrl;
    QString countsLine;
};

struct ConversationTopBarConfig {
    UserSummary peer = {};
    std::optional<GroupTopBarInfo> group;
    bool isSearching = false;
    bool searchBusy = false;
    // An attachment upload is parked until the network returns.
    bool waitingForNetwork = false;
    // The relationship with the peer is "BLOCKED".
    bool isBlocked = false;
    std::function<void()> onCloseSearch = nullptr;
    std::function<void(const QString& text)> onSearchChanged = nullptr;
    std::function<void()> onClearSearch = nullptr;
    // The call buttons take no tap (a group's call or meeting runs).
    bool callsBlocked = false;
    // No bottom line: the group's call banner follows directly.
    bool hideDivider = false;
    std::function<void()> onVoiceCall = nullptr;
    std::function<void()> onVideoCall = nullptr;
    std::function<void()> onMenu = nullptr;
};

// How a call button of the top bar behaves.
enum class CallButtonMode {
    Disabled,  // the peer is blocked or deleted
    Dimmed,    // a call runs: drawn at 30 % and only the already-on-a-call notice
    Ready
};
CallButtonMode callButtonMode(const UserSummary& peer, bool isBlocked, bool inCall);

// The line under the peer's name.
QString topBarSubtitle(const UserSummary& peer, bool waitingForNetwork, const AppLocalizations& texts);

// The direct chat's bar: the back button, the peer with presence and the
// call and menu buttons, or, in search mode, the in-chat search field with
// its own back arrow that closes the search. Stateless: the
// screen hands it new values on every change; the call buttons also follow
// the app-wide in-call flag.
class ConversationTopBar : public QWidget {
    Q_OBJECT

public:
    explicit ConversationTopBar(ConversationTopBarConfig config, QWidget* parent = nullptr);
    ~ConversationTopBar() override;

    void setConfig(ConversationTopBarConfig config);
    const ConversationTopBarConfig& config() const { return config_; }

    // The search field's text controller (search mode only, else null).
    QLineEdit* searchEdit() const;
    SearchField* searchField() const { return search_; }
    UserAvatar* avatar() const { return avatar_; }
    // The group header's avatar (group mode outside search only, else null).
    GroupAvatar* groupAvatar() const { return groupAvatar_; }
    QString subtitleText() const;
    ChatSymbolButton* voiceCallButton() const { return voice_; }
    ChatSymbolButton* videoCallButton() const { return video_; }
    ChatSymbolButton* menuButton() const { return menu_; }
    // The search mode's back arrow (else null).
    ChatSymbolButton* backButton() const { return back_; }
    // The normal mode's leading back button: the page's own way back, as the
    // back gesture (else null).
    BackChevronButton* pageBackButton() const { return pageBack_; }
    ChatSymbolButton* clearButton() const { return clear_; }
    ActivitySpinner* searchSpinner() const { return spinner_; }

    static constexpr int kHeight = 60;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void refreshSearchSuffix();
    void applyCallButtons();
    void pressCall(bool video);

    ConversationTopBarConfig config_;
    QHBoxLayout* row_ = nullptr;
    QPointer<QWidget> content_;
    UserAvatar* avatar_ = nullptr;
    GroupAvatar* groupAvatar_ = nullptr;
    QLabel* subtitle_ = nullptr;
    SearchField* search_ = nullptr;
    QWidget* suffix_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
    ChatSymbolButton* clear_ = nullptr;
    ChatSymbolButton* back_ = nullptr;
    BackChevronButton* pageBack_ = nullptr;
    ChatSymbolButton* voice_ = nullptr;
    ChatSymbolButton* video_ = nullptr;
    ChatSymbolButton* menu_ = nullptr;
    int inCallListener_ = 0;
    bool rebuildQueued_ = false;
};

}  // namespace quillo
