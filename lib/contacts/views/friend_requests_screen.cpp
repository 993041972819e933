#include "lib/contacts/views/friend_requests_screen.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/friend_requests_view_model.h"
#include "lib/contacts/views/friend_request_item.h"
#include "lib/contacts/views/pull_to_refresh_area.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quillo {

const QString kScreenTag = QStringLiteral("[FriendRequestsScreen]");

// One of the two tabs: its label and, beside it, the count of its list in a
// pill (also 0). The selected tab is filled in the accent colour.
class FriendRequestsTabButton : public QAbstractButton {
public:
    explicit FriendRequestsTabButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(40);
    }
    void setCount(qsizetype count)
    {
        count_ = count;
        setProperty("count", QVariant::fromValue(static_cast<int>(count)));
        update();
    }
    void setSelected(bool selected)
    {
        selected_ = selected;
        update();
    }
    qsizetype count() const { return count_; }
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        if (selected_)
            painter.fillPath(shape, colors.primary);
        const QFont labelFont = appFont(15, selected_ ? QFont::Bold : QFont::Normal);
        const QFont pillFont = appFont(12, QFont::DemiBold);
        const QString number = QString::number(count_);
        const int labelWidth = QFontMetrics(labelFont).horizontalAdvance(text());
        const int pillWidth = std::max(22, QFontMetrics(pillFont).horizontalAdvance(number) + 12);
        const int total = labelWidth + 8 + pillWidth;
        const int left = (width() - total) / 2;
        const QColor textColor = selected_ ? QColor(Qt::white) : colors.secondaryText;
        painter.setFont(labelFont);
        painter.setPen(textColor);
        painter.drawText(QRect(left, 0, labelWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        const QRectF pill(left + labelWidth + 8, (height() - 20) / 2.0, pillWidth, 20);
        QPainterPath pillShape;
        pillShape.addRoundedRect(pill, 10, 10);
        QColor pillFill = selected_ ? QColor(255, 255, 255, 60) : colors.searchFill;
        painter.fillPath(pillShape, pillFill);
        painter.setFont(pillFont);
        painter.setPen(textColor);
        painter.drawText(pill, Qt::AlignCenter, number);
    }

private:
    qsizetype count_ = 0;
    bool selected_ = false;
};

namespace {

constexpr int kItemSpacing = 12;
constexpr int kEmptyTop = 120;

}  // namespace

FriendRequestsScreen::FriendRequestsScreen(std::shared_ptr<FriendRequestsViewModel> viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)), back_(new QPushButton(this)), title_(new QLabel(this)),
      receivedTab_(new FriendRequestsTabButton(this)), sentTab_(new FriendRequestsTabButton(this)),
      body_(new QStackedWidget(this)), spinnerPage_(new QWidget(body_)), listArea_(new PullToRefreshArea(body_)),
      retryPage_(new QWidget(body_)), retry_(new QPushButton(retryPage_))
{
    if (!viewModel_)
        viewModel_ = ServiceLocator::instance().get<FriendRequestsViewModel>();
    setObjectName(QStringLiteral("friendRequestsScreen"));
    back_->setObjectName(QStringLiteral("friendRequestsBack"));
    back_->setText(QStringLiteral("‹"));
    back_->setFlat(true);
    back_->setFixedSize(44, 44);
    back_->setFont(appFont(28));
    back_->setCursor(Qt::PointingHandCursor);
    connect(back_, &QPushButton::clicked, this, [] { routerPopIfPossible(); });
    title_->setObjectName(QStringLiteral("friendRequestsTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(appFont(17, QFont::Bold));
    receivedTab_->setObjectName(QStringLiteral("friendRequestsReceivedTab"));
    sentTab_->setObjectName(QStringLiteral("friendRequestsSentTab"));
    connect(receivedTab_, &QAbstractButton::clicked, this,
            [this] { viewModel_->selectTab(FriendRequestsTab::Received); });
    connect(sentTab_, &QAbstractButton::clicked, this, [this] { viewModel_->selectTab(FriendRequestsTab::Sent); });

    auto* spinner = new ActivitySpinner(32, 3, spinnerPage_);
    spinner->setObjectName(QStringLiteral("friendRequestsSpinner"));
    auto* spinnerLayout = new QVBoxLayout(spinnerPage_);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    listArea_->setObjectName(QStringLiteral("friendRequestsList"));
    connect(listArea_, &PullToRefreshArea::refreshRequested, this,
            [this] { startDetached(viewModel_->load(), kScreenTag, QStringLiteral("Refresh")); });
    retry_->setObjectName(QStringLiteral("friendRequestsRetry"));
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setFixedHeight(40);
    retry_->setMinimumWidth(120);
    retry_->setFont(appFont(15, QFont::DemiBold));
    connect(retry_, &QPushButton::clicked, this,
            [this] { startDetached(viewModel_->load(), kScreenTag, QStringLiteral("Retry")); });
    auto* retryLayout = new QVBoxLayout(retryPage_);
    retryLayout->addWidget(retry_, 0, Qt::AlignCenter);
    body_->addWidget(spinnerPage_);
    body_->addWidget(listArea_);
    body_->addWidget(retryPage_);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(4, 6, 16, 6);
    bar->addWidget(back_);
    bar->addWidget(title_, 1);
    auto* tabs = new QHBoxLayout();
    tabs->setContentsMargins(16, 4, 16, 8);
    tabs->setSpacing(8);
    tabs->addWidget(receivedTab_, 1);
    tabs->addWidget(sentTab_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addLayout(tabs);
    layout->addWidget(body_, 1);

    new TextsWatcher(this, [this] {
        retranslate();
        rebuildList();
    });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &FriendRequestsScreen::restyle);
    connect(viewModel_.get(), &ViewModelBase::changed, this, &FriendRequestsScreen::rebuild);
    retranslate();
    restyle();
    rebuild();
    startDetached(viewModel_->load(), kScreenTag, QStringLiteral("Load"));
}

FriendRequestsScreen::~FriendRequestsScreen()
{
    *alive_ = false;
    viewModel_->dispose();
}

void FriendRequestsScreen::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    back_->setAccessibleName(texts.pick("返回", "Back"));
    title_->setText(texts.pick("好友请求", "Friend requests"));
    receivedTab_->setText(texts.pick("收到的请求", "Received"));
    sentTab_->setText(texts.pick("已发送", "Sent"));
    retry_->setText(texts.pick("重试", "Retry"));
}

void FriendRequestsScreen::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, colors.appBarText);
    palette.setColor(QPalette::ButtonText, colors.appBarText);
    title_->setPalette(palette);
    back_->setPalette(palette);
    setThemedStyleSheet(retry_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                              " border-radius: 20px; padding: 0 24px; }")
            .arg(themed.primary.name(), themed.onPrimary.name());
    });
    setThemedStyleSheet(listArea_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
            .arg(themed.pageBackground.name());
    });
    if (auto* empty = listArea_->findChild<QLabel*>(QStringLiteral("friendRequestsEmpty"))) {
        QPalette emptyPalette = empty->palette();
        emptyPalette.setColor(QPalette::WindowText, colors.secondaryText);
        empty->setPalette(emptyPalette);
    }
    update();
}

void FriendRequestsScreen::rebuild()
{
    const FriendRequestsViewModel& vm = *viewModel_;
    const bool received = vm.tab() == FriendRequestsTab::Received;
    receivedTab_->setSelected(received);
    sentTab_->setSelected(!received);
    receivedTab_->setCount(vm.incoming().size());
    sentTab_->setCount(vm.outgoing().size());
    const auto& list = received ? vm.incoming() : vm.outgoing();
    if (vm.loading() && vm.incoming().isEmpty() && vm.outgoing().isEmpty())
        body_->setCurrentWidget(spinnerPage_);
    else if (!vm.errorKey() || !list.isEmpty())
        body_->setCurrentWidget(listArea_);
    else
        body_->setCurrentWidget(retryPage_);
    rebuildList();
    noteErrorKey();
}

void FriendRequestsScreen::rebuildList()
{
    const FriendRequestsViewModel& vm = *viewModel_;
    const bool received = vm.tab() == FriendRequestsTab::Received;
    const QList<FriendRequestEntry> list = received ? vm.incoming() : vm.outgoing();
    const int scrolled = listArea_->verticalScrollBar() ? listArea_->verticalScrollBar()->value() : 0;
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("friendRequestsContent"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 4, 16, 16);
    layout->setSpacing(kItemSpacing);
    const AppLocalizations texts = appTextsOf(this);
    if (list.isEmpty()) {
        auto* empty = new QLabel(content);
        empty->setObjectName(QStringLiteral("friendRequestsEmpty"));
        empty->setTextFormat(Qt::PlainText);
        empty->setAlignment(Qt::AlignCenter);
        empty->setFont(appFont(15));
        empty->setText(received ? texts.pick("暂无好友请求", "No friend requests")
                                : texts.pick("暂无已发送的请求", "No sent requests"));
        QPalette palette = empty->palette();
        palette.setColor(QPalette::WindowText, themeColorsOf(this).secondaryText);
        empty->setPalette(palette);
        layout->addSpacing(kEmptyTop);
        layout->addWidget(empty);
        // Still taller than the view, so that it can be pulled.
        content->setMinimumHeight(listArea_->viewport()->height() + 1);
    } else {
        const std::weak_ptr<FriendRequestsViewModel> weak = viewModel_;
        for (const FriendRequestEntry& entry : list) {
            FriendRequestItem::Actions actions;
            const auto run = [weak](QCoro::Task<void> (FriendRequestsViewModel::*action)(FriendRequestEntry),
                                    const FriendRequestEntry& target, const QString& what) {
                return [weak, action, target, what] {
                    if (const auto vm = weak.lock())
                        startDetached(((*vm).*action)(target), kScreenTag, what);
                };
            };
            actions.accept = run(&FriendRequestsViewModel::accept, entry, QStringLiteral("Accept"));
            actions.decline = run(&FriendRequestsViewModel::decline, entry, QStringLiteral("Decline"));
            actions.recall = run(&FriendRequestsViewModel::recall, entry, QStringLiteral("Recall"));
            layout->addWidget(new FriendRequestItem(entry, received, std::move(actions), content));
        }
    }
    layout->addStretch(1);
    listArea_->setWidget(content);
    listArea_->verticalScrollBar()->setValue(scrolled);
}

void FriendRequestsScreen::noteErrorKey()
{
    const std::optional<QString> key = viewModel_->errorKey();
    const bool becameActionError =
        key == QString::fromLatin1(FriendRequestsViewModel::kActionError) && key != seenErrorKey_;
    seenErrorKey_ = key;
    if (!becameActionError)
        return;
    // After the frame, and only while the screen is shown and the key is unchanged.
    const std::shared_ptr<bool> alive = alive_;
    QTimer::singleShot(0, this, [this, alive, key] {
        if (!*alive || !isVisible() || viewModel_->errorKey() != key)
            return;
        const AppLocalizations texts = appTextsOf(this);
        const QString fallback =
            texts.pick("处理好友请求失败，请重试。", "Could not update friend request. Please try again.");
        const std::optional<QString> message = errorMessageOf(viewModel_->apiError(), fallback);
        ToastOptions options;
        options.context = this;
        showToast(message.value_or(fallback), options);
    });
}

void FriendRequestsScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restyled on the next turn: a theme change reaches this widget while the
    // application is still polishing every widget.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, &FriendRequestsScreen::restyle, Qt::QueuedConnection);
}

void FriendRequestsScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), themeColorsOf(this).pageBackground);
}

}  // namespace quillo
