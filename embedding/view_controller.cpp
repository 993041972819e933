#include "embedding/view_controller.h"

#include <QPaintEngine>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>

namespace embedding {
namespace {

// A paint engine that draws nothing: the widgets' paint events run, with
// their layouts, fonts and text shaping, and no pixel is made.
class DiscardingPaintEngine : public QPaintEngine {
public:
    DiscardingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    Type type() const override { return QPaintEngine::User; }
};

// A device with the widget's own size and resolution (text sized in points
// is measured as it will be on screen) whose painting is discarded.
class DiscardingPaintDevice : public QPaintDevice {
public:
    explicit DiscardingPaintDevice(const QWidget* widget) : widget_(widget) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return widget_->width();
        case PdmHeight: return widget_->height();
        case PdmWidthMM: return widget_->widthMM();
        case PdmHeightMM: return widget_->heightMM();
        case PdmNumColors: return widget_->colorCount();
        case PdmDepth: return widget_->depth();
        case PdmDpiX: return widget_->logicalDpiX();
        case PdmDpiY: return widget_->logicalDpiY();
        case PdmPhysicalDpiX: return widget_->physicalDpiX();
        case PdmPhysicalDpiY: return widget_->physicalDpiY();
        case PdmDevicePixelRatio: return qRound(widget_->devicePixelRatioF());
        case PdmDevicePixelRatioScaled:
            return qRound(widget_->devicePixelRatioF() * QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QWidget* widget_;
    mutable DiscardingPaintEngine engine_;
};

}  // namespace

ViewController::ViewController(int width, int height, const Project& project)
    : view_(std::make_unique<QWidget>()), engine_(std::make_unique<Engine>(project))
{
    start(width, height);
}

ViewController::ViewController(int width, int height, const Project& project, AppEntryFunction entry)
    : view_(std::make_unique<QWidget>()), engine_(std::make_unique<Engine>(project, entry))
{
    start(width, height);
}

ViewController::~ViewController()
{
    // The root view belongs to the engine; take it out of the layout first so
    // that the two owners never delete it twice.
    if (engine_ && engine_->rootView())
        engine_->rootView()->setParent(nullptr);
    engine_.reset();
}

void ViewController::start(int width, int height)
{
    view_->setObjectName(QStringLiteral("embeddingView"));
    view_->resize(width, height);
    auto* layout = new QStackedLayout(view_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    engine_->setHostView(view_.get());
    QObject::connect(engine_.get(), &Engine::rootViewChanged, view_.get(),
                     [this](QWidget* root) { attachRootView(root); });
    if (!engine_->run()) {
        error_ = engine_->errorString();
        engine_.reset();
    }
}

void ViewController::attachRootView(QWidget* root)
{
    if (!root)
        return;
    auto* layout = static_cast<QStackedLayout*>(view_->layout());
    root->setParent(view_.get());
    root->resize(view_->size());
    layout->addWidget(root);
    layout->setCurrentWidget(root);
    root->setFocus();
    if (redrawPending_)
        QTimer::singleShot(0, view_.get(), [this]() { renderFrame(); });
}

void ViewController::forceRedraw()
{
    redrawPending_ = true;
    if (engine_ && engine_->rootView())
        QTimer::singleShot(0, view_.get(), [this]() { renderFrame(); });
    else
        view_->update();
}

void ViewController::renderFrame()
{
    if (!redrawPending_ || !engine_ || !engine_->rootView())
        return;
    redrawPending_ = false;
    // Render the view tree once: this runs every paint event of the root view
    // even while the window is still hidden, which is what "the first frame
    // has been rendered" means here. Nothing is kept of it: the window
    // rasterises the frame when it is shown, with the layouts and text the
    // pass has prepared. (Recording it in a picture cost about as much again.)
    DiscardingPaintDevice frame(view_.get());
    {
        QPainter painter(&frame);
        view_->render(&painter);
    }
    engine_->notifyFrameRendered();
}

}  // namespace embedding
