#pragma once

#include "lib/app/image_cache/media_image_auth.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillo {

class ActivitySpinner;
class NetworkImageCache;

// How a picture fills its box.
enum class ImageFit { Cover, Contain, Fill, FitWidth, FitHeight, None, ScaleDown };

// Where a picture of `image` size is drawn in `box` (it may reach beyond the
// box; the caller clips to the box).
QRectF fittedImageRect(const QSizeF& image, const QRectF& box, ImageFit fit);

// The configuration of one shown picture.
struct AuthenticatedImageConfig {
    QString url = {};                                // absolute, relative to the API, data or blob
    std::optional<QString> cacheKey = std::nullopt;  // none: the resolved URL
    std::optional<qreal> width = std::nullopt;       // logical pixels; none sizes by the picture
    std::optional<qreal> height = std::nullopt;
    ImageFit fit = ImageFit::Cover;
    qreal borderRadius = 0;
    bool circular = false;  // wins over borderRadius
    bool withAuth = true;   // credentials for pictures of the API
};

// The one component that shows a picture from a server. It resolves media
// paths, sends the API's credentials only to the API's own hosts, looks the
// credentials up once per URL for its lifetime, and loads through the app's
// picture cache decoded at the shown width times the device pixel ratio.
// When the cache evicts its picture it drops the pixels and loads again.
class AuthenticatedImage : public QWidget {
    Q_OBJECT

public:
    enum class State { WaitingForHeaders, Loading, Shown, Failed };

    explicit AuthenticatedImage(AuthenticatedImageConfig config, QWidget* parent = nullptr);
    ~AuthenticatedImage() override;

    // A new configuration: the credentials are looked up again only when
    // the URL or withAuth changed.
    void setConfig(AuthenticatedImageConfig config);
    const AuthenticatedImageConfig& config() const { return config_; }

    // Shown while loading / when loading failed, instead of the grey boxes.
    // The component takes ownership.
    void setPlaceholder(QWidget* placeholder);
    void setErrorView(QWidget* errorView);

    State state() const { return state_; }
    // "resolved URL|cache key|true/false (credentials sent)"
    QString identity() const { return identity_; }
    std::optional<int> decodeWidth() const { return decodeWidth_; }
    bool sentHeaders() const { return hasHeaders_; }
    QPixmap pixmap() const { return pixmap_; }
    // How many credential lookups this component started.
    int headerLookupCount() const { return headerLookups_; }

    QSize sizeHint() const override;

    // width × device pixel ratio, rounded, for a finite width above 0; else none.
    static std::optional<int> decodeWidthFor(std::optional<qreal> width, qreal devicePixelRatio);
    static QString identityOf(const QString& resolvedUrl, const QString& cacheKey, bool hasHeaders);

signals:
    void stateChanged(quillo::AuthenticatedImage::State state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct HeaderLookup {
        bool done = false;
        std::optional<HeaderMap> headers;
    };

    void prepareHeaders();
    void showPicture();
    void startLoad(const std::optional<HeaderMap>& headers);
    void setState(State state);
    void applySize();
    void layoutChildren();
    void onHeadersReady(const std::shared_ptr<HeaderLookup>& lookup);
    void onLoaded(int generation, const QPixmap& pixmap);
    void onFailed(int generation);
    void watchEvictions(NetworkImageCache& cache);
    void onEvicted(const QString& cacheKey);

    static QCoro::Task<void> runLookup(QPointer<AuthenticatedImage> self, std::shared_ptr<HeaderLookup> lookup,
                                       std::shared_ptr<MediaImageAuth> auth);
    static QCoro::Task<void> runLoad(QPointer<AuthenticatedImage> self, int generation, QString resolved,
                                     QString cacheKey, std::optional<HeaderMap> headers,
                                     std::optional<int> decodeWidth);

    AuthenticatedImageConfig config_;
    bool configured_ = false;
    std::optional<QString> preparedUrl_;
    bool preparedWithAuth_ = true;
    std::shared_ptr<HeaderLookup> headersLookup_;
    int headerLookups_ = 0;

    State state_ = State::Loading;
    QString identity_;
    std::optional<int> decodeWidth_;
    bool hasHeaders_ = false;
    QPixmap pixmap_;
    int loadGeneration_ = 0;
    QString cacheKey_;
    QPointer<NetworkImageCache> watchedCache_;
    QMetaObject::Connection evictions_;

    QPointer<QWidget> placeholder_;
    QPointer<QWidget> errorView_;
    ActivitySpinner* spinner_ = nullptr;
};

// Keeps `image` a child of `owner` at its top-left corner showing
// `config`. Keyed by the URL: another URL replaces the picture (and its
// credential lookup) at once instead of reusing it; the same URL only takes
// the new configuration. The avatars show their pictures through this.
void placeAvatarPicture(QPointer<AuthenticatedImage>& image, QWidget* owner, const AuthenticatedImageConfig& config,
                        const QString& objectName);

}  // namespace quillo
