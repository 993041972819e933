/*
 * Takes a picture from its URL to painted pixels. setConfig() starts a credential lookup where one
 * applies, then showPicture() either waits for it or goes on to startLoad(), which uses cached
 * pixels or starts a load. The lookup and the load are coroutines that can finish after the widget
 * has moved on or gone, so they hold it through a QPointer, and their results are matched against
 * the current lookup object or load generation. setState() keeps the spinner, the placeholder and
 * the error view in step with the state.
 */
#include "lib/app/widgets/components/authenticated_image.h"

#include "lib/app/image_cache/network_image_cache.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/base/detached_task.h"
#include "lib/transport/api/media_urls.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quillo {
namespace {

const QColor kWaitingFill(0xEE, 0xEE, 0xEE);
const QColor kErrorFill(0xE0, 0xE0, 0xE0);
const QColor kErrorSymbol(0x9E, 0x9E, 0x9E);

}  // namespace

// The result is centred in the box. A 200 × 100 picture in a 100 × 100 box has sx = 0.5 and sy =
// 1: Cover draws 200 × 100 from x = -50, Contain draws 100 × 50 from y = 25. An empty picture or
// box returns the box, which also avoids dividing by zero.
QRectF fittedImageRect(const QSizeF& image, const QRectF& box, ImageFit fit)
{
    if (image.isEmpty() || box.isEmpty())
        return box;
    const qreal sx = box.width() / image.width();
    const qreal sy = box.height() / image.height();
    qreal scale = 1.0;
    switch (fit) {
    case ImageFit::Fill: return box;
    case ImageFit::Cover: scale = std::max(sx, sy); break;
    case ImageFit::Contain: scale = std::min(sx, sy); break;
    case ImageFit::FitWidth: scale = sx; break;
    case ImageFit::FitHeight: scale = sy; break;
    case ImageFit::None: scale = 1.0; break;
    // The 1.0 in the minimum keeps small pictures at their own size.
    case ImageFit::ScaleDown: scale = std::min({1.0, sx, sy}); break;
    }
    const QSizeF drawn = image * scale;
    return QRectF(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2, drawn.width(),
                  drawn.height());
}

AuthenticatedImage::AuthenticatedImage(AuthenticatedImageConfig config, QWidget* parent) : QWidget(parent)
{
    // Must exist before setConfig(), which reaches setState(), where the spinner is used without a
    // null check.
    spinner_ = new ActivitySpinner(18, 2.0, this);
    spinner_->hide();
    setConfig(std::move(config));
}

AuthenticatedImage::~AuthenticatedImage() = default;

std::optional<int> AuthenticatedImage::decodeWidthFor(std::optional<qreal> width, qreal devicePixelRatio)
{
    if (!width || !std::isfinite(*width) || *width <= 0)
        return std::nullopt;
    // A width of 40.4 at ratio 1.5 gives 60.6, so 61 device pixels.
    return static_cast<int>(std::lround(*width * devicePixelRatio));
}

// The credentials flag is part of the identity, so the same URL and cache key with and without
// headers count as different pictures.
QString AuthenticatedImage::identityOf(const QString& resolvedUrl, const QString& cacheKey, bool hasHeaders)
{
    return resolvedUrl + QLatin1Char('|') + cacheKey + QLatin1Char('|') +
           (hasHeaders ? QStringLiteral("true") : QStringLiteral("false"));
}

void AuthenticatedImage::setConfig(AuthenticatedImageConfig config)
{
    // Compared before config_ is overwritten. The first call counts as a change whatever the URL
    // is.
    const bool credentialsChanged = !configured_ || config.url != config_.url || config.withAuth != config_.withAuth;
    config_ = std::move(config);
    configured_ = true;
    applySize();
    if (credentialsChanged)
        prepareHeaders();
    // Runs for any new configuration, since the width or the cache key may differ; startLoad()
    // returns early if nothing relevant did.
    showPicture();
    update();
}

void AuthenticatedImage::setPlaceholder(QWidget* placeholder)
{
    delete placeholder_.data();
    placeholder_ = placeholder;
    if (placeholder_)
        placeholder_->setParent(this);
    layoutChildren();
    // Sets the same state again to give the new widget its visibility; stateChanged is not emitted
    // for this.
    setState(state_);
}

void AuthenticatedImage::setErrorView(QWidget* errorView)
{
    delete errorView_.data();
    errorView_ = errorView;
    if (errorView_)
        errorView_->setParent(this);
    layoutChildren();
    // As with the placeholder, the unchanged state is applied again so that the new view is shown
    // or hidden correctly.
    setState(state_);
}

// With one side given, the other follows the picture's proportions: a 400 × 200 picture with width
// 100 gives 100 × 50. Without pixels and without both sides, the hint is 0 × 0.
QSize AuthenticatedImage::sizeHint() const
{
    if (config_.width && config_.height)
        return QSize(static_cast<int>(std::lround(*config_.width)), static_cast<int>(std::lround(*config_.height)));
    QSizeF natural = pixmap_.isNull() ? QSizeF(0, 0) : QSizeF(pixmap_.size()) / pixmap_.devicePixelRatio();
    if (config_.width && !natural.isEmpty())
        natural = QSizeF(*config_.width, natural.height() * *config_.width / natural.width());
    else if (config_.height && !natural.isEmpty())
        natural = QSizeF(natural.width() * *config_.height / natural.height(), *config_.height);
    return natural.toSize();
}

void AuthenticatedImage::applySize()
{
    if (config_.width && config_.height && std::isfinite(*config_.width) && std::isfinite(*config_.height))
        setFixedSize(sizeHint());
    updateGeometry();
}

void AuthenticatedImage::prepareHeaders()
{
    const std::shared_ptr<MediaImageAuth> auth = mediaImageAuth();
    if (config_.withAuth && auth && auth->isTrustedApiUrl(config_.url)) {
        if (preparedUrl_ == config_.url && headersLookup_)
            return;  // the running or finished lookup of this URL
        preparedUrl_ = config_.url;
        // A new object for each lookup; its address later tells a current answer from an outdated
        // one.
        auto lookup = std::make_shared<HeaderLookup>();
        // Stored before the coroutine starts, because the coroutine can run to its end without
        // suspending and onHeadersReady() compares against this pointer.
        headersLookup_ = lookup;
        ++headerLookups_;
        startDetached(runLookup(QPointer<AuthenticatedImage>(this), lookup, auth), QStringLiteral("Image"),
                      QStringLiteral("header lookup"));
        return;
    }
    // Other hosts, data and blob pictures never carry credentials.
    headersLookup_.reset();
    preparedUrl_ = config_.url;
}

// Static, with its arguments taken by value: the coroutine frame keeps them alive, and the widget
// is touched only after the QPointer check.
QCoro::Task<void> AuthenticatedImage::runLookup(QPointer<AuthenticatedImage> self, std::shared_ptr<HeaderLookup> lookup,
                                                std::shared_ptr<MediaImageAuth> auth)
{
    std::optional<HeaderMap> headers;
    try {
        QCoro::Task<std::optional<HeaderMap>> asking = auth->mediaAuthHeaders();
        headers = co_await std::move(asking);
    } catch (...) {
        headers.reset();  // requested without credentials; a server that needs them fails the load
    }
    lookup->headers = headers;
    // Set before onHeadersReady(), as showPicture() would otherwise keep waiting.
    lookup->done = true;
    if (self)
        self->onHeadersReady(lookup);
}

void AuthenticatedImage::onHeadersReady(const std::shared_ptr<HeaderLookup>& lookup)
{
    // An answer for an earlier URL belongs to a lookup that has been replaced, and is dropped.
    if (lookup == headersLookup_)
        showPicture();
}

void AuthenticatedImage::showPicture()
{
    if (!headersLookup_) {
        startLoad(std::nullopt);
        return;
    }
    if (!headersLookup_->done) {
        setState(State::WaitingForHeaders);
        return;
    }
    startLoad(headersLookup_->headers);
}

void AuthenticatedImage::startLoad(const std::optional<HeaderMap>& headers)
{
    const std::shared_ptr<MediaImageAuth> auth = mediaImageAuth();
    const QString resolved = auth ? auth->resolveMediaUrl(config_.url) : resolveMediaUrlOnBase(QString(), config_.url);
    const bool hasHeaders = headers && !headers->isEmpty();
    const QString cacheKey = config_.cacheKey.value_or(resolved);
    const QString identity = identityOf(resolved, cacheKey, hasHeaders);
    const std::optional<int> decodeWidth = decodeWidthFor(config_.width, devicePixelRatioF());
    // The waiting state is excepted because identity_ still names the last picture loaded. Going
    // from picture A to B and back to A before B's headers arrive finds A's identity unchanged,
    // yet the load must go on to end the waiting state.
    if (identity == identity_ && decodeWidth == decodeWidth_ && state_ != State::WaitingForHeaders)
        return;  // the same picture, loading, shown or failed
    // A new decode width of the same picture keeps the old pixels until the new ones arrive.
    const bool samePicture = identity == identity_ && state_ == State::Shown;
    // Has to come after the comparisons above, which need the previous identity and width.
    identity_ = identity;
    decodeWidth_ = decodeWidth;
    hasHeaders_ = hasHeaders;
    // Raised even when the cache answers below, so a load still under way cannot replace the newer
    // picture.
    const int generation = ++loadGeneration_;
    cacheKey_ = cacheKey;

    NetworkImageCache& cache = NetworkImageCache::instance();
    watchEvictions(cache);
    if (auto cached = cache.cachedPixmap(cacheKey, decodeWidth)) {
        pixmap_ = *cached;
        setState(State::Shown);
        update();
        return;
    }
    if (!samePicture) {
        pixmap_ = QPixmap();
        setState(State::Loading);
    }
    std::optional<HeaderMap> sent;
    // An empty header map is sent as no headers, matching the flag in the identity.
    if (hasHeaders)
        sent = headers;
    startDetached(runLoad(QPointer<AuthenticatedImage>(this), generation, resolved, cacheKey, sent, decodeWidth),
                  QStringLiteral("Image"), QStringLiteral("load"));
}

QCoro::Task<void> AuthenticatedImage::runLoad(QPointer<AuthenticatedImage> self, int generation, QString resolved,
                                              QString cacheKey, std::optional<HeaderMap> headers,
                                              std::optional<int> decodeWidth)
{
    NetworkImageCache& cache = NetworkImageCache::instance();
    NetworkImageRequest request{resolved, cacheKey, headers, decodeWidth};
    bool failed = false;
    QPixmap pixmap;
    try {
        QCoro::Task<QPixmap> loading = cache.load(std::move(request));
        pixmap = co_await std::move(loading);
    } catch (...) {
        failed = true;  // the error view shows it; nothing is reported or retried
    }
    // The widget may have been deleted during the await; one check here covers both outcomes.
    if (!self)
        co_return;
    if (failed)
        self->onFailed(generation);
    else
        self->onLoaded(generation, pixmap);
}

void AuthenticatedImage::onLoaded(int generation, const QPixmap& pixmap)
{
    // A newer load has started since, so this result is dropped.
    if (generation != loadGeneration_)
        return;
    pixmap_ = pixmap;
    setState(State::Shown);
    // sizeHint() can depend on the picture's size, so the layout has to ask again.
    updateGeometry();
    update();
}

void AuthenticatedImage::onFailed(int generation)
{
    if (generation != loadGeneration_)
        return;
    // Also drops old pixels that were kept while a new decode width was loading.
    pixmap_ = QPixmap();
    setState(State::Failed);
    update();
}

void AuthenticatedImage::watchEvictions(NetworkImageCache& cache)
{
    // The app's cache may be replaced (tests do); follow the one loaded from.
    if (watchedCache_ == &cache)
        return;
    disconnect(evictions_);
    watchedCache_ = &cache;
    evictions_ =
        connect(&cache, &NetworkImageCache::evicted, this, [this](const QString& cacheKey) { onEvicted(cacheKey); });
}

void AuthenticatedImage::onEvicted(const QString& cacheKey)
{
    // An empty identity means there is no requested picture to reload.
    if (cacheKey != cacheKey_ || identity_.isEmpty())
        return;
    // The next startLoad treats it as a new picture: no cached pixels, a new load.
    identity_.clear();
    pixmap_ = QPixmap();
    showPicture();
    update();
}

// Visibility is applied on each call, even for an unchanged state, as the setters for the child
// views rely on it. The signal comes last, when the children already match the new state.
void AuthenticatedImage::setState(State state)
{
    const bool changed = state != state_;
    state_ = state;
    const bool loading = state == State::Loading;
    if (placeholder_)
        placeholder_->setVisible(loading);
    if (errorView_)
        errorView_->setVisible(state == State::Failed);
    // The placeholder stands in for the spinner during loading but not while waiting for headers,
    // when the placeholder is hidden.
    spinner_->setVisible(state == State::WaitingForHeaders || (loading && !placeholder_));
    // Children added later stack above the spinner, so it is brought back to the front.
    spinner_->raise();
    update();
    if (changed)
        emit stateChanged(state);
}

void AuthenticatedImage::layoutChildren()
{
    if (placeholder_)
        placeholder_->setGeometry(rect());
    if (errorView_)
        errorView_->setGeometry(rect());
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

void AuthenticatedImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void AuthenticatedImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    QPainterPath clip;
    if (config_.circular)
        clip.addEllipse(box);
    else if (config_.borderRadius > 0)
        clip.addRoundedRect(box, config_.borderRadius, config_.borderRadius);
    // The path stays empty when no rounding is asked for; clipping to an empty path would hide
    // everything.
    if (!clip.isEmpty())
        painter.setClipPath(clip);

    switch (state_) {
    case State::WaitingForHeaders: painter.fillRect(box, kWaitingFill); break;
    case State::Loading:
        if (!placeholder_)
            painter.fillRect(box, kWaitingFill);
        break;
    case State::Failed:
        if (!errorView_) {
            painter.fillRect(box, kErrorFill);
            // A 30 × 50 box gives 30 * 0.6 = 18, while a 100 × 100 box stops at 24.
            const qreal side = std::min<qreal>(24.0, std::min(box.width(), box.height()) * 0.6);
            drawBrokenPictureSymbol(painter, QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                                    kErrorSymbol);
        }
        break;
    case State::Shown:
        if (!pixmap_.isNull()) {
            // Converts device pixels to logical ones, so that None and ScaleDown use the right
            // natural size on dense screens.
            const QSizeF natural = QSizeF(pixmap_.size()) / pixmap_.devicePixelRatio();
            painter.drawPixmap(fittedImageRect(natural, box, config_.fit), pixmap_, QRectF(pixmap_.rect()));
        }
        break;
    }
}

void placeAvatarPicture(QPointer<AuthenticatedImage>& image, QWidget* owner, const AuthenticatedImageConfig& config,
                        const QString& objectName)
{
    // Deleting the widget clears the QPointer, so the check below falls through to creating a new
    // one.
    if (image && image->config().url != config.url)
        delete image.data();
    if (image) {
        image->setConfig(config);
        return;
    }
    image = new AuthenticatedImage(config, owner);
    image->setObjectName(objectName);
    image->move(0, 0);
    // A child created under a parent that is already visible stays hidden until it is shown.
    image->show();
}

}  // namespace quillo
