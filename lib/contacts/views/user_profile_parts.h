#pragma once

#include "lib/models/user_summary.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace quillo {

// The small symbols of the profile page and the friend row menu, drawn into
// a square box.
enum class ProfileSymbol { Message, Phone, Video, Eye, Block, Flag, Bin, Chevron };
void drawProfileSymbol(QPainter& painter, ProfileSymbol symbol, const QRectF& box, const QColor& color);

// The red of the destructive rows and entries.
inline const QColor kProfileDangerRed{0xFA, 0x51, 0x51};

// The back symbol of the contacts pages' top bars, 44 × 44.
class ProfileBackButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ProfileBackButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The profile page's top bar: a back symbol that runs `onBack`, and the
// title "User profile" / "用户资料".
class UserProfileTopBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 56;

    explicit UserProfileTopBar(std::function<void()> onBack, QWidget* parent = nullptr);

    QAbstractButton* backButton() const { return back_; }
    QLabel* titleLabel() const { return title_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QAbstractButton* back_;
    QLabel* title_;
};

// The 96 × 96 rounded tile of a profile: for a live account the diagonal
// blue gradient (#7DB4FF to #4A86F2) with the profile initial in white, for
// a deleted one a grey tile with a crossed-out person; a non-empty avatar
// URL covers the tile with the picture (the tile stays its placeholder and
// error view). Online users get a green dot (#22C55E) ringed in the page
// background at the lower right.
class UserProfileHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 96;
    static constexpr int kRadius = 28;
    static constexpr int kDot = 20;
    static constexpr int kRing = 3;

    explicit UserProfileHeader(UserSummary user, QWidget* parent = nullptr);

    enum class Look { Initial, Deleted, Picture };
    Look look() const;
    QString initial() const;
    bool showsOnlineDot() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UserSummary user_;
};

// One of the three action tiles: a symbol in a round tint over its label;
// drawn at 0.55 opacity and inert without an action.
class ProfileActionButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal kInertOpacity = 0.55;

    ProfileActionButton(ProfileSymbol symbol, QWidget* parent = nullptr);

    // None makes the tile inert.
    void setAction(std::function<void()> action);
    bool hasAction() const { return static_cast<bool>(action_); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProfileSymbol symbol_;
    std::function<void()> action_;
};

// "Common groups" / "共同群聊" with the count when known ("3" / "3 个") and a
// chevron.
class ProfileCommonGroupsRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit ProfileCommonGroupsRow(QWidget* parent = nullptr);

    void setCount(std::optional<qint64> count);
    // The count as shown; empty while unknown.
    QString countText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<qint64> count_;
};

// A row of the danger card: its title in the given colour, with or without a
// chevron. Disabled rows are dimmed.
class ProfileDangerRow : public QAbstractButton {
    Q_OBJECT
public:
    ProfileDangerRow(std::optional<QColor> color, bool chevron, QWidget* parent = nullptr);

    bool hasChevron() const { return chevron_; }
    // None: the text colour of the theme.
    std::optional<QColor> color() const { return color_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> color_;
    bool chevron_;
};

// The rounded card that holds the danger rows, with dividers between them.
class ProfileDangerCard : public QWidget {
    Q_OBJECT
public:
    explicit ProfileDangerCard(QWidget* parent = nullptr);

    void addRow(ProfileDangerRow* row);
    QList<ProfileDangerRow*> rows() const { return rows_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<ProfileDangerRow*> rows_;
};

}  // namespace quillo
