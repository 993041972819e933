/*
 * Builds the page that collects a six-digit code, offers a new one after a countdown, and
 * registers the account. User edits in the boxes move the focus, while any text change runs
 * refresh, which rebuilds the phone line, the countdown and the Confirm action from the current
 * state. Resending and registering run as detached coroutines that hold the screen by QPointer and
 * check it after the server call, since the user may have left by then. The countdown and
 * resending_ together decide whether a new code may be asked for.
 */
#include "lib/screens/auth/otp_verification_screen.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/format_call_duration.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/screens/auth/auth_page_scaffold.h"
#include "lib/screens/auth/auth_primary_button.h"
#include "lib/screens/auth/auth_symbols.h"
#include "lib/screens/auth/otp_digit_box.h"
#include "lib/session/registration_view_model.h"
#include "lib/session/sign_up_view_model.h"
#include "lib/transport/repositories/auth_repository.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("OtpVerificationScreen");
// The key under which an AuthRequestError may hold a text about the phone number; runResend
// prefers that text to the error's general message.
const QString kPhoneNumberField = QStringLiteral("phoneNumber");

// The shield in a 60 by 60 rounded square, centred.
class ShieldBadge : public QWidget {
public:
    static constexpr int kSize = 60;

    // The widget takes the full width of the page and a fixed height, so centring the square is
    // left to paintEvent.
    ShieldBadge()
    {
        setObjectName(QStringLiteral("otpShieldBadge"));
        setFixedHeight(kSize);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        QColor tint = colors.primary;
        tint.setAlphaF(0.12);
        // Centres the square on the width: a badge 300 wide has (300 - 60) / 2 = 120 to its left.
        // The symbol below is inset by 15 on each side, which leaves it 30 by 30.
        const QRectF square((width() - kSize) / 2.0, 0, kSize, kSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(square, 18, 18);
        drawShieldSymbol(painter, square.adjusted(15, 15, -15, -15), colors.primary);
    }
};

// Returns a flat button without a parent or a label: the caller places it in the page, retranslate
// gives it its words and applyColors its link look.
QPushButton* textButton(const char* name)
{
    auto* button = new QPushButton();
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

bool isSixDigits(const QString& code)
{
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    return sixDigits.match(code).hasMatch();
}

}  // namespace

OtpVerificationScreen::OtpVerificationScreen(QString phoneDisplay, std::optional<RegisterRequest> pending,
                                             QString tenantCode, std::optional<QString> debugCode,
                                             std::function<void()> onSuccess, QWidget* parent)
    : QWidget(parent), phoneDisplay_(std::move(phoneDisplay)), pending_(std::move(pending)),
      tenantCode_(std::move(tenantCode)), debugCode_(std::move(debugCode)), onSuccess_(std::move(onSuccess))
{
    setObjectName(QStringLiteral("otpVerificationScreen"));
    // Without a registered view model the screen still opens and counts down, but
    // submitRegistration returns at once, so each use of viewModel_ needs its null check.
    auto& locator = ServiceLocator::instance();
    if (locator.isRegistered<RegistrationViewModel>())
        viewModel_ = locator.get<RegistrationViewModel>();

    auto* badge = new ShieldBadge();
    // The title block gets no second text, here or in retranslate: the line below the title is
    // line_, a separate label, because it mixes two colours and a bold number.
    title_ = new AuthTitleBlock(QString(), QString());
    line_ = new QLabel();
    line_->setObjectName(QStringLiteral("otpPhoneLine"));
    line_->setTextFormat(Qt::RichText);
    line_->setAlignment(Qt::AlignCenter);
    line_->setWordWrap(true);
    line_->setFont(appFont(14));

    auto* boxRow = new QWidget();
    boxRow->setObjectName(QStringLiteral("otpBoxes"));
    auto* boxLayout = new QHBoxLayout(boxRow);
    boxLayout->setContentsMargins(0, 8, 0, 8);
    boxLayout->setSpacing(8);
    boxLayout->addStretch(1);
    for (int i = 0; i < kCodeLength; ++i) {
        auto* box = new OtpDigitBox(i, boxRow);
        boxes_.append(box);
        boxLayout->addWidget(box);
        // Two signals with different reach: edited comes only from the user and moves the focus,
        // while textChanged also comes from setText and clear, so Confirm follows a prefilled or
        // emptied code too.
        connect(box, &OtpDigitBox::edited, this, [this, i](const QString& text) { onBoxEdited(i, text); });
        connect(box, &QLineEdit::textChanged, this, &OtpVerificationScreen::refresh);
        // Return in any box submits without going through the Confirm button, so
        // submitRegistration repeats the checks that refresh makes for the button.
        connect(box, &QLineEdit::returnPressed, this, &OtpVerificationScreen::submitRegistration);
    }
    boxLayout->addStretch(1);

    auto* resendRow = new QWidget();
    auto* resendLayout = new QHBoxLayout(resendRow);
    resendLayout->setContentsMargins(0, 0, 0, 0);
    question_ = new QLabel();
    question_->setObjectName(QStringLiteral("otpResendQuestion"));
    question_->setTextFormat(Qt::PlainText);
    question_->setFont(appFont(14));
    countdownLabel_ = new QLabel();
    countdownLabel_->setObjectName(QStringLiteral("otpResendCountdown"));
    countdownLabel_->setTextFormat(Qt::RichText);
    countdownLabel_->setFont(appFont(14));
    resendLink_ = textButton("otpResendLink");
    connect(resendLink_, &QPushButton::clicked, this, &OtpVerificationScreen::resend);
    resendLayout->addWidget(question_);
    resendLayout->addStretch(1);
    // The countdown and the link share the right end of the row; refresh shows exactly one of them
    // at a time.
    resendLayout->addWidget(countdownLabel_);
    resendLayout->addWidget(resendLink_);

    changePhone_ = textButton("otpChangePhone");
    connect(changePhone_, &QPushButton::clicked, this, [] { routerPopIfPossible(); });
    confirm_ = new AuthPrimaryButton(QString(), {});
    confirm_->setObjectName(QStringLiteral("otpConfirmButton"));

    scaffold_ = new AuthPageScaffold({badge, title_, line_, boxRow, resendRow, changePhone_, confirm_}, nullptr);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);

    if (viewModel_)
        connect(viewModel_.get(), &ViewModelBase::changed, this, &OtpVerificationScreen::refresh);
    // retranslate sets the fixed words; refresh must follow, because the phone line and the
    // countdown are built there together with their words.
    new TextsWatcher(this, [this] {
        retranslate();
        refresh();
    });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &OtpVerificationScreen::applyColors);
    // applyColors and startResendCountdown both run refresh, and retranslate reaches the back
    // button through scaffold_, so these calls have to come after all the widgets are made.
    retranslate();
    applyColors();
    startResendCountdown();
    prefillDebugCode();
    refresh();
}

// The header only forward-declares ClockTimer, so the destructor has to be defined here, where the
// type is complete. The timer goes first, so that no tick reaches a screen that is being taken
// down.
OtpVerificationScreen::~OtpVerificationScreen()
{
    countdownTimer_.reset();
    // A registration still running finishes without reaching this screen.
    if (viewModel_)
        viewModel_->dispose();
}

QAbstractButton* OtpVerificationScreen::backButton() const
{
    return scaffold_->backButton();
}

// An empty box adds nothing and leaves no mark: "1", empty, "3" gives "13". The result is a usable
// code only when allBoxesFilled is true, which submitRegistration checks first.
QString OtpVerificationScreen::code() const
{
    QString joined;
    for (const OtpDigitBox* box : boxes_)
        joined += box->text();
    return joined;
}

bool OtpVerificationScreen::allBoxesFilled() const
{
    return std::all_of(boxes_.begin(), boxes_.end(), [](const OtpDigitBox* box) { return box->holdsDigit(); });
}

// Called when the screen opens and after each successful resend. The old timer is dropped before
// the new one starts, so two countdowns never run side by side.
void OtpVerificationScreen::startResendCountdown()
{
    countdown_ = kCountdownSeconds;
    countdownTimer_.reset();
    countdownTimer_ = appClock().start(std::chrono::seconds(1), [this] { tick(); });
    refresh();
}

// Each tick starts the timer for the next second itself. From 60, the first 59 ticks count down to
// 1 and the 60th takes the other branch: it sets 0 and starts no timer, and refresh then swaps the
// countdown for the link.
void OtpVerificationScreen::tick()
{
    if (countdown_ > 1) {
        --countdown_;
        countdownTimer_ = appClock().start(std::chrono::seconds(1), [this] { tick(); });
    } else {
        countdown_ = 0;
        countdownTimer_.reset();
    }
    refresh();
}

// setText does not count as a user edit, so onBoxEdited is not called and the focus stays where it
// is; textChanged still runs refresh, which enables Confirm once the sixth box is filled.
void OtpVerificationScreen::prefillDebugCode()
{
    if (!debugCode_ || !isSixDigits(*debugCode_))
        return;
    for (int i = 0; i < kCodeLength; ++i)
        boxes_.at(i)->setText(debugCode_->mid(i, 1));
}

// A digit in box 2 moves the focus to box 3, and emptying box 3 moves it back to box 2. The last
// box has no next one and the first no previous one, so there the focus stays.
void OtpVerificationScreen::onBoxEdited(int index, const QString& text)
{
    if (!text.isEmpty() && index < kCodeLength - 1)
        boxes_.at(index + 1)->setFocus(Qt::OtherFocusReason);
    else if (text.isEmpty() && index > 0)
        boxes_.at(index - 1)->setFocus(Qt::OtherFocusReason);
    // Runs after the move above, so filling a gap ends without focus as well: with only box 2
    // empty, its digit first sends the focus to box 3, which then loses it.
    if (allBoxesFilled()) {
        for (OtpDigitBox* box : boxes_) {
            if (box->hasFocus())
                box->clearFocus();
        }
    }
}

void OtpVerificationScreen::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setTexts(texts.pick("验证您的手机号", "Verify your phone number"), QString());
    question_->setText(texts.pick("没有收到验证码？", "Didn't receive the code?"));
    resendLink_->setText(texts.pick("重新发送验证码", "Resend code"));
    changePhone_->setText(texts.pick("更改手机号", "Change phone number"));
    confirm_->setLabel(texts.pick("确认", "Confirm"));
    backButton()->setAccessibleName(texts.pick("返回", "Back"));
}

void OtpVerificationScreen::applyColors()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setThemedStyleSheet(question_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    // The link colour is written into the style sheet as a fixed value, so this has to run again
    // at each theme change.
    const QString link = QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                                        " font-size: 14px; font-weight: 600; min-height: 32px; padding: 0 4px; }")
                             .arg(colors.primary.name());
    resendLink_->setStyleSheet(link);
    changePhone_->setStyleSheet(link);
    // The phone line and the countdown carry their colours inside their rich text, which only
    // refresh writes.
    refresh();
}

// Derives all changing parts of the page from the current state and keeps nothing itself, so it
// may be called at any time and as often as needed once the widgets exist.
void OtpVerificationScreen::refresh()
{
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    // The label reads HTML, so the words and the number are escaped. One arg call with all four
    // values replaces the placeholders in a single pass, so a "%1" inside the number would stay as
    // it is.
    line_->setText(
        QStringLiteral("<span style=\"color: %1;\">%2 <b style=\"color: %3;\">%4</b></span>")
            .arg(colors.secondaryText.name(),
                 texts.pick("请输入发送到以下号码的6位验证码", "Enter the 6-digit code sent to").toHtmlEscaped(),
                 colors.appBarText.name(), phoneDisplay_.toHtmlEscaped()));
    const bool counting = countdown_ >= 1;
    countdownLabel_->setText(QStringLiteral("<span style=\"color: %1;\">%2 <b style=\"color: %3;\">%4</b></span>")
                                 .arg(colors.secondaryText.name(),
                                      texts.pick("重新发送于", "Resend in").toHtmlEscaped(), colors.appBarText.name(),
                                      formatCallDuration(countdown_)));
    countdownLabel_->setVisible(counting);
    resendLink_->setVisible(!counting);
    const bool loading = viewModel_ && viewModel_->loading();
    confirm_->setBusy(loading);
    // Confirm gets its action only with six filled boxes and no registration under way; otherwise
    // it gets an empty function.
    const bool enabled = allBoxesFilled() && !loading;
    confirm_->setAction(enabled ? std::function<void()>([this] { submitRegistration(); }) : std::function<void()>());
}

void OtpVerificationScreen::resend()
{
    // The link is hidden while the countdown runs, but this method is public, so it checks the
    // countdown itself. resending_ stops a second click, as the countdown stays at 0 until the
    // server has answered.
    if (countdown_ != 0 || !pending_ || resending_)
        return;
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<AuthRepository>())
        return;
    resending_ = true;
    const PhoneOtpRequest request{pending_->country, pending_->phoneNumber, pending_->tenantCode};
    startDetached(runResend(QPointer<OtpVerificationScreen>(this), locator.get<AuthRepository>(), request,
                            appTextsOf(this).localeName()),
                  kTag, QStringLiteral("resend"));
}

// Static, with its arguments taken by value: they live in the coroutine's frame, so the request
// can finish after the screen is gone.
QCoro::Task<void> OtpVerificationScreen::runResend(QPointer<OtpVerificationScreen> screen,
                                                   std::shared_ptr<AuthRepository> auth, PhoneOtpRequest request,
                                                   QString languageCode)
{
    std::optional<OtpChallenge> challenge;
    QString failure;
    // An AuthRequestError shows its own text, the one for the phone number first; other standard
    // exceptions are logged and shown as one fixed message.
    try {
        const std::optional<QString> lang = languageCode;
        challenge = co_await auth->sendRegisterOtp(request, lang);
    } catch (const AuthRequestError& error) {
        failure = error.fieldErrors().contains(kPhoneNumberField) ? error.fieldErrors().value(kPhoneNumberField)
                                                                  : error.message();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[%1] resend failed: %2").arg(kTag, describeError(error)));
        failure = SignUpViewModel::kUnableToSendCode;
    }
    if (!screen)
        co_return;
    // Cleared on success and failure alike, before the early return below, or a failed attempt
    // would block the link for good.
    screen->resending_ = false;
    if (!challenge) {
        // The digits and the link stay, so the user can try again.
        showToast(failure);
        co_return;
    }
    // The old digits go only once a new code is on its way; the countdown then starts again at 60
    // and hides the link.
    for (OtpDigitBox* box : screen->boxes_)
        box->clear();
    screen->boxes_.first()->setFocus(Qt::OtherFocusReason);
    screen->startResendCountdown();
    // A new code from the server fills the emptied boxes again.
    screen->debugCode_ = challenge->debugCode;
    screen->prefillDebugCode();
    showToast(appTextsOf(screen).pick("验证码已重新发送", "Verification code resent"));
}

void OtpVerificationScreen::submitRegistration()
{
    if (!allBoxesFilled() || !pending_ || !viewModel_ || viewModel_->loading())
        return;
    RegisterRequest request = *pending_;
    request.otp = code();
    // The screen's own tenant code wins; the pending request's is used only when the screen's is
    // empty, and an empty string when neither has one.
    request.tenantCode = tenantCode_.isEmpty() ? pending_->tenantCode.value_or(QString()) : tenantCode_;
    startDetached(
        runRegistration(QPointer<OtpVerificationScreen>(this), viewModel_, request, appTextsOf(this).localeName()),
        kTag, QStringLiteral("registration"));
}

// Ends in one of three ways: the success action, a dialog for a password error, or a toast for
// another message. The view model is held by its own shared pointer, so its results can still be
// read after the wait.
QCoro::Task<void> OtpVerificationScreen::runRegistration(QPointer<OtpVerificationScreen> screen,
                                                         std::shared_ptr<RegistrationViewModel> viewModel,
                                                         RegisterRequest request, QString languageCode)
{
    const bool registered = co_await viewModel->registerAccount(request, languageCode);
    // Closed meanwhile: the registration ran to its end, and nothing more happens here.
    if (!screen)
        co_return;
    if (registered) {
        // A copy: the navigation may end the screen that holds the action.
        const std::function<void()> onSuccess = screen->onSuccess_;
        if (onSuccess)
            onSuccess();
        co_return;
    }
    // Checked before the general message, so a password error is shown in the dialog alone and not
    // in a toast as well.
    if (viewModel->passwordError()) {
        const AppLocalizations texts = appTextsOf(screen);
        const InfoDialogRequest dialog(texts.pick("注册失败", "Sign up failed"), *viewModel->passwordError());
        co_await showInfoDialog(dialog);
        co_return;
    }
    if (viewModel->message()) {
        const QString message = *viewModel->message();
        showToast(message);
    }
}

}  // namespace quillo
