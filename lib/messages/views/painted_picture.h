#pragma once

#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/media/attachment_image_loader.h"

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace quillo {

// The picture of a painted part: an attachment through its
// AttachmentImageLoader (the cache's file, else the URL it names), or a plain
// URL, through the app's picture cache; the API's credentials go only with
// `withHeaders` and only to the API's own hosts. It tells its owner when what
// it shows changed. The pixels live as long as the picture, so the list that
// drops a far-away bubble drops its decoded image too. A URL's picture that
// the cache evicts is loaded again.
class PaintedPicture : public QObject {
    Q_OBJECT
public:
    enum class State { Loading, Shown, Failed, Empty };

    // An attachment's picture (the id may be none: the URL of the inputs).
    PaintedPicture(AttachmentImageInputs inputs, bool withHeaders, std::function<void()> onChange);
    ~PaintedPicture() override;

    State state() const { return state_; }
    const QPixmap& pixmap() const { return pixmap_; }
    // Draws the picture fitted into the box; nothing unless it is shown.
    void paint(QPainter& painter, const QRectF& box, ImageFit fit) const;

private:
    void refresh();
    void loadUrl(const QString& url, const QString& cacheKey, bool headers);
    static QCoro::Task<void> runLoad(QPointer<PaintedPicture> self, int generation, QString url, QString cacheKey,
                                     bool headers, std::optional<int> decodeWidth);
    void setState(State state, QPixmap pixmap = {});
    void onEvicted(const QString& cacheKey);

    std::unique_ptr<AttachmentImageLoader> loader_;
    std::optional<QString> plainUrl_;
    bool withHeaders_;
    std::function<void()> onChange_;
    State state_ = State::Loading;
    QPixmap pixmap_;
    QString loadingIdentity_;
    QString cacheKey_;
    QPointer<QObject> watchedCache_;
    QMetaObject::Connection evictions_;
    int generation_ = 0;
    std::optional<int> decodeWidth_;
};

}  // namespace quillo
