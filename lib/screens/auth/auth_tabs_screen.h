#pragma once

#include "lib/session/organization_lookup_result.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;

namespace quillo {

class AnimationClock;
class SignInTab;
class SignUpTab;

// The two labels over the auth tabs, "Log in" / "登录" and "Sign up" /
// "注册". At switch position t (0 on sign-in, 1 on sign-up) the first label
// blends from the secondary colour to the accent by 1 − t, the second by t,
// and the accent bar lies under them at t, centred under the active label
// at rest. A click on a label asks for its tab.
class AuthTabHeader : public QWidget {
    Q_OBJECT

public:
    explicit AuthTabHeader(std::function<void(int index)> onSelect, QWidget* parent = nullptr);

    void setPosition(double t);
    double position() const { return position_; }
    QColor labelColor(int index) const;
    QRect labelRect(int index) const;
    QRectF barRect() const;
    QString label(int index) const;

    static constexpr int kHeight = 48;
    static constexpr int kBarWidth = 28;
    static constexpr int kBarHeight = 3;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(int)> onSelect_;
    double position_ = 0.0;
};

// The screen of "/login" (sign-in first) and "/register" (sign-up first):
// a back arrow, the logo, the wordmark and the tagline, the tab header and
// the two tab pages, which keep their state while the other is shown.
class AuthTabsScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSwitchMs = 300;

    // The tabs get the tenant code, else the organization's code, else "".
    AuthTabsScreen(int initialTab, std::optional<QString> tenantCode,
                   std::optional<OrganizationLookupResult> organization, QWidget* parent = nullptr);
    ~AuthTabsScreen() override;

    int initialTab() const { return initialTab_; }
    // The tab the screen is on or moving to.
    int currentTab() const { return target_; }
    double position() const { return position_; }
    const QString& tenantCode() const { return tenantCode_; }
    const std::optional<OrganizationLookupResult>& organization() const { return organization_; }

    AuthTabHeader* header() const { return header_; }
    QAbstractButton* backButton() const { return back_; }
    SignInTab* signInTab() const { return signIn_; }
    SignUpTab* signUpTab() const { return signUp_; }
    QWidget* tabPage(int index) const;

    // Moves to the tab over 300 ms on the ease curve (0.25, 0.1, 0.25, 1).
    void animateTo(int index);

    // The tabs screen that holds the widget, or null.
    static AuthTabsScreen* enclosing(const QWidget* widget);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTick();
    void setPosition(double t);
    void placePages();
    void retranslate();
    void applyColors();

    int initialTab_;
    QString tenantCode_;
    std::optional<OrganizationLookupResult> organization_;
    std::shared_ptr<AnimationClock> clock_;
    bool animating_ = false;
    qint64 startMs_ = 0;
    double startPosition_ = 0.0;
    int target_ = 0;
    double position_ = 0.0;

    QAbstractButton* back_;
    QLabel* tagline_;
    AuthTabHeader* header_;
    QWidget* pager_;
    SignInTab* signIn_;
    SignUpTab* signUp_;
};

// Animates the tab switch of the tabs screen that holds `context`; nothing
// outside one.
void switchAuthTab(const QWidget* context, int index);

// Back from a tabs screen: pops when the router can, else goes to the
// company-code step without its back button, telling it whether to continue
// to sign-in (true) or sign-up (false).
void leaveAuthScreen(bool continueToLogin);

}  // namespace quillo
