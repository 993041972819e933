#pragma once

#include "lib/app/widgets/components/animation_clock.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace quillo {

// The pill of a settings switch, 48 x 28, with a 22 px round knob that
// slides right when on in 150 ms on the animation clock; on is blue, off grey.
class GroupSettingsSwitch : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 48;
    static constexpr int kHeight = 28;
    static constexpr int kKnob = 22;
    static constexpr int kSlideMs = 150;

    explicit GroupSettingsSwitch(bool value, QWidget* parent = nullptr);

    bool value() const { return value_; }
    // Slides the knob to the new side while shown, else moves it there at
    // once; a value it already shows changes nothing.
    void setValue(bool value);
    // 0 with the knob at the left, 1 at the right.
    double knobPosition() const;
    QRectF knobRect() const;
    QSize sizeHint() const override { return QSize(kWidth, kHeight); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool value_;
    AnimationController slide_;
};

// One switch of the settings page: a bold title over a muted subtitle, the
// switch at the right, at least 60 px high. Active when enabled, not locked
// and given a handler: a tap anywhere calls the handler with the opposite of
// the shown value. Inactive, it is drawn at 45 % and takes no taps.
class GroupSettingsSwitchRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 60;
    static constexpr qreal kInactiveOpacity = 0.45;

    GroupSettingsSwitchRow(std::function<void(bool)> onChanged, int leftInset = 16, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& subtitle);
    QString title() const;
    QString subtitle() const;
    bool value() const;
    void setValue(bool value);
    void setEnabledFlag(bool enabled);
    void setLocked(bool locked);
    bool isActive() const;
    // 1 while active, else 0.45.
    qreal shownOpacity() const;
    int leftInset() const { return leftInset_; }
    GroupSettingsSwitch* switchView() const { return switch_; }
    // What a tap does: the handler with the opposite value when active.
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    std::function<void(bool)> onChanged_;
    int leftInset_;
    bool enabled_ = true;
    bool locked_ = false;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    GroupSettingsSwitch* switch_ = nullptr;
};

// A placeholder row while the features are asked for: two grey bars and a
// switch-shaped block, 60 px high.
class GroupSettingsRowSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit GroupSettingsRowSkeleton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(320, GroupSettingsSwitchRow::kMinimumHeight); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The card of a section: 18 px rounded corners, its shown rows one under the
// other with a 1 px divider between two of them.
class GroupSettingsCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 18;

    explicit GroupSettingsCard(QWidget* parent = nullptr);
    void addRow(QWidget* row);
    const QList<QWidget*>& rows() const { return rows_; }
    // The y of each divider as drawn (between two shown rows).
    QList<int> dividerYs() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QWidget*> rows_;
};

// A titled group of rows: the title upper-cased, 12 px bold, over the card.
class GroupSettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit GroupSettingsSection(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    // As drawn: upper-cased.
    QString shownTitle() const;
    QLabel* titleLabel() const { return title_; }
    GroupSettingsCard* card() const { return card_; }
    void addRow(QWidget* row) { card_->addRow(row); }

private:
    QLabel* title_ = nullptr;
    GroupSettingsCard* card_ = nullptr;
};

// A tappable row of the owner's sections: the title (in `accent` when
// given), an optional subtitle, optional widgets at the right and a chevron;
// 60 px high.
class GroupSettingsNavRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 60;

    GroupSettingsNavRow(std::function<void()> onTap, QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& subtitle = {});
    void setAccent(const QColor& accent);
    QString title() const;
    // The box at the right, before the chevron, for the row's own widgets.
    QWidget* trailing() const { return trailing_; }
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> onTap_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QWidget* trailing_ = nullptr;
    QColor accent_;
};

// One row of the admin's "Owner only" section: title, subtitle, a small lock
// and the "Owner only" mark; drawn at 55 %, it takes no taps.
class OwnerOnlyRow : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kOpacity = 0.55;

    explicit OwnerOnlyRow(QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& subtitle, const QString& mark);
    QString title() const;
    QString mark() const;
    qreal shownOpacity() const;

private:
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* mark_ = nullptr;
};

// The section an admin sees in place of the owner's: "Owner only" with
// Manage admins, Transfer ownership and Dissolve group, all inert.
class OwnerOnlySection : public GroupSettingsSection {
    Q_OBJECT
public:
    explicit OwnerOnlySection(QWidget* parent = nullptr);
    // Sets the texts of the current language.
    void retranslate();
    const QList<OwnerOnlyRow*>& ownerRows() const { return rows_; }

private:
    QList<OwnerOnlyRow*> rows_;
};

// A small padlock in the given colour.
void paintSettingsLock(QPainter& painter, const QRectF& box, const QColor& colour);

}  // namespace quillo
