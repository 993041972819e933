#include "lib/screens/auth/forgot_password/forgot_password_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/screens/auth/auth_navigation.h"
#include "lib/screens/auth/auth_page_scaffold.h"
#include "lib/screens/auth/auth_primary_button.h"
#include "lib/screens/auth/auth_symbols.h"
#include "lib/screens/auth/auth_text_field.h"
#include "lib/screens/auth/country_picker_sheet.h"
#include "lib/session/forgot_password_view_model.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("ForgotPasswordScreen");

}  // namespace

ForgotPasswordScreen::ForgotPasswordScreen(std::optional<QString> tenantCode, QWidget* parent)
    : QWidget(parent), tenantCode_(std::move(tenantCode))
{
    setObjectName(QStringLiteral("forgotPasswordScreen"));
    auto& locator = ServiceLocator::instance();
    if (locator.isRegistered<ForgotPasswordViewModel>())
        viewModel_ = locator.get<ForgotPasswordViewModel>();

    auto* badge = new AuthIconBadge(symbolIcon(&drawKeySymbol));
    title_ = new AuthTitleBlock(QString(), QString());
    auto* prefix = new QWidget();
    auto* prefixRow = new QHBoxLayout(prefix);
    prefixRow->setContentsMargins(0, 0, 0, 0);
    prefixRow->setSpacing(0);
    prefixRow->addWidget(new AuthSymbolView(&drawSmartphoneSymbol), 0, Qt::AlignVCenter);
    country_ = new CountryCodeButton(chinaCountryOption(), [this] { openCountryPicker(); });
    country_->setFixedHeight(36);
    prefixRow->addWidget(country_, 0, Qt::AlignVCenter);
    phone_ = new PhoneNumberField(prefix);
    phone_->setObjectName(QStringLiteral("forgotPhoneField"));
    send_ = new AuthPrimaryButton(QString(), {});
    send_->setObjectName(QStringLiteral("forgotSendButton"));
    footer_ = new AuthFooterPrompt(QString(), QString(), [] { routerPopIfPossible(); });

    auto* scaffold = new AuthPageScaffold({badge, title_, phone_, send_}, footer_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    connect(phone_->lineEdit(), &QLineEdit::textChanged, this, &ForgotPasswordScreen::refresh);
    connect(phone_->lineEdit(), &QLineEdit::returnPressed, this, &ForgotPasswordScreen::send);
    if (viewModel_)
        connect(viewModel_.get(), &ViewModelBase::changed, this, &ForgotPasswordScreen::refresh);
    new TextsWatcher(this, [this] {
        retranslate();
        loadCountriesIfLanguageChanged();
    });
    retranslate();
    refresh();
    loadCountriesIfLanguageChanged();
}

ForgotPasswordScreen::~ForgotPasswordScreen()
{
    disconnect(phone_->lineEdit(), nullptr, this, nullptr);
    if (viewModel_)
        viewModel_->dispose();
}

void ForgotPasswordScreen::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setTexts(texts.pick("忘记密码？", "Forgot password?"),
                     texts.pick("请输入您注册时使用的手机号，我们将发送验证码以便您重置密码。",
                                "Enter your registered phone number. We'll send an OTP so you can reset your "
                                "password."));
    phone_->setHint(texts.pick("请输入手机号", "Enter phone number"));
    send_->setLabel(texts.pick("发送验证码", "Send OTP"));
    footer_->setTexts(texts.pick("想起密码了？", "Remember your password?"), texts.pick("登录", "Log in"));
}

void ForgotPasswordScreen::refresh()
{
    const ForgotPasswordViewModel* model = viewModel_.get();
    country_->setCountry(model ? model->selectedCountry() : chinaCountryOption());
    country_->setFixedWidth(country_->sizeHint().width());
    const bool loading = model && model->loading();
    send_->setBusy(loading);
    const bool enabled = model && !phone_->text().trimmed().isEmpty() && !loading;
    send_->setAction(enabled ? std::function<void()>([this] { send(); }) : std::function<void()>());
}

void ForgotPasswordScreen::loadCountriesIfLanguageChanged()
{
    if (!viewModel_)
        return;
    const QString language = appTextsOf(this).localeName();
    if (lastLanguage_ == language)
        return;
    lastLanguage_ = language;
    pendingLoad_ = startCountryLoad(language);
}

CountryLoad ForgotPasswordScreen::startCountryLoad(const QString& languageCode)
{
    CountryLoad load;
    startDetached(runCountryLoad(viewModel_, languageCode, load), kTag, QStringLiteral("country list"));
    return load;
}

QCoro::Task<void> ForgotPasswordScreen::runCountryLoad(std::shared_ptr<ForgotPasswordViewModel> viewModel,
                                                       QString languageCode, CountryLoad load)
{
    co_await viewModel->loadCountries(languageCode);
    load.finish(viewModel->countries());
}

void ForgotPasswordScreen::openCountryPicker()
{
    if (!viewModel_)
        return;
    startDetached(runPicker(QPointer<ForgotPasswordScreen>(this), viewModel_->countries(), pendingLoad_), kTag,
                  QStringLiteral("country picker"));
}

QCoro::Task<void> ForgotPasswordScreen::runPicker(QPointer<ForgotPasswordScreen> screen, QList<CountryOption> countries,
                                                  std::optional<CountryLoad> load)
{
    // The retry starts the list again with the last language seen and keeps the new load.
    CountryRetry retry = [screen]() -> CountryLoad {
        if (!screen || !screen->viewModel_)
            return CountryLoad();
        const CountryLoad again = screen->startCountryLoad(screen->lastLanguage_.value_or(QStringLiteral("en")));
        screen->pendingLoad_ = again;
        return again;
    };
    QWidget* context = screen.data();
    const std::optional<CountryOption> chosen = co_await showCountryPicker(context, countries, load, retry);
    if (chosen && screen && screen->viewModel_)
        screen->viewModel_->selectCountry(*chosen);
}

void ForgotPasswordScreen::send()
{
    const QString number = phone_->text().trimmed();
    if (!viewModel_ || number.isEmpty() || viewModel_->loading())
        return;
    startDetached(runSend(QPointer<ForgotPasswordScreen>(this), viewModel_, viewModel_->selectedCountry(),
                          appTextsOf(this).localeName(), number, tenantCode_.value_or(QString())),
                  kTag, QStringLiteral("reset code"));
}

QCoro::Task<void> ForgotPasswordScreen::runSend(QPointer<ForgotPasswordScreen> screen,
                                                std::shared_ptr<ForgotPasswordViewModel> viewModel,
                                                CountryOption country, QString languageCode, QString number,
                                                QString tenantCode)
{
    const bool sent = co_await viewModel->sendResetCode(country.code, languageCode, number, tenantCode);
    // Left meanwhile: nothing more happens here.
    if (!screen)
        co_return;
    if (!sent) {
        showToast(viewModel->errorMessage().value_or(QString()));
        co_return;
    }
    showToast(appTextsOf(screen).pick("如果该号码已注册，我们已发送验证码。",
                                      "If that number is registered, we have sent a code."));
    goToResetPassword(country.code, number, country.dialCode + u' ' + number, tenantCode);
}

void ForgotPasswordScreen::goToResetPassword(const QString& countryCode, const QString& number,
                                             const QString& shownPhone, const QString& tenantCode)
{
    const QString location =
        locationWithQuery(QStringLiteral("/reset-password"), {{QStringLiteral("phone"), shownPhone},
                                                              {QStringLiteral("country"), countryCode},
                                                              {QStringLiteral("number"), number},
                                                              {QStringLiteral("tenantCode"), tenantCode}});
    auto pushed = pushRoute(location);
    (void)pushed;
}

}  // namespace quillo
