#pragma once

#include "lib/app/app_localizations.h"

#include <QLabel>
#include <QString>

namespace quillo {

// The texts the red packet's dialog and records page share.
QString redPacketDefaultGreeting(const AppLocalizations& texts);
// The greeting, or the default one when it is empty.
QString redPacketGreetingText(const AppLocalizations& texts, const QString& greeting);
// The name shown where a packet has no sender or a claim no user.
QString redPacketSomeone(const AppLocalizations& texts);
// "{amount} points" / "{amount} 积分", the amount grouped by three.
QString redPacketPointsText(const AppLocalizations& texts, qint64 amount);

// A label for outside input (names, greetings, server messages): always
// plain text, never rich text or links.
QLabel* newPlainLabel(const QString& objectName, QWidget* parent = nullptr);

// A one-line label that cuts its plain text with an ellipsis to its width.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& objectName, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString full_;
};

}  // namespace quillo
