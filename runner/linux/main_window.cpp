#include "runner/linux/main_window.h"

#include "runner/linux/plugin_registrant.h"

#include <QGuiApplication>

namespace quillo::runner {

MainWindow::MainWindow(embedding::Project project, embedding::AppEntryFunction entry)
    : project_(std::move(project)), entry_(entry)
{
}

MainWindow::~MainWindow()
{
    // The view belongs to the controller; take it back before the window's
    // children are deleted.
    if (controller_ && controller_->view() && centralWidget() == controller_->view())
        takeCentralWidget();
    controller_.reset();
}

bool MainWindow::create(const QString& title, const QPoint& origin, const QSize& size)
{
    setWindowTitle(title);
    move(origin);
    resize(size);
    controller_.reset();
    controller_ = entry_ ? std::make_unique<embedding::ViewController>(size.width(), size.height(), project_, entry_)
                         : std::make_unique<embedding::ViewController>(size.width(), size.height(), project_);
    if (!controller_->engine() || !controller_->view()) {
        error_ = controller_->errorString();
        controller_.reset();
        return false;
    }
    registerPlugins(controller_->engine());
    // When the fonts the system offers change (fonts added or removed), the
    // engine reloads them. Not on a font change of this window: that is the
    // application choosing its own font, which a reload would undo.
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, controller_->engine(), [this] {
        if (controller_ && controller_->engine())
            controller_->engine()->reloadSystemFonts();
    });
    setCentralWidget(controller_->view());
    controller_->view()->setFocus();
    controller_->engine()->setNextFrameCallback([this]() {
        show();
        emit firstFrameShown();
    });
    controller_->forceRedraw();
    return true;
}

}  // namespace quillo::runner
