#pragma once

#include "lib/models/user_summary.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QListView;

namespace quillo {

class MentionMemberList;
class MentionPickerModel;

// The picker's greatest height: 42 % of the window height less its bottom
// inset (never below 0), kept within 56 and 280.
int mentionPickerMaxHeight(int windowHeight, int bottomInset);

// What the picker shows beside its member source.
struct MentionPickerConfig {
    // An owner or admin: the everyone row comes first.
    bool mayMentionEveryone = false;
    // The group's member count, shown before a page gave its total.
    qint64 memberCount = 0;
    std::function<void()> onEveryone;
    std::function<void(const UserSummary& member)> onMember;
    // A member row reacts only when this allows its id.
    std::function<bool(const QString& userId)> canMention;
    int maxHeight = 280;
};

// One row as the picker lays it out, for the screen's tests.
struct MentionPickerRowInfo {
    // "mention-row-all", "mention-row-" + id, or "status", "error",
    // "footer-loading", "footer-error".
    QString key;
    QString title;
    QString trailing;
    bool enabled = true;
    bool spinner = false;
    int height = 0;
};

// The panel above the group composer while an "@" word is active: the
// everyone row for owners and admins, then the members (dimmed and inert
// once the mention limit refuses them), or a spinner, "No results found" or
// the error with Retry, and a footer while a further page loads or failed.
// One painted list over a row model; it asks for the next page when its
// end comes within 80 px. Object name "group-mention-picker".
class MentionPickerView : public QWidget {
    Q_OBJECT

public:
    MentionPickerView(MentionMemberList* source, MentionPickerConfig config, QWidget* parent = nullptr);
    ~MentionPickerView() override;

    void setConfig(MentionPickerConfig config);
    const MentionPickerConfig& config() const { return config_; }
    QListView* list() const { return list_; }

    int rowCount() const;
    MentionPickerRowInfo row(int index) const;
    // The row with this key, or -1.
    int rowOf(const QString& key) const;
    // The row's place in the picker's own coordinates.
    QRect rowRect(int index) const;
    // A tap on the row (on an error row: its Retry).
    void activateRow(int index);
    // The Retry button of an error row, in the picker's coordinates.
    QRect retryRect(int index) const;

    static QString everyoneTitle();
    static QString noResultsText();
    static QString loadFailedText();
    static QString retryText();

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void checkNearEnd();
    void onClicked(const QPoint& at);

    QPointer<MentionMemberList> source_;
    MentionPickerConfig config_;
    QListView* list_ = nullptr;
    MentionPickerModel* model_ = nullptr;
};

}  // namespace quillo
