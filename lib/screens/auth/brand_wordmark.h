#pragma once

#include <QLabel>
#include <QWidget>

namespace quillo {

// The app's logo ("assets/logo-app.svg").
class AuthLogo : public QWidget {
    Q_OBJECT

public:
    explicit AuthLogo(int size = 72, QWidget* parent = nullptr);

    static constexpr const char* kResource = ":/assets/logo-app.svg";
};

// The product name "维斯" followed by "聊" in the accent colour, centred.
class BrandWordmark : public QLabel {
    Q_OBJECT

public:
    explicit BrandWordmark(int pixelSize = 28, QWidget* parent = nullptr);

    static inline const QString kName = QStringLiteral("维斯聊");

private:
    void applyColors();
};

}  // namespace quillo
