#pragma once

// What the screen and view tests share: a toast presenter that records the
// messages it was given, and the folder the renders are saved in.
#include "lib/app/toast_controller.h"

#include <QDir>
#include <QString>
#include <QStringList>

namespace quillo::testing {

class RecordingToasts : public ToastPresenter {
public:
    QStringList shown;
    bool canPresent(const QObject*) const override { return true; }
    void present(const ToastContent& content, const QObject*) override { shown << content.message; }
    void remove() override {}
};

// The renders' folder beside the test state, made when missing.
inline QString screenshotFolder()
{
    const QString state = qEnvironmentVariable("QUILLO_TEST_STATE", QDir::tempPath());
    const QString folder = QDir(state).filePath(QStringLiteral("../test-screenshots"));
    QDir().mkpath(folder);
    return QDir::cleanPath(folder);
}

}  // namespace quillo::testing
