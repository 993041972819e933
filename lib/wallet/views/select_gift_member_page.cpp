/*
 * Shows the members of one group as tappable rows and opens the gift amount page for the one
 * tapped. The page makes its own view model from the group it is given; search text and load
 * requests go into it, and its changed signal runs rebuild(), which lays the list out again.
 * GiftMemberRow is a button that paints its name, pressed state and divider itself and leaves the
 * avatar and the admin badge to child widgets, so its layout and its paintEvent() must agree on
 * the same distances.
 */
#include "lib/wallet/views/select_gift_member_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/search_field.h"
#include "lib/app/widgets/components/tile_avatar.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/views/pull_to_refresh_area.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/wallet/select_member_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quillo {

namespace {

const QString kTag = QStringLiteral("SelectGiftMemberPage");
const QColor kAmber(0xF5, 0x9E, 0x0B);
constexpr int kMargin = 16;

}  // namespace

// --- GiftMemberRow

GiftMemberRow::GiftMemberRow(GiftMemberEntry entry, bool divider, QWidget* parent)
    : QAbstractButton(parent), entry_(std::move(entry)), divider_(divider)
{
    setObjectName(QStringLiteral("giftMemberRow"));
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    setFont(appFont(16));
    // The name is kept as the button's text, from which paintEvent() draws it; no label holds it.
    setText(entry_.target.displayName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kMargin, 0, kMargin, 0);
    row->setSpacing(12);
    auto* avatar = new TileAvatar(entry_.target.displayName, entry_.target.avatarUrl, kAvatarSize, this);
    avatar->setObjectName(QStringLiteral("giftMemberAvatar"));
    // Presses on the avatar go to the row itself, so the whole row acts as one button. The badge
    // is set the same way.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(avatar);
    // Pushes the badge to the right edge and leaves the gap in which paintEvent() draws the name.
    row->addStretch(1);
    if (entry_.isAdmin) {
        const AppLocalizations texts = appTextsOf(parent);
        badge_ = new QLabel(texts.pick("管理员", "Admin"), this);
        badge_->setObjectName(QStringLiteral("giftMemberAdminBadge"));
        badge_->setFont(appFont(11, QFont::DemiBold));
        badge_->setFixedHeight(20);
        badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The theme's colours are not used, so the badge looks the same in each theme. The
        // background is the amber at alpha 46 of 255, about 18%, and needs HexArgb ("#2ef59e0b")
        // because the plain name() would drop the alpha.
        setThemedStyleSheet(badge_, [=, this](const AppThemeColors&) {
            return QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px;"
                                  " padding: 0 6px; }")
                .arg(kAmber.darker(140).name(),
                     QColor(kAmber.red(), kAmber.green(), kAmber.blue(), 46).name(QColor::HexArgb));
        });
        row->addWidget(badge_);
    }
}

QSize GiftMemberRow::sizeHint() const
{
    // The width does not depend on the name, so a long name never asks for a wider card; it is cut
    // when painted.
    return {320, kHeight};
}

void GiftMemberRow::paintEvent(QPaintEvent*)
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPainter painter(this);
    // Filled first, as the name and the divider are painted over it.
    if (isDown())
        painter.fillRect(rect(), colors.searchFill);
    // Repeats the layout's left margin, avatar width and spacing; a change to one of them in the
    // constructor has to be made here too.
    const int left = kMargin + kAvatarSize + 12;
    // The distance from the row's right edge to 8 px before the badge. In a row 360 wide with the
    // badge at x = 290 it is 360 - 290 + 8 = 78, so the name ends at 282.
    const int right = badge_ ? width() - badge_->geometry().left() + 8 : kMargin;
    const QRect textBox = rect().adjusted(left, 0, -right, 0);
    painter.setPen(colors.appBarText);
    painter.setFont(font());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
    // Starts where the name starts, not at the row's edge, and takes the lowest pixel line of the
    // row.
    if (divider_)
        painter.fillRect(QRect(left, height() - 1, width() - left, 1), colors.line);
}

// --- SelectGiftMemberPage

SelectGiftMemberPage::SelectGiftMemberPage(GroupConversation group, QWidget* parent)
    : QWidget(parent), viewModel_(std::make_shared<SelectMemberViewModel>(
                           std::move(group), ServiceLocator::instance().get<GroupRepository>()))
{
    setObjectName(QStringLiteral("selectGiftMemberPage"));
    const AppLocalizations texts = appTextsOf(this);
    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("selectGiftMemberBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);

    SearchFieldOptions options;
    options.hint = texts.pick("搜索群成员", "Search group members");
    options.onChanged = [this](const QString& text) { viewModel_->setQuery(text); };
    search_ = new SearchField(options, body);
    search_->setObjectName(QStringLiteral("giftMemberSearch"));
    header_ = new QLabel(body);
    header_->setObjectName(QStringLiteral("giftMemberHeader"));
    header_->setTextFormat(Qt::PlainText);
    header_->setFont(appFont(14, QFont::Bold));
    setThemedStyleSheet(header_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QLabel { color: %1; }").arg(themed.appBarText.name());
    });
    auto* top = new QVBoxLayout();
    top->setContentsMargins(kMargin, 0, kMargin, 0);
    top->setSpacing(12);
    top->addWidget(search_);
    top->addWidget(header_);
    // The search field and the header are outside the scroll area, so they stay in place while the
    // members scroll.
    column->addLayout(top);

    list_ = new PullToRefreshArea(body);
    list_->setObjectName(QStringLiteral("giftMemberList"));
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("giftMemberContent"));
    items_ = new QVBoxLayout(content);
    items_->setContentsMargins(kMargin, 0, kMargin, 16);
    items_->setSpacing(12);
    loading_ = new ActivitySpinner(28, 3, content);
    loading_->setObjectName(QStringLiteral("giftMemberLoading"));
    // Holds the error text and the retry button together, so rebuild() can add, show and hide them
    // as one item.
    errorBox_ = new QWidget(content);
    auto* errorColumn = new QVBoxLayout(errorBox_);
    errorColumn->setContentsMargins(0, 32, 0, 16);
    errorColumn->setSpacing(12);
    error_ = new QLabel(errorBox_);
    error_->setObjectName(QStringLiteral("giftMemberError"));
    error_->setTextFormat(Qt::PlainText);
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    error_->setFont(appFont(14));
    setThemedStyleSheet(error_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QLabel { color: %1; }").arg(themed.secondaryText.name());
    });
    retry_ = new QPushButton(texts.pick("重试", "Retry"), errorBox_);
    retry_->setObjectName(QStringLiteral("giftMemberRetry"));
    retry_->setCursor(Qt::PointingHandCursor);
    errorColumn->addWidget(error_);
    errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    // Unlike the spinner and the error box it is not hidden at first, since each rebuild() puts it
    // below the card.
    note_ =
        new QLabel(texts.pick("只能向本群成员转赠积分", "You can only gift points to members of this group"), content);
    note_->setObjectName(QStringLiteral("giftMemberNote"));
    note_->setTextFormat(Qt::PlainText);
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);
    note_->setFont(appFont(12));
    setThemedStyleSheet(note_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QLabel { color: %1; }").arg(themed.secondaryText.name());
    });
    // Each shows only while the list holds it.
    loading_->hide();
    errorBox_->hide();
    list_->setWidget(content);
    setThemedStyleSheet(list_, [=, this](const AppThemeColors& themed) {
        // The last selector reaches content, which is a grandchild of the scroll area: the
        // viewport lies between them.
        return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
            .arg(themed.pageBackground.name());
    });
    column->addWidget(list_, 1);

    frame_ = new AppBackButton(texts.pick("选择成员", "Select member"), body, QStringLiteral("/chats"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    connect(retry_, &QPushButton::clicked, this,
            [this] { startDetached(viewModel_->load(), kTag, QStringLiteral("Retry")); });
    connect(list_, &PullToRefreshArea::refreshRequested, this,
            [this] { startDetached(viewModel_->load(), kTag, QStringLiteral("Refresh")); });
    connect(viewModel_.get(), &ViewModelBase::changed, this, &SelectGiftMemberPage::rebuild);
    // Gives the header and the note their place before the first load has an answer.
    rebuild();
    startDetached(viewModel_->load(), kTag, QStringLiteral("Open"));
}

SelectGiftMemberPage::~SelectGiftMemberPage()
{
    // The page starts its loads detached and waits for none of them, so one may still be under way
    // here; dispose() tells the model that its page is gone.
    viewModel_->dispose();
}

QList<GiftMemberRow*> SelectGiftMemberPage::rows() const
{
    // There is no card before the first rebuild(). Later the rows come in the order of the
    // entries, as they are created in that order. The pointers hold only until the next rebuild(),
    // which discards the card together with its rows.
    if (!card_)
        return {};
    return card_->findChildren<GiftMemberRow*>(QString(), Qt::FindDirectChildrenOnly);
}

void SelectGiftMemberPage::rebuild()
{
    const AppLocalizations texts = appTextsOf(this);
    const SelectMemberViewModel& picker = *viewModel_;
    const GiftGroupContext context = picker.groupContext();
    // Both values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls a group named "A %2" would have the count put into its name. The count is the
    // group's own, not the number of rows listed.
    header_->setText(
        texts.pick("%1 · %2 位成员", "%1 · %2 members").arg(context.groupName, QString::number(context.memberCount)));
    const QList<GiftMemberEntry> entries = picker.visibleEntries();
    const int scrolled = list_->verticalScrollBar()->value();
    // Hides what the last pass showed, as the widgets outlive their layout items; the branches
    // below show again just what the current state needs.
    while (QLayoutItem* item = items_->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->hide();
        delete item;
    }
    // The old card goes with its rows. It is hidden now but deleted from the event loop, so a row
    // still inside its own click handler survives until that returns.
    if (card_) {
        card_->hide();
        card_->deleteLater();
        card_ = nullptr;
    }
    QWidget* content = list_->widget();

    if (picker.loading() && entries.isEmpty()) {
        items_->addSpacing(36);
        items_->addWidget(loading_, 0, Qt::AlignHCenter);
        loading_->show();
    }
    // The error box is for an empty list only: when a reload fails while members are listed, the
    // rows stay and no error is shown here.
    if (picker.hasError() && entries.isEmpty()) {
        const QString fallback = texts.pick("无法加载群成员", "Couldn't load group members");
        error_->setText(errorMessageOf(picker.error(), fallback).value_or(fallback));
        items_->addWidget(errorBox_);
        errorBox_->show();
    }
    // Made even when there are no entries, so after a rebuild rows() finds an empty card rather
    // than the previous members.
    card_ = new QWidget(content);
    card_->setObjectName(QStringLiteral("giftMemberCard"));
    card_->setAttribute(Qt::WA_StyledBackground);
    // The selector names the card by its object name, which keeps the background and the rounded
    // corners off its children. Renaming the card means changing the selector as well.
    setThemedStyleSheet(card_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("#giftMemberCard { background: %1; border-radius: 12px; }").arg(themed.surface.name());
    });
    auto* cardColumn = new QVBoxLayout(card_);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Dividers go between rows, not after the last: three entries give true, true, false, and
        // a single entry gets none.
        auto* row = new GiftMemberRow(entries.at(i), i + 1 < entries.size(), card_);
        // Copied for the click handler, which runs long after entries has gone out of scope.
        const GiftTarget target = entries.at(i).target;
        connect(row, &QAbstractButton::clicked, this,
                [target] { startDetached(openGiftAmount(target), kTag, QStringLiteral("openGiftAmount")); });
        cardColumn->addWidget(row);
    }
    // A hidden widget takes no room in a layout, so an empty card leaves no gap above the note.
    card_->setVisible(!entries.isEmpty());
    items_->addWidget(card_);
    items_->addWidget(note_);
    note_->show();
    items_->addStretch(1);
    content->adjustSize();
    // setValue() clamps to the current range: an old offset of 900 in a list that now ends at 400
    // stops at 400.
    list_->verticalScrollBar()->setValue(scrolled);
}

}  // namespace quillo
