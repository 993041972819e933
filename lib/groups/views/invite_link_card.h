#pragma once

#include "lib/app/widgets/overlay_layer.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace quillo {

class QrCardView;

// The link as shown: the first leading "http://" or "https://" removed.
QString shownInviteLink(const QString& url);

// The box that shows a link: a link icon, then the text in bold 14 px on at
// most two lines (cut with an ellipsis), in a 44 px box with 12 px corners.
class InviteLinkText : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit InviteLinkText(QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    // The lines drawn at the current width (two at most, the last one cut).
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textRect() const;

    QString text_;
};

// The invite link of a group for its managers: the link, the Copy, QR code
// and Reset buttons (38 px high) and the note that the link lasts seven days.
class InviteLinkCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonHeight = 38;

    struct Actions {
        std::function<void()> copy;
        std::function<void()> showQr;
        std::function<void()> reset;
    };

    explicit InviteLinkCard(Actions actions, QWidget* parent = nullptr);

    // The full link; shown without its scheme.
    void setUrl(const QString& url);
    const QString& url() const { return url_; }
    // Reset takes taps only while no reset runs.
    void setResetting(bool resetting);
    void retranslate();

    InviteLinkText* linkText() const { return link_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* qrButton() const { return qr_; }
    QPushButton* resetButton() const { return reset_; }
    QLabel* note() const { return note_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    Actions actions_;
    QString url_;
    InviteLinkText* link_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* qr_ = nullptr;
    QPushButton* reset_ = nullptr;
    QLabel* note_ = nullptr;
};

// The link's QR code on a white card (24 px corners, 20 px padding) over the
// window; the barrier or Escape closes it.
class InviteLinkQrDialog : public OverlayLayer {
    Q_OBJECT
public:
    static constexpr int kCodeSize = 240;
    static constexpr int kPadding = 20;
    static constexpr int kRadius = 24;

    InviteLinkQrDialog(QWidget* host, const QString& url);

    QWidget* card() const { return card_; }
    QrCardView* code() const { return code_; }
    void close();

    // Over the window of `context`; null without one.
    static InviteLinkQrDialog* open(const QObject* context, const QString& url);

protected:
    void layoutContent() override;

private:
    QWidget* card_ = nullptr;
    QrCardView* code_ = nullptr;
    bool closing_ = false;
};

}  // namespace quillo
