#pragma once

#include "lib/app/app_localizations.h"
#include "lib/models/chat_message.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace quillo {

class AttachmentThumbnailImage;
class ChatSymbolButton;

// What the reply bar shows for the replied-to message.
struct ReplyBarConfig {
    QString senderLabel;  // "You" / "你" for the signed-in user, else a display name
    QString content;
    std::optional<ChatMessage> message;
    std::function<void()> onCancelReply = nullptr;
};

// The leading picture of the reply bar: a thumbnail, a type icon or nothing.
struct ReplyBarLead {
    enum class Kind { None, Thumbnail, Icon };
    Kind kind = Kind::None;
    // The type icon, also the thumbnail's stand-in while it cannot be shown.
    enum class Icon { Picture, Smiley, Gif, Document, VideoCamera, Microphone };
    Icon icon = Icon::Picture;
    std::optional<QString> attachmentId;  // an image with an attachment
    std::optional<QString> url;           // the thumbnail link
};

// The bar's one-line description of the replied-to message.
QString replyBarSnippet(const ReplyBarConfig& config, const AppLocalizations& texts);
ReplyBarLead replyBarLead(const std::optional<ChatMessage>& message);

// Above the composer while replying: an accent stripe, the thumbnail or type
// icon, "Replying to" the sender over the snippet, and a close button that
// only reports.
class ReplyBar : public QWidget {
    Q_OBJECT

public:
    explicit ReplyBar(ReplyBarConfig config, QWidget* parent = nullptr);

    void setConfig(ReplyBarConfig config);
    QString title() const;
    QString snippet() const;
    const ReplyBarLead& lead() const { return lead_; }
    AttachmentThumbnailImage* thumbnail() const { return thumbnail_; }
    ChatSymbolButton* closeButton() const { return close_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void place();
    QRect cardRect() const;
    int textLeft() const;

    ReplyBarConfig config_;
    ReplyBarLead lead_;
    AttachmentThumbnailImage* thumbnail_ = nullptr;
    ChatSymbolButton* close_ = nullptr;
};

}  // namespace quillo
