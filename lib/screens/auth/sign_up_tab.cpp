#include "lib/screens/auth/sign_up_tab.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/screens/auth/account_type_card.h"
#include "lib/screens/auth/auth_navigation.h"
#include "lib/screens/auth/auth_page_scaffold.h"
#include "lib/screens/auth/auth_primary_button.h"
#include "lib/screens/auth/auth_symbols.h"
#include "lib/screens/auth/auth_tabs_screen.h"
#include "lib/screens/auth/auth_text_field.h"
#include "lib/screens/auth/country_picker_sheet.h"
#include "lib/screens/auth/legal_consent_checkbox.h"
#include "lib/session/device_identity_service.h"
#include "lib/session/otp_verification_extra.h"
#include "lib/session/password_rules.h"
#include "lib/session/sign_up_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("SignUpTab");

// A field with the small text that belongs to it right below.
QWidget* withNote(QWidget* field, QLabel* note)
{
    auto* group = new QWidget();
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(field);
    layout->addWidget(note);
    return group;
}

QLabel* noteLabel(const char* name)
{
    auto* label = new QLabel();
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(appFont(13));
    label->setContentsMargins(4, 0, 4, 0);
    return label;
}

}  // namespace

SignUpTab::SignUpTab(std::optional<OrganizationLookupResult> organization, QString tenantCode, QWidget* parent)
    : QWidget(parent), organization_(std::move(organization)), tenantCode_(std::move(tenantCode))
{
    setObjectName(QStringLiteral("signUpTab"));
    auto& locator = ServiceLocator::instance();
    if (locator.isRegistered<SignUpViewModel>())
        viewModel_ = locator.get<SignUpViewModel>();
    if (locator.isRegistered<DeviceIdentityService>())
        device_ = locator.get<DeviceIdentityService>();

    QList<QWidget*> children;
    if (organization_ || !tenantCode_.isEmpty()) {
        card_ = new AccountTypeCard(organization_, tenantCode_, [] { leaveAuthScreen(false); });
        children.append(card_);
    }
    name_ = new AuthTextField(QString(), new AuthSymbolView(&drawPersonSymbol));
    name_->setObjectName(QStringLiteral("signUpNameField"));
    children.append(name_);

    auto* prefix = new QWidget();
    auto* prefixRow = new QHBoxLayout(prefix);
    prefixRow->setContentsMargins(0, 0, 0, 0);
    prefixRow->setSpacing(0);
    prefixRow->addWidget(new AuthSymbolView(&drawSmartphoneSymbol), 0, Qt::AlignVCenter);
    country_ = new CountryCodeButton(chinaCountryOption(), [this] { openCountryPicker(); });
    country_->setFixedHeight(36);
    prefixRow->addWidget(country_, 0, Qt::AlignVCenter);
    phone_ = new PhoneNumberField(prefix);
    phone_->setObjectName(QStringLiteral("signUpPhoneField"));
    phoneError_ = noteLabel("signUpPhoneError");
    phoneError_->hide();
    children.append(withNote(phone_, phoneError_));

    password_ = new PasswordField(QString(), true, [this] {
        obscurePassword_ = !obscurePassword_;
        refresh();
    });
    password_->setObjectName(QStringLiteral("signUpPasswordField"));
    rule_ = noteLabel("signUpPasswordRule");
    children.append(withNote(password_, rule_));

    consent_ = new LegalConsentCheckbox(
        false,
        [this] {
            consentAccepted_ = !consentAccepted_;
            refresh();
        },
        legalTenantCode());
    children.append(consent_);
    send_ = new AuthPrimaryButton(QString(), {});
    send_->setObjectName(QStringLiteral("sendOtpButton"));
    children.append(send_);
    footer_ = new AuthFooterPrompt(QString(), QString(), [this] { switchAuthTab(this, 0); });

    auto* body = new AuthScrollBody(children, footer_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body);

    // The enable rule and the rule line follow the typing.
    for (AuthTextField* field : {name_, static_cast<AuthTextField*>(phone_), static_cast<AuthTextField*>(password_)})
        connect(field->lineEdit(), &QLineEdit::textChanged, this, &SignUpTab::refresh);
    for (AuthTextField* field : {name_, static_cast<AuthTextField*>(phone_), static_cast<AuthTextField*>(password_)})
        connect(field->lineEdit(), &QLineEdit::returnPressed, this, &SignUpTab::submitSignUp);
    if (viewModel_)
        connect(viewModel_.get(), &ViewModelBase::changed, this, &SignUpTab::refresh);
    new TextsWatcher(this, [this] {
        retranslate();
        refresh();
        loadCountriesIfLanguageChanged();
    });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &SignUpTab::applyColors);
    retranslate();
    applyColors();
    refresh();
    loadCountriesIfLanguageChanged();
}

SignUpTab::~SignUpTab()
{
    // A request still running finishes without reaching this tab.
    if (viewModel_)
        viewModel_->dispose();
}

std::optional<QString> SignUpTab::legalTenantCode() const
{
    if (organization_)
        return organization_->code;
    if (!tenantCode_.isEmpty())
        return tenantCode_;
    return std::nullopt;
}

QString SignUpTab::requestTenantCode() const
{
    if (!tenantCode_.isEmpty())
        return tenantCode_;
    if (organization_)
        return organization_->code;
    return QString();
}

bool SignUpTab::canSubmitSignUp() const
{
    return !name_->text().trimmed().isEmpty() && !phone_->text().trimmed().isEmpty() &&
           isValidPassword(password_->text()) && consentAccepted_;
}

bool SignUpTab::ruleLineFailing() const
{
    return !password_->text().isEmpty() && !isValidPassword(password_->text());
}

void SignUpTab::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    name_->setHint(texts.pick("请输入姓名", "Enter your full name"));
    phone_->setHint(texts.pick("请输入手机号", "Enter phone number"));
    password_->setHint(texts.pick("创建密码", "Create a password"));
    rule_->setText(texts.pick("至少8个字符，包含字母和数字", "At least 8 characters, with letters and numbers"));
    footer_->setTexts(texts.pick("已有账号？", "Already have an account?"), texts.pick("登录", "Log in"));
}

void SignUpTab::applyColors()
{
    setThemedStyleSheet(phoneError_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.error.name());
    });
    refresh();
}

void SignUpTab::refresh()
{
    const SignUpViewModel* model = viewModel_.get();
    country_->setCountry(model ? model->shownCountry() : chinaCountryOption());
    country_->setFixedWidth(country_->sizeHint().width());
    const std::optional<QString> phoneError = model ? model->phoneError() : std::nullopt;
    if (phoneError)
        phoneError_->setText(*phoneError);
    phoneError_->setVisible(phoneError.has_value());
    password_->setObscured(obscurePassword_);
    setThemedStyleSheet(rule_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg((ruleLineFailing() ? themed.error : themed.secondaryText).name());
    });
    consent_->setChecked(consentAccepted_);
    const bool sending = model && model->sending();
    const AppLocalizations texts = appTextsOf(this);
    send_->setLabel(sending ? texts.pick("正在发送验证码...", "Sending OTP...") : texts.pick("发送验证码", "Send OTP"));
    const bool enabled = model && canSubmitSignUp() && !sending;
    send_->setAction(enabled ? std::function<void()>([this] { submitSignUp(); }) : std::function<void()>());
}

void SignUpTab::loadCountriesIfLanguageChanged()
{
    if (!viewModel_)
        return;
    const QString language = appTextsOf(this).localeName();
    if (lastLanguage_ == language)
        return;
    lastLanguage_ = language;
    startDetached(runCountryLoad(viewModel_, language), kTag, QStringLiteral("country list"));
}

QCoro::Task<void> SignUpTab::runCountryLoad(std::shared_ptr<SignUpViewModel> viewModel, QString languageCode)
{
    co_await viewModel->loadCountries(languageCode);
}

void SignUpTab::openCountryPicker()
{
    if (!viewModel_)
        return;
    startDetached(runPicker(QPointer<SignUpTab>(this), viewModel_), kTag, QStringLiteral("country picker"));
}

QCoro::Task<void> SignUpTab::runPicker(QPointer<SignUpTab> tab, std::shared_ptr<SignUpViewModel> viewModel)
{
    QWidget* context = tab.data();
    const QList<CountryOption> countries = viewModel->countries();
    const std::optional<CountryOption> chosen = co_await showCountryPicker(context, countries);
    if (chosen)
        viewModel->selectCountry(*chosen);
}

void SignUpTab::submitSignUp()
{
    if (!viewModel_ || !canSubmitSignUp() || viewModel_->sending())
        return;
    const CountryOption country = viewModel_->shownCountry();
    RegisterRequest pending;
    pending.country = country.code;
    pending.phoneNumber = phone_->text().trimmed();
    pending.otp = QString();
    pending.password = password_->text();
    pending.displayName = name_->text().trimmed();
    pending.tenantCode = requestTenantCode();
    startDetached(runSubmit(QPointer<SignUpTab>(this), viewModel_, device_, pending, appTextsOf(this).localeName(),
                            country.dialCode),
                  kTag, QStringLiteral("sign-up code"));
}

QCoro::Task<void> SignUpTab::runSubmit(QPointer<SignUpTab> tab, std::shared_ptr<SignUpViewModel> viewModel,
                                       std::shared_ptr<DeviceIdentityService> device, RegisterRequest pending,
                                       QString languageCode, QString dialCode)
{
    const QString country = pending.country.value_or(QString());
    const QString phone = pending.phoneNumber.value_or(QString());
    const QString tenantCode = pending.tenantCode.value_or(QString());
    co_await viewModel->sendOtp(country, languageCode, phone, tenantCode);
    // Left meanwhile: the request ran to its end, and nothing more happens here.
    if (!tab)
        co_return;
    if (viewModel->message()) {
        const QString message = *viewModel->message();
        showToast(message);
        co_return;
    }
    // A field error shows under the phone number.
    if (viewModel->phoneError() || !viewModel->challenge())
        co_return;
    const std::optional<QString> debugCode = viewModel->challenge()->debugCode;
    if (device)
        pending.device = co_await device->deviceInfo();
    if (!tab)
        co_return;
    goToOtpVerification(pending, debugCode, dialCode + u' ' + phone, tenantCode);
}

void SignUpTab::goToOtpVerification(const RegisterRequest& pending, const std::optional<QString>& debugCode,
                                    const QString& phoneDisplay, const QString& tenantCode)
{
    QList<std::pair<QString, QString>> query{{QStringLiteral("phone"), phoneDisplay}};
    if (!tenantCode.isEmpty())
        query.append({QStringLiteral("tenantCode"), tenantCode});
    const QVariant extra = QVariant::fromValue(OtpVerificationExtra{pending, debugCode});
    auto pushed = pushRoute(locationWithQuery(QStringLiteral("/otp-verification"), query), extra);
    (void)pushed;
}

}  // namespace quillo
