#pragma once

#include "embedding/engine.h"
#include "embedding/export.h"
#include "embedding/project.h"

#include <QWidget>

#include <memory>

namespace embedding {

// The view the host puts into its window. It owns the engine, holds the
// application's root view as its only child, and reports the first frame
// rendered after a forced redraw (or as soon as a root view arrives).
class EMBEDDING_EXPORT ViewController {
public:
    ViewController(int width, int height, const Project& project);
    ViewController(int width, int height, const Project& project, AppEntryFunction entry);
    ~ViewController();

    // Null when the engine could not run; see errorString().
    Engine* engine() const { return engine_.get(); }
    QWidget* view() const { return view_.get(); }
    QString errorString() const { return error_; }

    void forceRedraw();

private:
    void start(int width, int height);
    void attachRootView(QWidget* root);
    void renderFrame();

    std::unique_ptr<QWidget> view_;
    std::unique_ptr<Engine> engine_;
    QString error_;
    bool redrawPending_ = false;
};

}  // namespace embedding
