#pragma once

#include "lib/models/user_summary.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace quillo {

class CameraLibrary;
class Clock;
class FilePicker;
class FriendsRepository;
class QrScanner;
class SecureStore;
class UsersRepository;

// What the scan screen works with; empty places take the app's own.
struct QrScanServices {
    std::shared_ptr<UsersRepository> users;
    std::shared_ptr<FriendsRepository> friends;
    std::shared_ptr<SecureStore> store;      // locateSecureStore()
    std::shared_ptr<CameraLibrary> cameras;  // the app's camera library
    std::shared_ptr<FilePicker> picker;      // the desktop's file dialog
    Clock* clock = nullptr;                  // appClock()
    QString apiBaseUrl;                      // the HTTP client's
};

// Adds a friend from their QR code: the camera preview under a veil with the
// scan frame, or the camera-off notice; "Choose from gallery" reads a photo.
// One code is handled at a time; the same camera code at most once in 2 s.
// Once the screen is gone nothing more is shown and the camera stays off.
class QrScanScreen : public QWidget {
    Q_OBJECT
public:
    explicit QrScanScreen(QrScanServices services, QWidget* parent = nullptr);
    ~QrScanScreen() override;

    // The camera's detections (the codes' texts in the order found).
    QCoro::Task<void> onDetect(QStringList codes);
    QCoro::Task<void> pickFromGallery();
    QCoro::Task<void> handleScan(QString text);
    QCoro::Task<void> confirmAndSend(UserSummary user);
    QCoro::Task<void> showAlreadyFriends();
    void toast(const QString& text);

    bool busy() const { return busy_; }
    QrScanner& scanner() const { return *scanner_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> showAlreadyFriendsDialog();
    void restartScanner();
    void retranslate();
    void refreshState();
    void layoutChildren();
    QRect scanFrameRect() const;

    QrScanServices services_;
    std::shared_ptr<QrScanner> scanner_;
    QImage frame_;
    bool busy_ = false;
    bool startedOnce_ = false;
    std::optional<QString> lastValue_;
    std::optional<std::chrono::microseconds> lastAcceptedAt_;

    QWidget* topBar_ = nullptr;
    QPushButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* torch_ = nullptr;
    QWidget* scanFrame_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* gallery_ = nullptr;
    QPushButton* galleryCaption_ = nullptr;
    QWidget* cameraOff_ = nullptr;
    QLabel* cameraOffText_ = nullptr;
    QPushButton* cameraOffGallery_ = nullptr;
};

}  // namespace quillo
