/*
 * Lays out the red-packet form once and then keeps it in step with its view model. User edits go
 * from the inputs into the view model; its changed signal runs refresh, which updates the mode,
 * the issue line, the cost and the send button but leaves the inputs alone. retext sets the texts
 * that depend on the language and ends in refresh, while restyle sets the colours and runs again
 * after a palette change. send sets sending_, starts the request and hands it to a detached
 * coroutine, which holds the page through a QPointer because the page may be gone before the
 * request ends.
 */
#include "lib/wallet/views/send_red_packet_page.h"

#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/wallet/points_amount.h"
#include "lib/wallet/send_red_packet_view_model.h"
#include "lib/wallet/views/points_amount_input.h"
#include "lib/wallet/views/red_packet_mode_row.h"
#include "lib/wallet/views/red_packet_range_row.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QValidator>

#include <exception>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("SendRedPacketPage");
// Shared by the send button's fill and the lucky badge; neither use adapts it to the theme.
const QColor kRed(0xE5, 0x3E, 0x30);
constexpr int kMargin = 16;
// A minimum height, so a card can still grow when its content needs more room.
constexpr int kRowHeight = 56;
// The form stays a readable column in a wide window.
constexpr int kColumnWidth = 560;

// Digits only, and never a count above the most packets: an edit that would
// make one is refused and the previous text stays.
class CountValidator : public QValidator {
public:
    CountValidator(qint64 most, QObject* parent) : QValidator(parent), most_(most) {}

    // Answers Acceptable or Invalid, not Intermediate, so QLineEdit drops a bad keystroke at once.
    // With most_ at 50, "5" passes and a following "1" is refused, because 51 is too many. There
    // is no lower bound here: "0" passes, and judging it is left to the view model.
    State validate(QString& input, int&) const override
    {
        // An empty field has to pass, or the last remaining digit could not be deleted.
        if (input.isEmpty())
            return Acceptable;
        // Needed besides the number conversion, which would also take a sign or surrounding
        // spaces, as in "+5".
        for (const QChar c : input) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        }
        bool ok = false;
        const qint64 value = input.toLongLong(&ok);
        // toLongLong gives 0 when the digits overflow, and 0 is within the limit, so ok must be
        // tested too. A 20-digit paste is refused this way.
        return ok && value <= most_ ? Acceptable : Invalid;
    }

private:
    // Read once at construction; a later change of the view model's maximum does not reach this
    // validator.
    qint64 most_;
};

QLabel* newLabel(const QString& objectName, int pixelSize, QWidget* parent, int weight = QFont::Normal)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // Stops QLabel from guessing the format and treating a text that looks like markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(appFont(pixelSize, weight));
    return label;
}

// A row of the form: a rounded card with its content in a row.
QWidget* newCard(const QString& objectName, QWidget* parent, QHBoxLayout** row)
{
    auto* card = new QWidget(parent);
    // The name is more than a label: restyle looks the card up by it and builds the card's "#name"
    // selector from it, so both places must use the same word.
    card->setObjectName(objectName);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setMinimumHeight(kRowHeight);
    *row = new QHBoxLayout(card);
    (*row)->setContentsMargins(kMargin, 0, kMargin, 0);
    (*row)->setSpacing(8);
    // The layout handed back through row belongs to the card; the caller adds widgets to it but
    // does not delete it.
    return card;
}

// Through the label's own style sheet: a palette set on a label is lost
// when a style sheet above it is set again.
void setTextColor(QLabel* label, const QColor& color)
{
    // The colour is captured by value, so the function stays valid after the caller's variable is
    // gone, and the final shade is worked out from the theme colours passed in.
    setThemedStyleSheet(label, [=](const AppThemeColors& themed) {
        return QStringLiteral("QLabel { color: %1; }").arg(themeTextColor(color, themed).name());
    });
}

}  // namespace

// Turns an issue into one line of text. The first two kinds need no numbers and return at once; a
// bad range leaves the first switch and is worded by the second. For example, maxTooLow with a
// count of 3 and a bound of 40 reads "With 3 packet(s), max must be at least 40 points".
QString redPacketIssueText(const AppLocalizations& texts, const RedPacketIssue& issue, qint64 count, qint64 bound)
{
    switch (issue.kind) {
    case RedPacketIssue::insufficient: return texts.pick("积分不足", "Not enough points");
    case RedPacketIssue::tooSmall:
        return texts.pick("积分太少，无法分给这么多红包", "Not enough points for this many packets");
    case RedPacketIssue::badRange: break;
    }
    const QString packets = QString::number(count);
    const QString points = formatPointsAmount(bound);
    // A badRange issue that carries no range detail is worded as min above max, the one range text
    // without numbers, so the optional is not read while empty.
    switch (issue.range.value_or(RangeProblem::minAboveMax)) {
    case RangeProblem::minAboveMax: return texts.pick("最小值不能大于最大值", "Min can't be higher than max");
    case RangeProblem::maxTooLow:
        return texts.pick("%1 个红包时，最大值至少为 %2 积分", "With %1 packet(s), max must be at least %2 points")
            .arg(packets, points);
    case RangeProblem::minTooHigh:
        return texts.pick("%1 个红包时，最小值最多为 %2 积分", "With %1 packet(s), min can be at most %2 points")
            .arg(packets, points);
    }
    // Reached when the range problem matches none of the cases above; the caller then gets an
    // empty text.
    return QString();
}

// --- RedPacketSendButton

RedPacketSendButton::RedPacketSendButton(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("redPacketSendButton"));
    // The fixed size lets the spinner be placed once, below, with no resize handling.
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(appFont(16, QFont::DemiBold));
    spinner_ = new ActivitySpinner(20, 2, this);
    spinner_->setObjectName(QStringLiteral("redPacketSendSpinner"));
    spinner_->setColor(QColor(Qt::white));
    // Centres the spinner by its own size: one of 20 x 20 lands at x = (180 - 20) / 2 = 80 and y =
    // (48 - 20) / 2 = 14.
    spinner_->move((kWidth - spinner_->width()) / 2, (kHeight - spinner_->height()) / 2);
    spinner_->hide();
}

// Changes the look but does not block clicks; refresh disables the button separately. The repaint
// is needed because paintEvent leaves the text out while busy.
void RedPacketSendButton::setBusy(bool busy)
{
    busy_ = busy;
    spinner_->setVisible(busy);
    update();
}

// Keeps full opacity while busy, even though the button is disabled then, so the white spinner
// stands on solid red. The fade applies to a button that is disabled with no send running.
void RedPacketSendButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled (and busy) fades to 40 %, as the app's primary buttons do.
    if (!isEnabled() && !busy_)
        painter.setOpacity(0.4);
    QColor fill = kRed;
    if (isDown())
        fill = fill.darker(115);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // A radius of half the height, 24 px, turns both ends into half circles.
    painter.drawRoundedRect(QRectF(rect()), kHeight / 2.0, kHeight / 2.0);
    // The spinner is a child widget and paints itself over this fill, so the text must be left
    // out.
    if (busy_)
        return;
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// --- SendRedPacketPage

SendRedPacketPage::SendRedPacketPage(SendRedPacketArgs args, QWidget* parent)
    : QWidget(parent), viewModel_(ServiceLocator::instance().get<SendRedPacketViewModel>(args))
{
    setObjectName(QStringLiteral("sendRedPacketPage"));
    const AppLocalizations texts = appTextsOf(this);

    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("sendRedPacketScroll"));
    // Makes the content follow the width of the viewport, which the column's sizing below depends
    // on.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("sendRedPacketContent"));
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(kMargin, 12, kMargin, 24);
    auto* form = new QWidget(content);
    form->setMaximumWidth(kColumnWidth);
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The weights 1 : 100 : 1 give a narrow window's width almost entirely to the form. In a wide
    // one the form stops at kColumnWidth and the two stretches share the rest: of 968 px inside
    // the margins, 560 go to the form and 204 to either side.
    outer->addStretch(1);
    outer->addWidget(form, 100);
    outer->addStretch(1);

    // 1. The mode and its link.
    modeRow_ = new RedPacketModeRow(form);
    column->addWidget(modeRow_);

    // 2. The count: an input in a group, the fixed 1 in a direct chat.
    QHBoxLayout* row = nullptr;
    // row is an output that the next newCard call overwrites, so a card's widgets must be added
    // before the following card is made.
    QWidget* countCard = newCard(QStringLiteral("count"), form, &row);
    countTitle_ = newLabel(QStringLiteral("redPacketCountTitle"), 15, countCard);
    row->addWidget(countTitle_, 1);
    // Decided once for the life of the page. Just one of countInput_ and fixedCount_ is created,
    // and the other stays null, which is why retext and restyle test them before use.
    if (viewModel_->isGroup()) {
        countInput_ = new QLineEdit(countCard);
        countInput_->setObjectName(QStringLiteral("redPacketCountInput"));
        countInput_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        countInput_->setValidator(new CountValidator(viewModel_->maxCount(), countInput_));
        countInput_->setFont(appFont(16));
        // Empty while the count is the untouched 1; the hint shows the limit.
        if (viewModel_->count() != 1)
            countInput_->setText(QString::number(viewModel_->count()));
        row->addWidget(countInput_, 1);
        // textEdited fires for the user's edits but not for setText, so the prefill above is not
        // sent back to the view model as an edit.
        connect(countInput_, &QLineEdit::textEdited, this, [this](const QString& text) { viewModel_->setCount(text); });
    } else {
        fixedCount_ = newLabel(QStringLiteral("redPacketFixedCount"), 16, countCard);
        fixedCount_->setText(QStringLiteral("1"));
        row->addWidget(fixedCount_);
    }
    countUnit_ = newLabel(QStringLiteral("redPacketCountUnit"), 15, countCard);
    row->addWidget(countUnit_);
    column->addWidget(countCard);

    // 3. The group note, only with a member count.
    groupNote_ = newLabel(QStringLiteral("redPacketGroupNote"), 12, form);
    groupNote_->setWordWrap(true);
    groupNote_->setContentsMargins(4, 0, 4, 0);
    // The visibility is settled here, and retext writes the note under the same condition, so a
    // shown note has its text.
    groupNote_->setVisible(viewModel_->memberCount().has_value());
    column->addWidget(groupNote_);

    // 4. The amount, with the badge in a lucky draw.
    QWidget* amountCard = newCard(QStringLiteral("amount"), form, &row);
    badge_ = newLabel(QStringLiteral("redPacketLuckyBadge"), 11, amountCard, QFont::DemiBold);
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFixedHeight(20);
    amountLabel_ = newLabel(QStringLiteral("redPacketAmountLabel"), 15, amountCard);
    amountInput_ = new PointsAmountInput(QStringLiteral("redPacketAmountInput"), amountCard);
    amountInput_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amountUnit_ = newLabel(QStringLiteral("redPacketAmountUnit"), 15, amountCard);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    row->addWidget(amountLabel_);
    // The one stretched item in this row: the input takes the width left over, and its right
    // alignment puts the digits next to the unit.
    row->addWidget(amountInput_, 1);
    row->addWidget(amountUnit_);
    column->addWidget(amountCard);
    connect(amountInput_, &PointsAmountInput::amountEdited, this,
            [this](const QString& text) { viewModel_->setAmountText(text); });

    // 5. The first issue, in red.
    issue_ = newLabel(QStringLiteral("redPacketIssue"), 13, form);
    issue_->setWordWrap(true);
    issue_->setContentsMargins(4, 0, 4, 0);
    column->addWidget(issue_);

    // 6. The range of a lucky draw.
    rangeRow_ = new RedPacketRangeRow(form);
    column->addWidget(rangeRow_);
    connect(rangeRow_, &RedPacketRangeRow::minEdited, this,
            [this](const QString& text) { viewModel_->setMinText(text); });
    connect(rangeRow_, &RedPacketRangeRow::maxEdited, this,
            [this](const QString& text) { viewModel_->setMaxText(text); });

    // 7. The greeting: at most 100 characters, no counter.
    QWidget* greetingCard = newCard(QStringLiteral("greeting"), form, &row);
    greetingInput_ = new QLineEdit(greetingCard);
    greetingInput_->setObjectName(QStringLiteral("redPacketGreetingInput"));
    // QLineEdit counts UTF-16 units, so a character outside the basic plane, as many emoji are,
    // uses two of the 100.
    greetingInput_->setMaxLength(kGreetingLimit);
    greetingInput_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    greetingInput_->setFont(appFont(15));
    row->addWidget(greetingInput_, 1);
    column->addWidget(greetingCard);
    connect(greetingInput_, &QLineEdit::textEdited, this,
            [this](const QString& text) { viewModel_->setGreeting(text); });

    // 8. The cost.
    auto* costRow = new QHBoxLayout();
    costRow->setContentsMargins(0, 20, 0, 4);
    costRow->setSpacing(6);
    cost_ = newLabel(QStringLiteral("redPacketCost"), 40, form, QFont::Bold);
    costUnit_ = newLabel(QStringLiteral("redPacketCostUnit"), 15, form);
    costRow->addStretch(1);
    // Baseline alignment sets the 40 px number and the 15 px unit on one text line; centring would
    // leave the unit floating beside the digits.
    costRow->addWidget(cost_, 0, Qt::AlignBaseline);
    costRow->addWidget(costUnit_, 0, Qt::AlignBaseline);
    costRow->addStretch(1);
    column->addLayout(costRow);

    // 9. The send button.
    sendButton_ = new RedPacketSendButton(form);
    column->addWidget(sendButton_, 0, Qt::AlignHCenter);
    connect(sendButton_, &QAbstractButton::clicked, this, &SendRedPacketPage::send);

    // 10. The footer.
    footer_ = newLabel(QStringLiteral("redPacketFooter"), 12, form);
    footer_->setAlignment(Qt::AlignCenter);
    footer_->setWordWrap(true);
    column->addWidget(footer_);
    column->addStretch(1);
    scroll->setWidget(content);

    frame_ = new AppBackButton(texts.pick("红包", "Red packet"), scroll, QStringLiteral("/profile"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    // The link asks the view model to toggle and changes no widget itself; the mode row, the badge
    // and the range row get their new state in refresh.
    connect(modeRow_, &RedPacketModeRow::linkPressed, this, [this] { viewModel_->toggleMode(); });
    connect(viewModel_.get(), &ViewModelBase::changed, this, &SendRedPacketPage::refresh);
    new TextsWatcher(this, [this] { retext(); });
    // The first fill: retext ends in refresh, so the texts and the state are both in place before
    // the colours are set.
    retext();
    restyle();
}

SendRedPacketPage::~SendRedPacketPage()
{
    // Runs before the child widgets are destroyed, as those go in the base class destructor.
    // Dropping the shared pointer alone would not end the view model if something else still held
    // it.
    viewModel_->dispose();
}

void SendRedPacketPage::retext()
{
    const AppLocalizations texts = appTextsOf(this);
    const QString most = QString::number(viewModel_->maxCount());
    countTitle_->setText(texts.pick("红包个数", "Number of packets"));
    if (countInput_)
        countInput_->setPlaceholderText(texts.pick("最多 %1 个", "Up to %1").arg(most));
    // Only Chinese counts packets with a unit.
    countUnit_->setText(texts.pick("个", ""));
    // In English the unit is empty; hiding the label also takes its 8 px of spacing out of the
    // row, so the count reaches the card's right margin.
    countUnit_->setVisible(!countUnit_->text().isEmpty());
    if (viewModel_->memberCount()) {
        // Both numbers go into one arg call. With 12 members and a maximum of 11, the English note
        // starts "This group has 12 members" and ends "up to 11 packets."
        groupNote_->setText(
            texts
                .pick("本群共 %1 人，发送者不能领取自己的红包，最多 %2 个红包",
                      "This group has %1 members. You can't claim your own packet, so up to %2 packets.")
                .arg(QString::number(*viewModel_->memberCount()), most));
    }
    badge_->setText(texts.pick("拼手气红包", "Lucky draw"));
    amountUnit_->setText(texts.pick("积分", "points"));
    rangeRow_->retext();
    greetingInput_->setPlaceholderText(texts.pick("恭喜发财，大吉大利", "Best wishes and good fortune"));
    costUnit_->setText(texts.pick("积分", "points"));
    sendButton_->setText(texts.pick("发放红包", "Send red packet"));
    footer_->setText(
        texts.pick("未被领取的红包，积分将在 24 小时后退回", "Unclaimed points are returned after 24 hours"));
    // Must come last: the amount label and the issue line also depend on the language, but their
    // wording follows the state and is chosen in refresh.
    refresh();
}

// Reads the view model through a const reference and writes to the widgets alone, so running it
// from the changed signal does not set off another change. It can be called at any time after
// construction.
void SendRedPacketPage::refresh()
{
    const AppLocalizations texts = appTextsOf(this);
    const SendRedPacketViewModel& form = *viewModel_;
    modeRow_->setLucky(form.lucky());
    badge_->setVisible(form.lucky());
    amountLabel_->setText(form.lucky() ? texts.pick("总积分", "Total points") : texts.pick("单个积分", "Points each"));
    const std::optional<RedPacketIssue> issue = form.issue();
    // With no issue the line is hidden and cleared, so it takes no room in the column.
    issue_->setVisible(issue.has_value());
    issue_->setText(issue ? redPacketIssueText(texts, *issue, form.count(), form.suggestedBound()) : QString());
    rangeRow_->setVisible(form.lucky());
    cost_->setText(formatPointsAmount(form.totalCost()));
    // sending_ is checked besides canSubmit because an entry can still be valid while its own send
    // is running.
    sendButton_->setEnabled(form.canSubmit() && !sending_);
    sendButton_->setBusy(sending_);
}

// Uses null checks and lookups by name, so it works for both the group and the direct-chat form.
void SendRedPacketPage::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("sendRedPacketScroll"))) {
        setThemedStyleSheet(scroll, [=, this](const AppThemeColors& themed) {
            // The two child steps reach the viewport and then the content widget. The form and its
            // cards lie deeper and keep their own backgrounds.
            return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
                .arg(themed.pageBackground.name());
        });
    }
    // The id selector limits the surface colour and rounded corners to the card itself; the inputs
    // inside are made transparent so that surface shows through.
    const QString cardStyle = QStringLiteral("#%1 { background: %2; border-radius: 12px; }"
                                             " QLineEdit { background: transparent; color: %3; border: none;"
                                             " padding: 0; }");
    for (const QString& name : {QStringLiteral("count"), QStringLiteral("amount"), QStringLiteral("greeting")}) {
        if (auto* card = findChild<QWidget*>(name))
            setThemedStyleSheet(card, [=, this](const AppThemeColors& themed) {
                return cardStyle.arg(name, themed.surface.name(), themed.appBarText.name());
            });
    }
    for (QLabel* label : {countTitle_, countUnit_, amountLabel_, amountUnit_, cost_, costUnit_})
        setTextColor(label, colors.appBarText);
    if (fixedCount_)
        setTextColor(fixedCount_, colors.appBarText);
    setTextColor(groupNote_, colors.secondaryText);
    setTextColor(footer_, colors.secondaryText);
    setTextColor(issue_, colors.error);
    setThemedStyleSheet(badge_, [=, this](const AppThemeColors&) {
        return QStringLiteral("QLabel { background: %1; color: white; border-radius: 4px;"
                              " padding: 0 6px; }")
            .arg(kRed.name());
    });
    rangeRow_->restyle();
    update();
}

void SendRedPacketPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Queued so that the style sheets are not set while Qt is still delivering the palette change.
    // The page is the call's context, so the call is dropped if the page is destroyed first.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, &SendRedPacketPage::restyle, Qt::QueuedConnection);
}

void SendRedPacketPage::send()
{
    // The check is repeated here because send is public and can be called without the button.
    if (sending_ || !viewModel_->canSubmit())
        return;
    // Set before submit is called, so any refresh that submit causes already shows the spinner and
    // a disabled button.
    sending_ = true;
    refresh();
    startDetached(runSend(QPointer<SendRedPacketPage>(this), viewModel_->submit()), kTag, QStringLiteral("send"));
}

// Static, with its arguments taken by value: they live in the coroutine's own frame, and nothing
// here reaches the page except through the QPointer.
QCoro::Task<void> SendRedPacketPage::runSend(QPointer<SendRedPacketPage> page, QCoro::Task<RedPacket> sending)
{
    std::exception_ptr failure;
    try {
        co_await std::move(sending);
    } catch (...) {
        // Stored so that success and failure go on through the same page checks below, outside the
        // catch block.
        failure = std::current_exception();
    }
    // The page may have been closed while the request was running; there is then nothing left to
    // update.
    if (!page)
        co_return;
    // The router call names no page, so it is made only while this one is visible; a hidden page
    // neither pops nor shows a toast.
    if (page->isVisible()) {
        if (!failure) {
            routerPopIfPossible();
        } else {
            const AppLocalizations texts = appTextsOf(page.data());
            const QString fallback = texts.pick("红包发送失败，请重试。", "Couldn't send the red packet. Try again.");
            // None when the transport has shown the error itself.
            const std::optional<QString> text = errorMessageOfException(failure, fallback);
            if (text)
                showToast(*text);
        }
    }
    // Checked a second time because popping the route may have destroyed the page.
    if (!page)
        co_return;
    // Reached after success as well as failure, so a page that is still there can send again.
    page->sending_ = false;
    page->refresh();
}

}  // namespace quillo
