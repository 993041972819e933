#pragma once

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace quillo {

class ActivitySpinner;

// The rows and cards the info pages of chats share: every row is a
// full-width tap target with a rectangular press highlight.

// A rounded card with a one-pixel border in the line colour; children stack
// in a column.
class InfoSectionCard : public QFrame {
    Q_OBJECT
public:
    explicit InfoSectionCard(QWidget* parent = nullptr);
    void addRow(QWidget* row);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* column_ = nullptr;
};

// A one-pixel line in the line colour.
class InfoDivider : public QWidget {
    Q_OBJECT
public:
    explicit InfoDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The base of the tappable rows: the press highlight and `tapped()`.
class InfoTapRow : public QWidget {
    Q_OBJECT
public:
    explicit InfoTapRow(QWidget* parent = nullptr);
    bool isPressed() const { return pressed_; }

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool pressed_ = false;
};

// 56 high: icon (20), title (15, semibold) in the free width, then the
// trailing view or else the value text (13, secondary), then a chevron.
class InfoRow : public InfoTapRow {
    Q_OBJECT
public:
    InfoRow(QIcon icon, QString title, QString value, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    QLabel* valueLabel() const { return value_; }
    void setValue(const QString& value);

private:
    QLabel* title_ = nullptr;
    QLabel* value_ = nullptr;
};

// 56 high: icon, title over subtitle (12, secondary), a switch at the end.
// `toggled` carries the new value the user asked for; the row shows it at
// once, and setValue puts it back when the owner refuses.
class InfoSwitchRow : public InfoTapRow {
    Q_OBJECT
public:
    InfoSwitchRow(QIcon icon, QString title, QString subtitle, bool value, QWidget* parent = nullptr);
    QCheckBox* switchButton() const { return switch_; }
    bool value() const;
    void setValue(bool value);

signals:
    void toggled(bool value);

private:
    QCheckBox* switch_ = nullptr;
};

// 52 high: icon and label (15, semibold) in the given colour, no chevron.
class InfoDangerRow : public InfoTapRow {
    Q_OBJECT
public:
    InfoDangerRow(QIcon icon, QString label, QColor color, QWidget* parent = nullptr);
    QLabel* label() const { return label_; }
    // The icon drawn again (in the colours of another theme).
    void setIcon(const QIcon& icon);

private:
    QLabel* icon_ = nullptr;
    QLabel* label_ = nullptr;
};

// A rounded tile: the icon (20, accent) over the label (12, semibold, at
// most two lines). Fully opaque with an action or while loading, 0.45
// without one; loading shows a ring in place of the icon and takes no taps.
class InfoRoundActionButton : public InfoTapRow {
    Q_OBJECT
public:
    InfoRoundActionButton(QIcon icon, QString label, QWidget* parent = nullptr);
    void setActionEnabled(bool enabled);
    void setLoading(bool loading);
    bool actionEnabled() const { return enabled_; }
    bool loading() const { return loading_; }
    qreal shownOpacity() const;
    QLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void updateLook();
    bool enabled_ = true;
    bool loading_ = false;
    QLabel* icon_ = nullptr;
    QLabel* label_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
};

// The conversation settings card: the remark row (optional), Notifications,
// Pin to top and the chat background entry (optional), with dividers.
struct ChatSettingsCardConfig {
    bool notificationsOn = true;
    bool pinned = false;
    std::function<void(bool)> onNotificationsChanged;
    std::function<void(bool)> onPinnedChanged;
    QWidget* remarkRow = nullptr;
    QWidget* chatBackgroundEntry = nullptr;
};

class ChatSettingsCard : public InfoSectionCard {
    Q_OBJECT
public:
    explicit ChatSettingsCard(ChatSettingsCardConfig config, QWidget* parent = nullptr);
    InfoSwitchRow* notificationsRow() const { return notifications_; }
    InfoSwitchRow* pinRow() const { return pin_; }

private:
    InfoSwitchRow* notifications_ = nullptr;
    InfoSwitchRow* pin_ = nullptr;
};

// The info pages' destructive confirmation (true when confirmed) and toast.
// The frame of an info page: a titled back bar over a scroll area whose
// content is a panel of at most 560 px, centred, with the page's margins.
// The bar fills `owner`; the page fills the panel's layout.
struct InfoPageFrame {
    QAbstractButton* back = nullptr;
    QVBoxLayout* panel = nullptr;
};
InfoPageFrame buildInfoPageFrame(QWidget* owner, const QString& title, const QString& scrollName);

QCoro::Task<bool> showConfirmOnInfoPage(QString confirmLabel, QString message, QString title);
void showToastOnInfoPage(const QString& text);

}  // namespace quillo
