#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace quillo {

class ActivitySpinner;

struct StrangerBannerConfig {
    std::function<void()> onAddFriend = nullptr;
    bool addFriendBusy = false;
};

// Above the messages while the peer is not a friend: the hint and the Add
// friend button, a spinner in its place while the request is on its way.
class StrangerBanner : public QWidget {
    Q_OBJECT

public:
    explicit StrangerBanner(StrangerBannerConfig config, QWidget* parent = nullptr);

    void setConfig(StrangerBannerConfig config);
    QString text() const;
    // What is drawn: at most two lines, the last cut with an ellipsis.
    QStringList shownLines() const;
    QPushButton* addFriendButton() const { return button_; }
    ActivitySpinner* spinner() const { return spinner_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyTexts();
    void placeButton();
    QRect textRect() const;
    QStringList linesFor(int width) const;

    StrangerBannerConfig config_;
    QPushButton* button_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
};

}  // namespace quillo
