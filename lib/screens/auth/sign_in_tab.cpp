#include "lib/screens/auth/sign_in_tab.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/session_flags.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/screens/auth/auth_page_scaffold.h"
#include "lib/screens/auth/auth_primary_button.h"
#include "lib/screens/auth/auth_symbols.h"
#include "lib/screens/auth/auth_tabs_screen.h"
#include "lib/screens/auth/auth_text_field.h"
#include "lib/screens/auth/country_picker_sheet.h"
#include "lib/session/login_view_model.h"
#include "lib/settings/system_permissions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrlQuery>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("SignInTab");

class GlobeButton : public QAbstractButton {
public:
    explicit GlobeButton(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("countryGlobeButton"));
        setFixedSize(32, 32);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawGlobeSymbol(painter, QRectF(6, 6, 20, 20), themeColorsOf(this).secondaryText);
    }
};

class PhoneSymbol : public QWidget {
public:
    explicit PhoneSymbol(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("countryPhoneSymbol"));
        setFixedSize(22, 32);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawSmartphoneSymbol(painter, QRectF(0, 6, 20, 20), themeColorsOf(this).secondaryText);
    }
};

bool isTenantCodeGiven(const QString& code)
{
    return !code.isEmpty();
}

// The system permission prompt of calls: the dialog, and the request when confirmed.
QCoro::Task<void> askForSystemPermission(std::shared_ptr<SystemPermissions> permissions, QString title, QString message,
                                         QString permission)
{
    const AppLocalizations texts = appTextsOf();
    ConfirmDialogRequest request(title, message, texts.pick("打开设置", "Open settings"));
    request.cancelLabel = texts.pick("稍后", "Later");
    const bool confirmed = co_await showConfirmDialog(request);
    if (confirmed)
        co_await permissions->requestSystemPermission(permission);
}

}  // namespace

SignInCountryPrefix::SignInCountryPrefix(std::function<void()> openPicker, QWidget* parent)
    : QStackedWidget(parent), spinner_(new ActivitySpinner(18, 2, nullptr)), globe_(new GlobeButton(nullptr)),
      code_(nullptr)
{
    setObjectName(QStringLiteral("signInCountryPrefix"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    spinner_->setObjectName(QStringLiteral("countryLoadingRing"));
    auto* loading = new QWidget();
    auto* loadingRow = new QHBoxLayout(loading);
    loadingRow->setContentsMargins(4, 0, 4, 0);
    loadingRow->addWidget(spinner_, 0, Qt::AlignVCenter);
    auto* globeHolder = new QWidget();
    auto* globeRow = new QHBoxLayout(globeHolder);
    globeRow->setContentsMargins(0, 0, 0, 0);
    globeRow->addWidget(globe_, 0, Qt::AlignVCenter);
    auto* dial = new QWidget();
    auto* dialRow = new QHBoxLayout(dial);
    dialRow->setContentsMargins(0, 0, 0, 0);
    dialRow->setSpacing(4);
    dialRow->addWidget(new PhoneSymbol(dial), 0, Qt::AlignVCenter);
    code_ = new CountryCodeButton(CountryOption{}, openPicker, dial);
    code_->setFixedHeight(36);
    dialRow->addWidget(code_, 0, Qt::AlignVCenter);
    addWidget(loading);
    addWidget(globeHolder);
    addWidget(dial);
    QObject::connect(globe_, &QAbstractButton::clicked, this, [openPicker] {
        if (openPicker)
            openPicker();
    });
    present(false, std::nullopt);
}

void SignInCountryPrefix::present(bool loading, const std::optional<CountryOption>& selected)
{
    if (loading) {
        shows_ = Shows::Loading;
        setCurrentIndex(0);
    } else if (!selected) {
        shows_ = Shows::Globe;
        setCurrentIndex(1);
    } else {
        shows_ = Shows::DialCode;
        code_->setCountry(*selected);
        code_->setFixedWidth(code_->sizeHint().width());
        setCurrentIndex(2);
    }
    // Only the shown part takes room.
    QWidget* shown = currentWidget();
    setFixedWidth(shown == widget(2) ? code_->width() + 26 : (shown == widget(0) ? 26 : 32));
    setFixedHeight(36);
}

SignInTab::SignInTab(QString tenantCode, QWidget* parent)
    : QWidget(parent), tenantCode_(std::move(tenantCode)), intro_(new QLabel())
{
    setObjectName(QStringLiteral("signInTab"));
    auto& locator = ServiceLocator::instance();
    if (locator.isRegistered<LoginViewModel>())
        viewModel_ = locator.get<LoginViewModel>();

    intro_->setObjectName(QStringLiteral("signInIntro"));
    intro_->setTextFormat(Qt::PlainText);
    intro_->setAlignment(Qt::AlignCenter);
    intro_->setWordWrap(true);
    intro_->setFont(appFont(14));
    prefix_ = new SignInCountryPrefix([this] { openCountryPicker(); });
    phone_ = new PhoneNumberField(prefix_);
    password_ = new PasswordField(QString(), true, [this] {
        if (viewModel_)
            viewModel_->togglePasswordVisibility();
    });
    login_ = new AuthPrimaryButton(QString(), {});
    login_->setObjectName(QStringLiteral("loginButton"));
    forgot_ = new QPushButton();
    forgot_->setObjectName(QStringLiteral("forgotPasswordButton"));
    forgot_->setFlat(true);
    forgot_->setCursor(Qt::PointingHandCursor);
    connect(forgot_, &QPushButton::clicked, this, [this] {
        QString location = QStringLiteral("/forgot-password");
        if (isTenantCodeGiven(tenantCode_)) {
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("tenantCode"), tenantCode_);
            location += QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
        }
        auto pushed = pushRoute(location);
        (void)pushed;
    });
    auto* forgotRow = new QWidget();
    auto* forgotLayout = new QHBoxLayout(forgotRow);
    forgotLayout->setContentsMargins(0, 0, 0, 0);
    forgotLayout->addStretch(1);
    forgotLayout->addWidget(forgot_);
    footer_ = new AuthFooterPrompt(QString(), QString(), [this] { switchAuthTab(this, 1); });

    auto* body = new AuthScrollBody({intro_, phone_, password_, login_, forgotRow}, footer_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body);

    const auto inputsChanged = [this] {
        if (viewModel_)
            viewModel_->updateInputs(phone_->text(), password_->text());
    };
    connect(phone_->lineEdit(), &QLineEdit::textChanged, this, inputsChanged);
    connect(password_->lineEdit(), &QLineEdit::textChanged, this, inputsChanged);
    connect(phone_->lineEdit(), &QLineEdit::returnPressed, this, &SignInTab::submitLogin);
    connect(password_->lineEdit(), &QLineEdit::returnPressed, this, &SignInTab::submitLogin);
    if (viewModel_)
        connect(viewModel_.get(), &ViewModelBase::changed, this, &SignInTab::refresh);
    new TextsWatcher(this, [this] {
        retranslate();
        loadCountriesIfLanguageChanged();
    });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &SignInTab::applyColors);
    retranslate();
    applyColors();
    refresh();
    loadCountriesIfLanguageChanged();
}

SignInTab::~SignInTab()
{
    // A sign-in still running finishes without reaching this tab.
    if (viewModel_)
        viewModel_->dispose();
}

void SignInTab::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    intro_->setText(
        texts.pick("登录以继续与好友和团队聊天。", "Sign in to keep chatting with your friends and teams."));
    phone_->setHint(texts.pick("请输入手机号", "Enter phone number"));
    password_->setHint(texts.pick("输入密码", "Enter your password"));
    login_->setLabel(texts.pick("登录", "Log in"));
    forgot_->setText(texts.pick("忘记密码？", "Forgot password?"));
    footer_->setTexts(texts.pick("还没有账号？", "Don't have an account?"), texts.pick("注册", "Sign up"));
}

void SignInTab::applyColors()
{
    setThemedStyleSheet(intro_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    setThemedStyleSheet(forgot_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                              " font-size: 14px; font-weight: 600; min-height: 32px; padding: 0 4px; }")
            .arg(themed.primary.name());
    });
}

void SignInTab::refresh()
{
    const bool loading = viewModel_ && viewModel_->countriesLoading();
    const std::optional<CountryOption> selected = viewModel_ ? viewModel_->selectedCountry() : std::nullopt;
    prefix_->present(loading, selected);
    password_->setObscured(!viewModel_ || viewModel_->obscurePassword());
    const bool busy = viewModel_ && viewModel_->busy();
    const bool enabled = viewModel_ && viewModel_->canSubmit() && !busy;
    login_->setAction(enabled ? std::function<void()>([this] { submitLogin(); }) : std::function<void()>());
    login_->setBusy(busy);
}

void SignInTab::loadCountriesIfLanguageChanged()
{
    if (!viewModel_)
        return;
    const QString language = appTextsOf(this).localeName();
    if (lastLanguage_ == language)
        return;
    lastLanguage_ = language;
    pendingLoad_ = startCountryLoad(language);
}

CountryLoad SignInTab::startCountryLoad(const QString& languageCode)
{
    CountryLoad load;
    startDetached(runCountryLoad(viewModel_, languageCode, load), kTag, QStringLiteral("country list"));
    return load;
}

QCoro::Task<void> SignInTab::runCountryLoad(std::shared_ptr<LoginViewModel> viewModel, QString languageCode,
                                            CountryLoad load)
{
    co_await viewModel->loadCountries(languageCode);
    load.finish(viewModel->countries());
}

void SignInTab::openCountryPicker()
{
    const QList<CountryOption> countries = viewModel_ ? viewModel_->countries() : QList<CountryOption>();
    startDetached(runPicker(QPointer<SignInTab>(this), countries, pendingLoad_), kTag,
                  QStringLiteral("country picker"));
}

QCoro::Task<void> SignInTab::runPicker(QPointer<SignInTab> tab, QList<CountryOption> countries,
                                       std::optional<CountryLoad> load)
{
    // The retry starts the list again with the last language seen and keeps the new load.
    CountryRetry retry = [tab]() -> CountryLoad {
        if (!tab || !tab->viewModel_)
            return CountryLoad();
        const CountryLoad again = tab->startCountryLoad(tab->lastLanguage_.value_or(QStringLiteral("en")));
        tab->pendingLoad_ = again;
        return again;
    };
    QWidget* context = tab.data();
    const std::optional<CountryOption> chosen = co_await showCountryPicker(context, countries, load, retry);
    if (chosen && tab && tab->viewModel_)
        tab->viewModel_->selectCountry(*chosen);
}

void SignInTab::submitLogin()
{
    if (!viewModel_)
        return;
    const LoginViewModel& model = *viewModel_;
    if (!model.inputsFilled() || !model.selectedCountry() || model.countriesLoading() || model.busy())
        return;
    startDetached(runSubmit(QPointer<SignInTab>(this), viewModel_, model.selectedCountry()->code,
                            phone_->text().trimmed(), password_->text(), tenantCode_),
                  kTag, QStringLiteral("sign-in"));
}

QCoro::Task<void> SignInTab::runSubmit(QPointer<SignInTab> tab, std::shared_ptr<LoginViewModel> viewModel,
                                       QString countryCode, QString phone, QString password, QString tenantCode)
{
    const bool signedIn = co_await viewModel->login(countryCode, phone, password, tenantCode);
    // Left meanwhile: the sign-in ran to its end, and nothing more happens here.
    if (!tab)
        co_return;
    if (signedIn) {
        setSignedIn(true);
        goToChats();
        co_await promptCallPermissions();
        co_return;
    }
    const std::optional<QString> error = viewModel->errorText();
    if (!error)
        co_return;
    const AppLocalizations texts = appTextsOf(tab);
    const InfoDialogRequest request(texts.pick("登录失败", "Sign in failed"), loginErrorText(*error, texts));
    co_await showInfoDialog(request);
}

QCoro::Task<void> promptCallPermissions()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<SystemPermissions>() || !routerHooks())
        co_return;
    const auto permissions = locator.get<SystemPermissions>();
    const AppLocalizations texts = appTextsOf();
    const bool overlayDue = co_await permissions->isOverlayPromptDue();
    if (overlayDue) {
        const QString title = texts.pick("在屏幕上显示来电", "Show incoming calls on screen");
        const QString message = texts.pick("为了在应用关闭时全屏显示来电，请允许此应用“显示在其他应用的上层”。",
                                           "To show incoming calls full screen when the app is closed, allow "
                                           "\"Display over other apps\" for this app.");
        const QString permission = QStringLiteral("overlay");
        co_await askForSystemPermission(permissions, title, message, permission);
        co_return;
    }
    const bool backgroundDue = co_await permissions->isBackgroundExecutionPromptDue();
    if (backgroundDue) {
        const QString title = texts.pick("保持通话和消息畅通", "Keep calls and messages coming");
        const QString message = texts.pick(
            "为了在后台持续接收通话和消息，请允许应用持续后台运行（不同品牌可能显示为“无限制”“允许后台活动”或“允许后台"
            "高耗电”）。",
            "To keep receiving calls and messages in the background, allow continuous background activity (the label "
            "may be \"Unrestricted\", \"Allow background activity\", or \"High background power consumption\").");
        const QString permission = QStringLiteral("backgroundExecution");
        co_await askForSystemPermission(permissions, title, message, permission);
    }
}

}  // namespace quillo
