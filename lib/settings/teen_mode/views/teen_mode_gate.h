#pragma once

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

namespace quillo {

class AppRouter;
class TeenModeIntroOverlay;
class TeenModeLockScreen;
class TeenModeService;

// Teen mode over the whole app. The gate starts the teen-mode service when
// the user signs in and resets it at sign-out; while the service reports a
// lock it covers every page, dialog and sheet of the navigator's window with
// the lock screen and keeps the mouse, the keyboard focus and the shortcuts
// inside it (the toast stays above, and closing the window still works).
// Once per local day while teen mode is on it shows the daily popup: a
// dialog, or, under a lock, the intro overlay above the lock screen.
//
// A layer of the navigator's window, shown only while it has something to
// show; it rebuilds on every notification of the service.
class TeenModeGate : public QWidget {
    Q_OBJECT
public:
    // The navigator whose window it covers and on which the popup pushes the
    // teen-mode page; its first page is what "built" means for the popup.
    TeenModeGate(AppRouter* navigator, std::shared_ptr<TeenModeService> service);
    ~TeenModeGate() override;

    bool serviceStarted() const { return serviceStarted_; }
    bool popupScheduled() const { return popupScheduled_; }
    bool introOverlayVisible() const { return introOverlayVisible_; }
    bool openPasswordEntry() const { return openPasswordEntry_; }
    TeenModeLockScreen* lockScreen() const { return lock_; }
    TeenModeIntroOverlay* introOverlay() const { return intro_; }

    void onLoginChanged(bool signedIn);
    void scheduleDailyPopup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    static QCoro::Task<void> runDailyPopup(QPointer<TeenModeGate> self);
    void rebuild();
    void followHost();
    void restack();
    void guardInput(bool on);
    bool isOutside(QObject* object, QEvent::Type type) const;
    void closeIntro();
    void openPasswordEntryFromIntro();

    QPointer<AppRouter> navigator_;
    std::shared_ptr<TeenModeService> service_;
    QPointer<QWidget> host_;
    int signedInListener_ = 0;
    bool serviceStarted_ = false;
    bool popupScheduled_ = false;
    bool introOverlayVisible_ = false;
    bool openPasswordEntry_ = false;
    bool guarding_ = false;
    TeenModeLockScreen* lock_ = nullptr;
    TeenModeIntroOverlay* intro_ = nullptr;
};

// The gate over the navigator's window, or null when teen mode is not
// registered.
TeenModeGate* createTeenModeGate(AppRouter* navigator);

}  // namespace quillo
