#include "embedding/view_controller.h"

#include <QPainter>
#include <QPicture>
#include <QStackedLayout>
#include <QTimer>

namespace embedding {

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
    // has been rendered" means here. A picture records the painting without
    // rasterising it; the window rasterises the frame when it is shown.
    QPicture frame;
    {
        QPainter painter(&frame);
        view_->render(&painter);
    }
    engine_->notifyFrameRendered();
}

}  // namespace embedding
