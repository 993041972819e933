#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QList>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class QLabel;

namespace quillo {

// A vertical scroll area whose content is at least as tall as the space it
// has: the children, a flexible gap and the footer, so that the footer rests
// at the bottom of a short page and scrolls with a long one. The column is
// at most kMaxColumnWidth wide, centred.
class AuthScrollBody : public QScrollArea {
    Q_OBJECT

public:
    AuthScrollBody(const QList<QWidget*>& children, QWidget* footer, QWidget* parent = nullptr);

    QWidget* column() const { return column_; }
    QWidget* footer() const { return footer_; }

    static constexpr int kMaxColumnWidth = 420;
    static constexpr int kSideMargin = 24;

private:
    QWidget* column_;
    QWidget* footer_;
};

// A page with a back arrow at the top left (its action, else the router's
// pop) above an AuthScrollBody of the children and the footer.
class AuthPageScaffold : public QWidget {
    Q_OBJECT

public:
    AuthPageScaffold(const QList<QWidget*>& children, QWidget* footer, std::function<void()> back = {},
                     QWidget* parent = nullptr);

    QAbstractButton* backButton() const { return back_; }
    AuthScrollBody* body() const { return body_; }

private:
    QAbstractButton* back_;
    AuthScrollBody* body_;
};

// The round back arrow of the sign-in pages.
QAbstractButton* makeAuthBackButton(std::function<void()> action, QWidget* parent);

// A title and, below it, a subtitle in the secondary colour.
class AuthTitleBlock : public QWidget {
    Q_OBJECT

public:
    AuthTitleBlock(const QString& title, const QString& subtitle, int titlePixelSize = 24, int weight = QFont::Bold,
                   Qt::Alignment alignment = Qt::AlignHCenter, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& subtitle);
    QLabel* title() const { return title_; }
    QLabel* subtitle() const { return subtitle_; }

private:
    void applyColors();

    QLabel* title_;
    QLabel* subtitle_;
};

// The icon in the accent colour on a tinted rounded square.
class AuthIconBadge : public QWidget {
    Q_OBJECT

public:
    AuthIconBadge(QIcon icon, Qt::Alignment alignment = Qt::AlignHCenter, QWidget* parent = nullptr);

    static constexpr int kSize = 64;
    static constexpr int kIconSize = 30;
    QRect badgeRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon icon_;
    Qt::Alignment alignment_;
};

}  // namespace quillo
