#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

namespace quillo {

// The page of an invite link opened from outside ("/g/" and the code). It
// shows nothing of its own: after its first frame it opens the join sheet
// with the code alone, then returns to the conversation list and, when the
// sheet closed with a conversation, opens that chat.
class GroupInviteRoutePage : public QWidget {
    Q_OBJECT
public:
    explicit GroupInviteRoutePage(QString code, QWidget* parent = nullptr);

    const QString& code() const { return code_; }

private:
    static QCoro::Task<void> run(QPointer<GroupInviteRoutePage> self, QString code);

    QString code_;
};

}  // namespace quillo
