#pragma once

#include <QWidget>

namespace quillo {

// Shown when the start-up wiring failed: one centred message, no way forward
// but closing and reopening the app. The text is Chinese whatever the language.
class StartupFailureApp : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kMessage = "应用启动失败，请重新打开应用。";
    explicit StartupFailureApp(QWidget* parent = nullptr);
};

}  // namespace quillo
