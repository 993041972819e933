#pragma once

#include <QWidget>

namespace quillo {

// The one-line secondary text under a name (presence, handle, role): 13 px
// in the secondary text colour, only its first line, cut with an ellipsis.
class PresenceDot : public QWidget {
    Q_OBJECT

public:
    explicit PresenceDot(QString text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(QString text);
    // What is drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace quillo
