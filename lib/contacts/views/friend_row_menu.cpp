#include "lib/contacts/views/friend_row_menu.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/completer.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace quillo {
namespace {

FriendRowMenu*& currentMenu()
{
    static FriendRowMenu* menu = nullptr;
    return menu;
}

QString pickOf(bool chinese, const char* zh, const char* en)
{
    return chinese ? QString::fromUtf8(zh) : QString::fromUtf8(en);
}

// One line of the menu: the symbol and the label, red when destructive.
class FriendRowMenuButton : public QAbstractButton {
public:
    FriendRowMenuButton(FriendRowMenuEntry entry, QWidget* parent) : QAbstractButton(parent), entry_(std::move(entry))
    {
        setText(entry_.label);
        setFixedHeight(FriendRowMenu::kEntryHeight);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
    const FriendRowMenuEntry& entry() const { return entry_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        if (underMouse() || isDown())
            painter.fillRect(rect(), colors.searchFill);
        const QColor color = entry_.destructive ? kProfileDangerRed : colors.appBarText;
        drawProfileSymbol(painter, entry_.symbol, QRectF(16, (height() - 18) / 2.0, 18, 18), color);
        painter.setPen(color);
        painter.setFont(appFont(15));
        painter.drawText(rect().adjusted(46, 0, -16, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    FriendRowMenuEntry entry_;
};

}  // namespace

QList<FriendRowMenuEntry> friendRowMenuEntries(const UserSummary& user, bool chinese)
{
    QList<FriendRowMenuEntry> entries{
        {QStringLiteral("view"), pickOf(chinese, "查看资料", "View profile"), ProfileSymbol::Eye},
        {QStringLiteral("block"), pickOf(chinese, "屏蔽", "Block"), ProfileSymbol::Block},
        {QStringLiteral("report"), pickOf(chinese, "举报", "Report"), ProfileSymbol::Flag},
    };
    if (!user->isCustomerService)
        entries.append(
            {QStringLiteral("delete"), pickOf(chinese, "删除好友", "Delete friend"), ProfileSymbol::Bin, true});
    return entries;
}

FriendRowMenu::FriendRowMenu(QList<FriendRowMenuEntry> entries, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), entries_(std::move(entries))
{
    setObjectName(QStringLiteral("friendRowMenu"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(0);
    for (const FriendRowMenuEntry& entry : entries_) {
        auto* button = new FriendRowMenuButton(entry, this);
        button->setObjectName(QStringLiteral("friendRowMenu_") + entry.key);
        const QString key = entry.key;
        connect(button, &QAbstractButton::clicked, this, [this, key] { choose(key); });
        layout->addWidget(button);
    }
    setMinimumWidth(kMinWidth);
    resize(kMinWidth, layout->sizeHint().height());
    currentMenu() = this;
}

FriendRowMenu::~FriendRowMenu()
{
    if (currentMenu() == this)
        currentMenu() = nullptr;
    if (!closed_) {
        closed_ = true;
        emit closedWith(std::nullopt);
    }
}

FriendRowMenu* FriendRowMenu::current()
{
    return currentMenu();
}

QAbstractButton* FriendRowMenu::entryButton(const QString& key) const
{
    return findChild<QAbstractButton*>(QStringLiteral("friendRowMenu_") + key);
}

void FriendRowMenu::choose(std::optional<QString> key)
{
    if (closed_)
        return;
    closed_ = true;
    emit closedWith(std::move(key));
    close();
}

void FriendRowMenu::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!closed_) {
        closed_ = true;
        emit closedWith(std::nullopt);
    }
    close();
}

void FriendRowMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(shape, colors.surface);
    painter.setPen(QPen(colors.line, 1));
    painter.drawPath(shape);
}

QCoro::Task<void> showFriendRowMenu(QWidget* context, UserSummary user, QPoint globalPosition,
                                    FriendRowMenuActions actions)
{
    const QPointer<QWidget> guard(context);
    const AppLocalizations texts = appTextsOf(context);
    auto* menu = new FriendRowMenu(friendRowMenuEntries(user, texts.isChinese()), context);
    // Kept on the screen the pointer is on.
    QPoint position = globalPosition;
    if (const QScreen* screen = QGuiApplication::screenAt(globalPosition)) {
        const QRect area = screen->availableGeometry();
        position.setX(std::min(position.x(), area.right() - menu->width()));
        position.setY(std::min(position.y(), area.bottom() - menu->height()));
    }
    Completer<std::optional<QString>> closed;
    QObject::connect(menu, &FriendRowMenu::closedWith, [closed](std::optional<QString> key) mutable {
        if (!closed.isCompleted())
            closed.complete(std::move(key));
    });
    menu->move(position);
    menu->show();
    const std::optional<QString> key = co_await closed.future();
    if (!key || !guard)
        co_return;
    std::function<void(const UserSummary&)> action;
    if (*key == QLatin1String("view"))
        action = actions.onView;
    else if (*key == QLatin1String("block"))
        action = actions.onBlock;
    else if (*key == QLatin1String("report"))
        action = actions.onReport;
    else if (*key == QLatin1String("delete") && !user->isCustomerService)
        action = actions.onDelete;
    if (action)
        action(user);
}

}  // namespace quillo
