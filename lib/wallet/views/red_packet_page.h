#pragma once

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/animation_clock.h"
#include "lib/transport/api/wallet_records.h"
#include "lib/wallet/red_packet_view_state.h"
#include "lib/wallet/views/red_packet_records_page.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <algorithm>
#include <functional>
#include <memory>

class QGraphicsEffect;
class QLabel;

namespace quillo {

class ActivitySpinner;
class ElidedLabel;
class RedPacketViewModel;
class SpinningOpenCoin;
class TileAvatar;

// The curve of the card's entry and of the state block's change: an
// overshooting ease-out-back.
double redPacketBackCurve(double t);

// The middle of the card: a small line, 12 px, then a headline of one or two
// lines (26 px side margins), for one state. A change of state fades the new
// block in while it grows from 0.7 to full size in 380 ms.
class RedPacketStateBlock : public QWidget {
    Q_OBJECT

public:
    struct Content {
        QString smallLine;
        QString headline;
        // Under the headline ("All the red packets have been claimed.").
        QString detail;
        bool operator==(const Content&) const = default;
    };

    RedPacketStateBlock(std::shared_ptr<AnimationClock> clock, QWidget* parent = nullptr);
    void setState(RedPacketViewState state, Content content);
    std::optional<RedPacketViewState> state() const { return state_; }
    const Content& content() const { return content_; }
    AnimationController& transition() { return transition_; }
    // Opacity and scale of the incoming block at the transition's value.
    static double opacityAt(double t) { return std::clamp(t, 0.0, 1.0); }
    static double scaleAt(double t) { return 0.7 + 0.3 * redPacketBackCurve(t); }

    static constexpr qint64 kTransitionMs = 380;
    static constexpr int kSideMargin = 26;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintContent(QPainter& painter, const Content& content, double opacity, double scale);

    AnimationController transition_;
    std::optional<RedPacketViewState> state_;
    Content content_;
    std::optional<Content> previous_;
};

// The gold coin on the flap's edge: 96 px, with a shadow, showing the
// spinning "開". A tap opens the packet; while an open runs it has no action.
class RedPacketOpenButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit RedPacketOpenButton(QWidget* parent = nullptr);
    SpinningOpenCoin* coin() const { return coin_; }
    void setOpening(bool opening);
    bool isOpening() const { return opening_; }

    static constexpr int kSize = 96;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SpinningOpenCoin* coin_;
    bool opening_ = false;
};

struct RedPacketPageOptions {
    // The clock of every animation; the app's when null.
    std::shared_ptr<AnimationClock> clock;
    // Closes the dialog (the close button, the records page's back).
    std::function<void()> onClose;
};

// The red packet's open-and-claim dialog over the whole window: the red card
// (302 x 516 at most, its ratio kept, 44 px from the window's sides) with its
// flap, close button, sender row, state block, open button, error line and
// "View details"; after a claim (or "View details") the reveal grows the card
// over the window while the records page fades in beneath it. It takes over
// the view model and disposes it when it goes.
class RedPacketPage : public QWidget {
    Q_OBJECT

public:
    explicit RedPacketPage(std::shared_ptr<RedPacketViewModel> viewModel, RedPacketPageOptions options = {},
                           QWidget* parent = nullptr);
    ~RedPacketPage() override;

    const std::shared_ptr<RedPacketViewModel>& viewModel() const { return viewModel_; }

    // The design size and where the card stands in a window of `size`.
    static constexpr qreal kDesignWidth = 302;
    static constexpr qreal kDesignHeight = 516;
    static constexpr qreal kSideInset = 44;
    static constexpr qreal kFlapBottom = 370;
    static constexpr qreal kSenderTop = 74;
    static constexpr qreal kOpenButtonTop = 318;
    static constexpr qreal kBottomGap = 22;
    static constexpr qreal kSlideDistance = 520;
    static constexpr qint64 kEntryMs = 320;
    static constexpr qint64 kRevealMs = 1100;
    static QRectF cardRectIn(const QSizeF& window);
    // How far the card must grow to cover the window.
    static double coverFactorFor(const QSizeF& window);

    // The reveal's parts at its value t.
    static double revealScaleAt(double t, double cover);
    // The slide's curve input: t between 0.25 and 0.8 taken to 0..1.
    static double slideInputAt(double t);
    static double slideOffsetAt(double t);
    static double recordsOpacityAt(double t);
    static double cardOpacityAt(double t);
    // The entry's scale and opacity at its value.
    static double entryScaleAt(double t);
    static double entryOpacityAt(double t) { return std::clamp(t, 0.0, 1.0); }

    AnimationController& entry() { return *entry_; }
    AnimationController& reveal() { return *reveal_; }
    QRectF cardRect() const;
    // The card's scale and opacity as painted now (entry and reveal together).
    double cardScale() const;
    double cardOpacity() const;
    double slideOffset() const { return slideOffsetAt(reveal_->value()); }
    double recordsOpacity() const { return recordsOpacityAt(reveal_->value()); }
    bool cardShown() const;

    QWidget* card() const { return card_; }
    QWidget* face() const { return face_; }
    QAbstractButton* closeButton() const { return close_; }
    ActivitySpinner* spinner() const { return spinner_; }
    QLabel* centreMessage() const { return centreMessage_; }
    QWidget* senderRow() const { return senderRow_; }
    TileAvatar* senderAvatar() const { return senderAvatar_; }
    ElidedLabel* senderName() const { return senderName_; }
    RedPacketStateBlock* stateBlock() const { return stateBlock_; }
    RedPacketOpenButton* openButton() const { return openButton_; }
    QLabel* errorLine() const { return errorLine_; }
    QAbstractButton* viewDetailsButton() const { return viewDetails_; }
    // Null before the reveal.
    RedPacketRecordsPage* recordsPage() const { return records_; }

    // "View details": the reveal, when it is at rest.
    void showDetails();
    void close();

    // The state block's texts for a state.
    static RedPacketStateBlock::Content stateContent(const AppLocalizations& texts, RedPacketViewState state,
                                                     const RedPacket& redPacket,
                                                     const std::optional<RedPacketOpenResult>& lastOpenResult);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onViewModelChanged();
    void rebuild();
    void layoutFace();
    void startReveal();
    void onFrame();

    std::shared_ptr<RedPacketViewModel> viewModel_;
    RedPacketPageOptions options_;
    std::shared_ptr<AnimationClock> clock_;
    std::unique_ptr<AnimationController> entry_;
    std::unique_ptr<AnimationController> reveal_;
    QWidget* card_;
    QWidget* face_;
    QAbstractButton* close_;
    ActivitySpinner* spinner_;
    QLabel* centreMessage_;
    QWidget* senderRow_;
    TileAvatar* senderAvatar_;
    ElidedLabel* senderName_;
    RedPacketStateBlock* stateBlock_;
    RedPacketOpenButton* openButton_;
    QLabel* errorLine_;
    QAbstractButton* viewDetails_;
    QPointer<RedPacketRecordsPage> records_;
    QGraphicsEffect* faceEffect_;
    bool closed_ = false;
};

// Shows the dialog over the window of `context` on a black barrier at 54 %
// and completes when it closes. A tap on the barrier does not close it (a
// stray click beside the card must not drop a packet about to be opened);
// the close button, Escape and the records page's back do.
QCoro::Task<void> showRedPacketDialog(const QObject* context, std::shared_ptr<RedPacketViewModel> viewModel,
                                      RedPacketPageOptions options = {});

}  // namespace quillo
