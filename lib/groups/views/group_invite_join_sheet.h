#pragma once

#include "lib/models/group_invite.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace quillo {

class ActivitySpinner;
class GroupInviteAvatar;

// The boxed line under an invite's preview that says why the button waits
// or cannot join: the icon, then the text in the note's colour on its tint.
class InviteStatusNote : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Pending, Declined, Full };

    InviteStatusNote(bool dark, QWidget* parent = nullptr);
    void setKind(Kind kind, const QString& text);
    // The note in the other theme (icon and tint).
    void setDark(bool dark);
    Kind kind() const { return kind_; }
    QString text() const;
    QString iconPath() const { return iconPath_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool dark_;
    Kind kind_ = Kind::Pending;
    QString iconPath_;
    QLabel* icon_;
    QLabel* label_;
};

// The sheet in which a user sees a group's invite preview and asks to join:
// a spinner while the first preview loads, the failure with "Retry", or the
// group with the inviter's line, the state of an earlier request and the one
// main button. It closes itself with the conversation to open once the user
// is a member; a request that needs review leaves it open, pending. The
// invite and conversation events reload it while it is shown.
class GroupInviteJoinSheet : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString code;
        std::optional<QString> inviterName;
        std::optional<GroupInvitePreview> initialPreview;
        bool dark = false;
    };
    enum class Note { None, Pending, Declined, Full };

    static constexpr int kWidthLimit = 500;
    static constexpr int kCornerRadius = 20;

    explicit GroupInviteJoinSheet(Inputs inputs, QWidget* parent = nullptr);
    ~GroupInviteJoinSheet() override;

    // Fetches the preview again; an unforced load does nothing while one runs.
    void load(bool force = false);
    // The main button's action.
    void join();

    const std::optional<GroupInvitePreview>& preview() const { return preview_; }
    bool isLoading() const { return loading_; }
    bool isJoining() const { return joining_; }
    const std::optional<QString>& errorText() const { return errorText_; }
    Note note() const;
    // 260 without a preview, 400 with a note, else 332; at most 90 % of the
    // window's height.
    static int heightFor(bool hasPreview, bool hasNote, int windowHeight);
    bool isClosed() const { return closed_; }

signals:
    // After the sheet asked to close with a result (tests read it).
    void finished(const std::optional<QString>& conversationId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool isShown() const { return !closed_; }
    void rebuild();
    // The colours of the theme shown now.
    void restyle();
    void finish(const std::optional<QString>& conversationId);
    void onJoinRequestUpdated(const QJsonObject& payload);
    void onConversationNew(const QJsonObject& payload);
    QString language() const;

    static QCoro::Task<void> runLoad(QPointer<GroupInviteJoinSheet> self, QString code, QString language);
    static QCoro::Task<void> runJoin(QPointer<GroupInviteJoinSheet> self, QString code, QString language);

    Inputs inputs_;
    std::optional<GroupInvitePreview> preview_;
    bool loading_ = false;
    bool joining_ = false;
    std::optional<QString> errorText_;
    bool closed_ = false;
    QMetaObject::Connection updatedSubscription_;
    QMetaObject::Connection newSubscription_;

    QFrame* handle_;
    ActivitySpinner* spinner_;
    QWidget* failure_;
    QLabel* failureText_;
    QPushButton* retry_;
    QWidget* content_;
    GroupInviteAvatar* avatar_;
    QLabel* name_;
    QLabel* count_;
    QLabel* inviter_;
    InviteStatusNote* note_;
    QPushButton* button_;
    ActivitySpinner* buttonSpinner_;
};

// Opens the sheet over the window of `context` on a barrier of black at
// 45 %, dark when the theme is dark now. Completes with the sheet's result
// when it closed itself, none when the user dismissed it.
QCoro::Task<std::optional<GroupInviteJoinSheetResult>>
showGroupInviteJoinSheet(QWidget* context, QString code,
                         std::optional<GroupInvitePreview> initialPreview = std::nullopt,
                         std::optional<QString> inviterName = std::nullopt);

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::GroupInviteJoinSheetResult)
