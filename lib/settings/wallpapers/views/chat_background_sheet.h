#pragma once

#include "lib/settings/wallpapers/conversation_wallpaper_controller.h"

#include <QAbstractButton>
#include <QList>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace quillo {

class AnimationController;
class AppBackButton;
class ChatWallpaperCache;
class ChatWallpaperImage;

// A picker page's result on the navigator, and back.
QVariant chatWallpaperOutcomeValue(ChatWallpaperChangeOutcome outcome);
std::optional<ChatWallpaperChangeOutcome> chatWallpaperOutcomeOf(const QVariant& value);

// Whether the page is still on its navigator's stack (not popped or replaced).
bool isOnNavigator(const QWidget* page);
// Whether the page is the one on top of its navigator.
bool isTopOfNavigator(const QWidget* page);
// Pops the page with the value when it is on top; false otherwise.
bool popPageWith(QWidget* page, const QVariant& value);

// The default tile's picture: a conversation in three pill-shaped bars, the
// middle one on the right in the accent colour.
class DefaultBackgroundSketch : public QWidget {
    Q_OBJECT
public:
    explicit DefaultBackgroundSketch(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One tile of the picker: the wallpaper (cover) with the tile's fill as
// placeholder and fallback, or the sketch for the default. Selected, it draws
// a 2.5 accent border (else 1) and a check badge, changing over 160 ms. It is
// a checkable button for accessibility, named by its label; no text is drawn.
class ChatBackgroundTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 160;

    ChatBackgroundTile(std::optional<ChatWallpaper> item, std::shared_ptr<ChatWallpaperCache> cache, bool selected,
                       QString label, QWidget* parent = nullptr);
    ~ChatBackgroundTile() override;

    const std::optional<ChatWallpaper>& item() const { return item_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // 0 unselected, 1 selected; in between while the change animates.
    double selection() const;
    qreal borderWidth() const { return 1.0 + 1.5 * selection(); }
    // Width : height.
    qreal shape() const { return shape_; }
    // The width the grid gives it (fractional; the geometry is rounded).
    qreal logicalWidth() const { return logicalWidth_; }
    void setLogicalWidth(qreal width) { logicalWidth_ = width; }
    ChatWallpaperImage* image() const { return image_; }
    DefaultBackgroundSketch* sketch() const { return sketch_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<ChatWallpaper> item_;
    bool selected_ = false;
    double from_ = 0.0;
    double to_ = 0.0;
    qreal shape_ = 0.66;
    qreal logicalWidth_ = 0.0;
    AnimationController* animation_ = nullptr;
    ChatWallpaperImage* image_ = nullptr;
    DefaultBackgroundSketch* sketch_ = nullptr;
};

// The picker page: "Chat background" over the default background and the
// library, three to a row; every opening fetches the library again. A tile
// opens the preview and acts on its result; the page closes itself with
// accessChanged when an organization background appears while it is on top.
// Log tag "[ChatBackgroundSheet]".
class ChatBackgroundSheet : public QWidget {
    Q_OBJECT
public:
    enum class Body { empty, loading, error, grid };

    static constexpr qreal kSideMargin = 20;
    static constexpr qreal kGap = 16;

    explicit ChatBackgroundSheet(std::shared_ptr<ConversationWallpaperController> controller,
                                 QWidget* parent = nullptr);
    ~ChatBackgroundSheet() override;

    // Moves the listener to another controller and runs the closing check.
    void setController(std::shared_ptr<ConversationWallpaperController> controller);

    // (available − 72) / 3: two side margins of 20 and two gaps of 16.
    static qreal tileWidthFor(qreal available);
    // The item's width / height limited to 0.58..0.9 when both are known and
    // positive, else 0.66; the default (none) is always 0.66.
    static qreal shapeOf(const std::optional<ChatWallpaper>& item);

    Body body() const { return body_; }
    const QList<ChatBackgroundTile*>& tiles() const { return tiles_; }
    QLabel* errorMessage() const { return errorText_; }
    QPushButton* retryButton() const { return retry_; }
    QScrollArea* gridArea() const { return gridArea_; }
    bool isClosing() const { return closing_; }
    // The tap of the tile at the position (0 the default).
    void openTile(int position);
    // A pull of the grid: the library again, forced.
    void pullToReload();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onControllerChanged();
    void retranslate();
    void refresh();
    void rebuildTiles();
    void layoutTiles();
    void checkClosing();
    void reload();

    friend struct ChatBackgroundSheetTasks;

    std::shared_ptr<ConversationWallpaperController> controller_;
    QMetaObject::Connection controllerConnection_;
    Body body_ = Body::empty;
    AppBackButton* frame_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* emptyView_ = nullptr;
    QWidget* loadingView_ = nullptr;
    QWidget* errorView_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* retry_ = nullptr;
    QScrollArea* gridArea_ = nullptr;
    QWidget* grid_ = nullptr;
    QList<ChatBackgroundTile*> tiles_;
    QList<ChatWallpaper> shownLibrary_;
    bool firstFrameDone_ = false;
    bool closing_ = false;
    bool opening_ = false;
};

}  // namespace quillo
