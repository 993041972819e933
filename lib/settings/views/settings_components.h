#pragma once

#include "lib/settings/views/profile_tab_symbols.h"

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace quillo {

// A label above a settings card, muted in both themes: with `capitalise`
// upper-cased, small, bold and widely spaced; otherwise small and regular.
class SettingsSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSectionHeader(QString text, bool capitalise = false, QWidget* parent = nullptr);

    QString text() const { return text_; }
    bool capitalise() const { return capitalise_; }
    // What is drawn: the text, upper-cased with the flag.
    QString shownText() const;
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;

    QString text_;
    bool capitalise_ = false;
};

// A rounded card of rows one under the other, a one-pixel divider between
// two rows. The divider starts `dividerInset` from the left (after the icon
// column by default); an inset above 0 also keeps 16 free on the right, 0
// draws full-width dividers.
class SettingsSectionCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultDividerInset = 72;
    static constexpr int kDefaultCornerRadius = 18;

    explicit SettingsSectionCard(QList<QWidget*> rows, int dividerInset = kDefaultDividerInset,
                                 int cornerRadius = kDefaultCornerRadius, QWidget* parent = nullptr);

    const QList<QWidget*>& rows() const { return rows_; }
    int dividerInset() const { return dividerInset_; }
    int cornerRadius() const { return cornerRadius_; }
    // The dividers as drawn, in the card's coordinates (left and right end, y).
    QList<QLine> dividerLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QWidget*> rows_;
    int dividerInset_;
    int cornerRadius_;
};

// The on/off switch of a settings row: a track with a knob, 46 x 28.
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(46, 28); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An icon on a tinted 44 x 44 tile (corner radius 14), a bold title over a
// small muted subtitle, a switch at the end; at least 68 high. The switch is
// always enabled: a toggle shows at once and calls `onChanged` with the new
// value; setValue shows a value without calling it.
class SettingsSwitchRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 68;
    static constexpr int kTileSize = 44;
    static constexpr int kTileRadius = 14;

    SettingsSwitchRow(ProfileTabSymbol icon, QColor tint, QString title, QString subtitle, bool value,
                      std::function<void(bool)> onChanged, QWidget* parent = nullptr);

    bool value() const;
    void setValue(bool value);
    void setTexts(const QString& title, const QString& subtitle);
    QString title() const;
    QString subtitle() const;
    SettingsSwitch* switchButton() const { return switch_; }
    QRect tileRect() const;
    void restyle();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ProfileTabSymbol icon_;
    QColor tint_;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    SettingsSwitch* switch_ = nullptr;
    std::function<void(bool)> onChanged_;
};

}  // namespace quillo
