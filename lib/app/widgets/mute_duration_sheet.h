#pragma once

#include "lib/transport/api/chat_records.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <qcorotask.h>

#include <optional>

class QPainter;
class QRectF;

namespace quillo {

// The small line symbols of the sheets' entries, drawn in the entry's colour.
enum class SheetSymbol {
    Pin,
    PinOutline,
    BellOff,
    Bell,
    DoubleCheck,
    Block,
    OpenPadlock,
    Exit,
    Bin,
    People,
    Camera,
    PhotoLibrary,
};
void drawSheetSymbol(QPainter& painter, const QRectF& box, SheetSymbol symbol, const QColor& color);

// The grey handle at the top of a sheet's panel.
class SheetHandleBar : public QWidget {
    Q_OBJECT
public:
    explicit SheetHandleBar(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {40, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One tappable line of a sheet: a symbol and a label; destructive entries
// draw both in red.
class SheetEntryButton : public QAbstractButton {
    Q_OBJECT
public:
    SheetEntryButton(SheetSymbol symbol, const QString& label, bool destructive = false, QWidget* parent = nullptr);
    SheetSymbol symbol() const { return symbol_; }
    bool isDestructive() const { return destructive_; }
    // The colour the symbol and the label are drawn in.
    QColor foreground() const;
    QSize sizeHint() const override { return {240, 52}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SheetSymbol symbol_;
    bool destructive_;
};

// "1 hour" / "1小时" and the other labels of the mute durations.
QString muteDurationLabel(MuteDuration duration, bool chinese);
// The durations in the order the sheet lists them.
const QList<MuteDuration>& muteDurationsInOrder();

// Asks how long to mute: the title "Mute for" and one entry per duration.
// Completes with the chosen duration, none when the sheet is dismissed. The
// conversation list, the direct-chat info page and the group settings share it.
QCoro::Task<std::optional<MuteDuration>> showMuteDurationSheet(QWidget* context);

}  // namespace quillo
