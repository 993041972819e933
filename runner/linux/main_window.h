#pragma once

#include "embedding/project.h"
#include "embedding/view_controller.h"

#include <QMainWindow>

#include <memory>

namespace quillo::runner {

// The top-level window: the embedding's view is its only content. It stays
// hidden until the view has rendered its first frame.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(embedding::Project project, embedding::AppEntryFunction entry = nullptr);
    ~MainWindow() override;

    // Sets title and geometry (logical pixels) and starts the view. False when
    // the view controller, its engine or its view could not be created.
    bool create(const QString& title, const QPoint& origin, const QSize& size);
    QString errorString() const { return error_; }

    embedding::ViewController* viewController() const { return controller_.get(); }

signals:
    void firstFrameShown();

private:
    embedding::Project project_;
    embedding::AppEntryFunction entry_;
    std::unique_ptr<embedding::ViewController> controller_;
    QString error_;
};

}  // namespace quillo::runner
