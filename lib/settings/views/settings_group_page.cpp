/*
 * Builds the shared frame of a settings group page and swaps its body as the view model's state
 * changes. The constructor makes the three bodies in one stack; start() then adds the app bar,
 * gets the view model, connects the listeners and begins the load. From there each change
 * notification runs onViewModelChanged(), which picks the body and has the subclass put its values
 * in the switches. A subclass must call start() itself, since it reaches the subclass's virtual
 * methods.
 */
#include "lib/settings/views/settings_group_page.h"

#include "lib/app/app_appearance.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("SettingsGroupPage");

}  // namespace

SettingsGroupPage::SettingsGroupPage(QWidget* parent) : QWidget(parent)
{
    stack_ = new QStackedWidget(this);

    progress_ = new QWidget(stack_);
    progress_->setObjectName(QStringLiteral("settingsProgress"));
    auto* progressLayout = new QVBoxLayout(progress_);
    spinner_ = new ActivitySpinner(28, 3, progress_);
    progressLayout->addStretch(1);
    progressLayout->addWidget(spinner_, 0, Qt::AlignHCenter);
    progressLayout->addStretch(1);
    // The first widget added becomes the stack's current one, so the spinner shows until a state
    // has been evaluated.
    stack_->addWidget(progress_);

    error_ = new QWidget(stack_);
    error_->setObjectName(QStringLiteral("settingsError"));
    auto* errorLayout = new QVBoxLayout(error_);
    errorLayout->setContentsMargins(32, 0, 32, 0);
    errorText_ = new QLabel(error_);
    errorText_->setObjectName(QStringLiteral("settingsErrorText"));
    // Plain text keeps any markup in an error message from being rendered.
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setFont(appFont(15));
    retry_ = new QPushButton(error_);
    retry_->setObjectName(QStringLiteral("settingsRetry"));
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setFont(appFont(15, QFont::DemiBold));
    retry_->setMinimumSize(120, 40);
    // The view model is read at click time, because it is still null here and is only set in
    // start().
    connect(retry_, &QPushButton::clicked, this,
            [this] { startDetached(viewModel_->loadSettings(), kTag, QStringLiteral("settings retry")); });
    errorLayout->addStretch(1);
    errorLayout->addWidget(errorText_);
    errorLayout->addSpacing(16);
    errorLayout->addWidget(retry_, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    stack_->addWidget(error_);

    sections_ = new QScrollArea(stack_);
    sections_->setObjectName(QStringLiteral("settingsSections"));
    sections_->setFrameShape(QFrame::NoFrame);
    sections_->setWidgetResizable(true);
    sections_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column_ = new QWidget(sections_);
    column_->setObjectName(QStringLiteral("settingsColumn"));
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(16, 12, 16, 24);
    columnLayout_->setSpacing(8);
    sections_->setWidget(column_);
    stack_->addWidget(sections_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// The subclass part is already destroyed here, so a notification would end in a call to its pure
// virtual showValues(). The view model is null if start() never ran.
SettingsGroupPage::~SettingsGroupPage()
{
    // Stop listening first: the dispose must not reach this half-gone page.
    QObject::disconnect(listening_);
    if (viewModel_)
        viewModel_->dispose();
}

// The order matters: the view model must be set before onViewModelChanged() dereferences it, and
// the listener is connected before the load so that no notification is missed.
void SettingsGroupPage::start()
{
    frame_ = new AppBackButton(titleText(appTextsOf(this)), stack_, QStringLiteral("/"));
    layout()->addWidget(frame_);
    viewModel_ = ServiceLocator::instance().get<ProfileViewModel>();
    listening_ = connect(viewModel_.get(), &ViewModelBase::changed, this, [this] { onViewModelChanged(); });
    new TextsWatcher(this, [this] {
        retranslateFrame();
        retranslate();
    });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, [this] { restyle(); });
    retranslateFrame();
    retranslate();
    restyle();
    startDetached(viewModel_->loadSettings(), kTag, QStringLiteral("settings load"));
    // Called once by hand, so the body matches the state even if the load has not notified yet.
    onViewModelChanged();
}

// Defined here because the header only forward-declares QScrollArea, and the conversion to
// QWidget* needs the full type.
QWidget* SettingsGroupPage::sectionsView() const
{
    return sections_;
}

QWidget* SettingsGroupPage::currentBody() const
{
    return stack_->currentWidget();
}

// Also false while the page or one of its ancestors is hidden. Needs start() to have run, as the
// view model is not checked for null.
bool SettingsGroupPage::isStillShown() const
{
    return isVisible() && !viewModel_->disposed();
}

QString SettingsGroupPage::fallbackErrorText(const AppLocalizations& texts)
{
    return texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
}

// Loaded settings win over everything else: once they are there, a later reload or error leaves
// the sections on screen. The local copy is adopted only once, so later notifications don't
// overwrite what the user has toggled, and it is adopted before showValues() so the switches read
// it.
void SettingsGroupPage::onViewModelChanged()
{
    const ProfileViewModel& model = *viewModel_;
    if (model.settings() && !hasLocalCopy())
        adoptLoadedSettings(*model.settings());
    if (!model.settings() && model.loading())
        stack_->setCurrentWidget(progress_);
    else if (!model.settings() && model.errorKey())
        stack_->setCurrentWidget(error_);
    else if (!model.settings())
        stack_->setCurrentWidget(progress_);  // the load starts right after the page is made
    else
        stack_->setCurrentWidget(sections_);
    retranslateFrame();
    showValues();
}

// An error that yields no message becomes an empty string, and then no toast is shown.
void SettingsGroupPage::showSaveError()
{
    const AppLocalizations texts = appTextsOf(this);
    const QString message = errorMessageOf(viewModel_->lastError(), fallbackErrorText(texts)).value_or(QString());
    if (!message.isEmpty())
        showToast(message);
}

// The label gets a text even when there is no error, so it is never blank when the error body
// comes up.
void SettingsGroupPage::retranslateFrame()
{
    const AppLocalizations texts = appTextsOf(this);
    std::optional<ApiError> error;
    if (viewModel_)
        error = viewModel_->lastError();
    errorText_->setText(errorMessageOf(error, fallbackErrorText(texts)).value_or(fallbackErrorText(texts)));
    retry_->setText(texts.pick("重试", "Retry"));
}

void SettingsGroupPage::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPalette palette = errorText_->palette();
    palette.setColor(QPalette::WindowText, colors.secondaryText);
    errorText_->setPalette(palette);
    // The 20px radius is half the button's minimum height of 40, which gives fully rounded ends.
    setThemedStyleSheet(retry_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 20px; "
                              "padding: 0 24px; }")
            .arg(themed.primary.name(), themed.onPrimary.name());
    });
    // The colour is captured as a string, so a new theme reaches these two sheets when restyle()
    // runs again.
    const QString background = colors.pageBackground.name();
    setThemedStyleSheet(sections_, [=, this](const AppThemeColors&) {
        return QStringLiteral("QScrollArea { background: %1; }").arg(background);
    });
    setThemedStyleSheet(column_, [=, this](const AppThemeColors&) {
        return QStringLiteral("#settingsColumn { background: %1; }").arg(background);
    });
    // The search goes through all descendants, so rows that a subclass puts in the column are
    // found without being registered.
    for (auto* row : findChildren<SettingsSwitchRow*>())
        row->restyle();
    update();
}

}  // namespace quillo
