#pragma once

#include "lib/media/attachment_menu_items.h"

#include <QAbstractButton>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>

namespace quillo {

// One tile of the attachment menu: a 56 x 56 rounded square with the entry's
// gradient and white symbol, its label 8 px below.
class AttachmentMenuTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit AttachmentMenuTile(AttachmentMenuItem item, QWidget* parent = nullptr);
    AttachmentMenuItem item() const { return item_; }
    QSize sizeHint() const override { return {72, 100}; }
    static constexpr int kTileSize = 56;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AttachmentMenuItem item_;
};

// The row of tiles under the composer; every shown entry takes an equal
// share of the width. The hidden set comes from attachmentMenuHiddenItems.
class AttachmentMenu : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(AttachmentMenuItem)>;
    AttachmentMenu(Callback onSelected, QSet<AttachmentMenuItem> hidden, QWidget* parent = nullptr);
    QList<AttachmentMenuTile*> tiles() const { return tiles_; }
    QSize sizeHint() const override { return {360, 124}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutTiles();
    Callback onSelected_;
    QList<AttachmentMenuTile*> tiles_;
};

}  // namespace quillo
