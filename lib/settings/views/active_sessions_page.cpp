#include "lib/settings/views/active_sessions_page.h"

#include "lib/app/app_appearance.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/settings/devices_view_model.h"
#include "lib/settings/views/settings_components.h"
#include "lib/settings/views/signed_in_device_row.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("ActiveSessionsPage");

QIcon whiteSignOutIcon()
{
    QPixmap pixmap(QSize(40, 40));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawSecuritySymbol(painter, SecuritySymbol::SignOut, QRectF(4, 4, 32, 32), Qt::white);
    return QIcon(pixmap);
}

}  // namespace

ActiveSessionsPage::ActiveSessionsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("activeSessionsPage"));
    viewModel_ = ServiceLocator::instance().get<DevicesViewModel>();
    stack_ = new QStackedWidget(this);

    progress_ = new QWidget(stack_);
    progress_->setObjectName(QStringLiteral("sessionsProgress"));
    auto* progressLayout = new QVBoxLayout(progress_);
    spinner_ = new ActivitySpinner(28, 3, progress_);
    progressLayout->addStretch(1);
    progressLayout->addWidget(spinner_, 0, Qt::AlignHCenter);
    progressLayout->addStretch(1);
    stack_->addWidget(progress_);

    messageView_ = new QWidget(stack_);
    auto* messageLayout = new QVBoxLayout(messageView_);
    messageLayout->setContentsMargins(32, 0, 32, 0);
    message_ = new QLabel(messageView_);
    message_->setObjectName(QStringLiteral("sessionsMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setFont(appFont(15));
    messageLayout->addStretch(1);
    messageLayout->addWidget(message_);
    messageLayout->addStretch(1);
    stack_->addWidget(messageView_);

    auto* scroll = new QScrollArea(stack_);
    scroll->setObjectName(QStringLiteral("sessionsList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = scroll;
    column_ = new QWidget(scroll);
    column_->setObjectName(QStringLiteral("sessionsColumn"));
    auto* columnLayout = new QVBoxLayout(column_);
    columnLayout->setContentsMargins(16, 12, 16, 24);
    columnLayout->setSpacing(20);
    rowsLayout_ = new QVBoxLayout();
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    columnLayout->addLayout(rowsLayout_);
    signOutAll_ = new QPushButton(column_);
    signOutAll_->setObjectName(QStringLiteral("signOutAllOthersButton"));
    signOutAll_->setCursor(Qt::PointingHandCursor);
    signOutAll_->setFont(appFont(16, QFont::DemiBold));
    signOutAll_->setMinimumHeight(52);
    signOutAll_->setIcon(whiteSignOutIcon());
    signOutAll_->setIconSize(QSize(20, 20));
    connect(signOutAll_, &QPushButton::clicked, this, &ActiveSessionsPage::signOutAllOthers);
    columnLayout->addWidget(signOutAll_);
    columnLayout->addStretch(1);
    scroll->setWidget(column_);
    stack_->addWidget(scroll);

    frame_ = new AppBackButton(appTextsOf(this).pick("活跃会话", "Active sessions"), stack_, QStringLiteral("/"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    connect(viewModel_.get(), &ViewModelBase::changed, this, &ActiveSessionsPage::rebuild);
    new TextsWatcher(this, [this] { retranslate(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &ActiveSessionsPage::restyle);
    restyle();
    rebuild();
    startDetached(viewModel_->load(), kTag, QStringLiteral("devices load"));
}

ActiveSessionsPage::~ActiveSessionsPage()
{
    disconnect(viewModel_.get(), nullptr, this, nullptr);
    viewModel_->dispose();
}

QWidget* ActiveSessionsPage::currentBody() const
{
    return stack_->currentWidget();
}

QString ActiveSessionsPage::fallbackErrorText(const AppLocalizations& texts)
{
    return texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
}

bool ActiveSessionsPage::stillShown() const
{
    return isVisible();
}

void ActiveSessionsPage::rebuild()
{
    const DevicesViewModel& model = *viewModel_;
    const QList<SignedInDevice> devices = model.devices();
    if (devices.isEmpty() && model.isLoading()) {
        stack_->setCurrentWidget(progress_);
    } else if (devices.isEmpty()) {
        stack_->setCurrentWidget(messageView_);
    } else {
        stack_->setCurrentWidget(list_);
    }
    rebuildRows();
    bool anyOther = false;
    for (const SignedInDevice& device : devices)
        anyOther = anyOther || !device.current;
    signOutAll_->setVisible(anyOther);
    signOutAll_->setEnabled(!model.isSigningOut());
    retranslate();
}

void ActiveSessionsPage::rebuildRows()
{
    const QList<SignedInDevice> devices = viewModel_->devices();
    QStringList ids;
    for (const SignedInDevice& device : devices)
        ids << device.id + (device.current ? QStringLiteral("\n1") : QStringLiteral("\n0"));
    if (ids == shownIds_ && (card_ != nullptr) == !devices.isEmpty())
        return;
    shownIds_ = ids;
    // A row may be the sender of the click that led here: let it finish.
    if (card_) {
        rowsLayout_->removeWidget(card_);
        card_->hide();
        card_->deleteLater();
        card_ = nullptr;
    }
    rows_.clear();
    if (devices.isEmpty())
        return;
    QList<QWidget*> cardRows;
    for (const SignedInDevice& device : devices) {
        std::function<void()> action;
        if (!device.current)
            action = [this, device] { signOutDevice(device); };
        auto* row = new SignedInDeviceRow(device, std::move(action));
        rows_ << row;
        cardRows << row;
    }
    card_ = new SettingsSectionCard(cardRows, SettingsSectionCard::kDefaultDividerInset,
                                    SettingsSectionCard::kDefaultCornerRadius, column_);
    card_->setObjectName(QStringLiteral("sessionsCard"));
    rowsLayout_->addWidget(card_);
}

void ActiveSessionsPage::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    const std::optional<ApiError>& error = viewModel_->loadError();
    if (error) {
        const QString fallback = fallbackErrorText(texts);
        message_->setText(errorMessageOf(error, fallback).value_or(fallback));
    } else {
        message_->setText(texts.pick("没有其他活跃会话", "No other active sessions"));
    }
    signOutAll_->setText(texts.pick("退出其他所有设备", "Sign out all other devices"));
}

void ActiveSessionsPage::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setThemedStyleSheet(message_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    QColor faded = colors.error;
    faded.setAlphaF(0.4);
    setThemedStyleSheet(signOutAll_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 14px; "
                              "padding: 0 16px; min-height: 52px; max-height: 52px; } "
                              "QPushButton:disabled { background: %2; }")
            .arg(themed.error.name(), faded.name(QColor::HexArgb));
    });
    const QString background = colors.pageBackground.name();
    setThemedStyleSheet(list_, [=, this](const AppThemeColors&) {
        return QStringLiteral("QScrollArea { background: %1; }").arg(background);
    });
    setThemedStyleSheet(column_, [=, this](const AppThemeColors&) {
        return QStringLiteral("#sessionsColumn { background: %1; }").arg(background);
    });
    update();
}

void ActiveSessionsPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), themeColorsOf(this).pageBackground);
}

void ActiveSessionsPage::signOutDevice(const SignedInDevice& device)
{
    startDetached(runSignOutDevice(QPointer<ActiveSessionsPage>(this), viewModel_, device), kTag,
                  QStringLiteral("device sign-out"));
}

void ActiveSessionsPage::signOutAllOthers()
{
    if (viewModel_->isSigningOut())
        return;
    startDetached(runSignOutAll(QPointer<ActiveSessionsPage>(this), viewModel_), kTag,
                  QStringLiteral("sign-out of all others"));
}

QCoro::Task<void> ActiveSessionsPage::runSignOutDevice(QPointer<ActiveSessionsPage> page,
                                                       std::shared_ptr<DevicesViewModel> viewModel,
                                                       SignedInDevice device)
{
    const AppLocalizations texts = appTextsOf(page);
    ConfirmDialogRequest request(texts.pick("退出登录", "Sign out"),
                                 texts.pick("该设备将立即退出登录。", "This device will be signed out immediately."),
                                 texts.pick("退出登录", "Sign out"));
    request.destructive = true;
    const bool confirmed = co_await showConfirmDialog(std::move(request));
    if (!confirmed)
        co_return;
    const bool ok = co_await viewModel->signOutDevice(std::move(device));
    if (ok || !page || !page->stillShown())
        co_return;
    const std::optional<QString> text = errorMessageOf(viewModel->actionError(), fallbackErrorText(texts));
    if (text)
        showToast(*text);
}

QCoro::Task<void> ActiveSessionsPage::runSignOutAll(QPointer<ActiveSessionsPage> page,
                                                    std::shared_ptr<DevicesViewModel> viewModel)
{
    const AppLocalizations texts = appTextsOf(page);
    const QString label = texts.pick("退出其他所有设备", "Sign out all other devices");
    ConfirmDialogRequest request(
        label, texts.pick("其他所有设备将立即退出登录。", "All other devices will be signed out immediately."), label);
    request.destructive = true;
    const bool confirmed = co_await showConfirmDialog(std::move(request));
    if (!confirmed)
        co_return;
    const std::optional<qint64> count = co_await viewModel->signOutOtherDevices();
    if (!page || !page->stillShown())
        co_return;
    if (count) {
        const QString number = QString::number(*count);
        showToast(texts.isChinese() ? QStringLiteral("已退出 ") + number + QStringLiteral(" 台设备")
                                    : number + QStringLiteral(" device(s) signed out"));
        co_return;
    }
    const QString fallback = fallbackErrorText(texts);
    showToast(errorMessageOf(viewModel->actionError(), fallback).value_or(fallback));
}

}  // namespace quillo
