/*
 * Takes a four-digit password to turn teen mode on, turn it off or unlock it for today, depending
 * on mode_. Keypad clicks and key presses meet in enterDigit(), and the fourth digit starts
 * runSubmit(), a detached coroutine that calls the service and reports the outcome. The state lies
 * in entered_, busy_, confirming_, firstEntry_ and the alert texts; code changes these and then
 * calls refresh(), which redraws from them. Set mode asks twice before calling the service. Unlock
 * mode has no back button and shows errors inside the widget instead of in a dialog.
 */
#include "lib/settings/teen_mode/views/teen_mode_password_dialog.h"

#include "lib/app/app_appearance.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/settings/teen_mode/teen_mode_service.h"
#include "lib/settings/teen_mode/views/teen_mode_icons.h"
#include "lib/transport/http/http_error.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace quillo {
namespace {

constexpr const char* kTag = "TeenModePasswordDialog";
// Sets the number of boxes, the limit on typed digits and the point at which the entry submits
// itself. The texts in refresh() spell out the 4 themselves and have to change with it.
constexpr int kPinLength = 4;

// One box of the entry: a dot once its digit is typed, never the digit.
class PinBox : public QWidget {
public:
    explicit PinBox(QWidget* parent) : QWidget(parent) { setFixedSize(56, 56); }
    void setFilled(bool filled)
    {
        // The state lives in a dynamic property of the widget, which paintEvent() reads back;
        // update() is needed because setting a property does not repaint.
        setProperty("filled", filled);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppThemeColors& colors = themeColorsOf(this);
        const bool filled = property("filled").toBool();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(filled ? brandAccentColor() : colors.line, filled ? 2 : 1.2));
        painter.setBrush(colors.surface);
        // The inset of 1 makes room for the pen, which is centred on the outline. The 2-wide
        // stroke of a filled box then covers 0 to 2 at the left edge, where without the inset half
        // of it would be cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        if (!filled)
            return;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.appBarText);
        painter.drawEllipse(QRectF(rect()).center(), 7, 7);
    }
};

// The keypad's delete key, drawn as a backspace symbol.
class DeleteKey : public QPushButton {
public:
    explicit DeleteKey(QWidget* parent) : QPushButton(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class goes first, painting the style sheet's background and pressed colour;
        // drawn later it would cover the symbol.
        QPushButton::paintEvent(event);
        QPainter painter(this);
        // Centres a 26 by 26 box in the key: at a height of 52 it starts 26 - 13 = 13 from the
        // top.
        const QRectF box(width() / 2.0 - 13, height() / 2.0 - 13, 26, 26);
        drawTeenModeGlyph(painter, TeenModeGlyph::Backspace, box, themeColorsOf(this).appBarText);
    }
};

QLabel* centredLabel(const QString& name, int pixelSize, int weight, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(appFont(pixelSize, weight));
    return label;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// A plain function that passes on the service's task, not a coroutine itself. The references it
// takes have to outlive the task if the service keeps them, which runSubmit() ensures by holding
// service and pin in its own frame. Any mode other than Set and TurnOff unlocks.
QCoro::Task<void> operationFor(TeenModeService& service, TeenModePasswordDialog::Mode mode, const QString& pin)
{
    if (mode == TeenModePasswordDialog::Mode::Set)
        return service.enable(pin);
    if (mode == TeenModePasswordDialog::Mode::TurnOff)
        return service.disable(pin);
    return service.unlockForToday(pin);
}

}  // namespace

TeenModePasswordDialog::TeenModePasswordDialog(Mode mode, QWidget* parent) : QWidget(parent), mode_(mode)
{
    setObjectName(QStringLiteral("teenModePasswordDialog"));
    // Needed for keyPressEvent() to receive typed digits at all.
    setFocusPolicy(Qt::StrongFocus);
    auto& locator = ServiceLocator::instance();
    // With no service registered the panel still opens; submitting then ends in the general error
    // text.
    if (locator.isRegistered<TeenModeService>())
        service_ = locator.get<TeenModeService>();

    // Created without a parent because its place depends on the mode: directly in this widget's
    // layout for Unlock, inside the back-button frame otherwise.
    content_ = new QWidget();
    content_->setObjectName(QStringLiteral("teenModePasswordContent"));
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(0);
    title_ = centredLabel(QStringLiteral("teenModePasswordTitle"), 22, QFont::Bold, content_);
    column->addWidget(title_);
    column->addSpacing(10);
    description_ = centredLabel(QStringLiteral("teenModePasswordDescription"), 14, QFont::Normal, content_);
    column->addWidget(description_);
    column->addSpacing(28);
    auto* boxRow = new QHBoxLayout();
    boxRow->setSpacing(14);
    boxRow->addStretch(1);
    for (int index = 0; index < kPinLength; ++index) {
        auto* box = new PinBox(content_);
        box->setObjectName(QStringLiteral("teenModePinBox%1").arg(index));
        boxes_ << box;
        boxRow->addWidget(box);
    }
    boxRow->addStretch(1);
    column->addLayout(boxRow);
    column->addSpacing(20);
    progress_ = new ActivitySpinner(28, 3, content_);
    progress_->setObjectName(QStringLiteral("teenModePasswordProgress"));
    column->addWidget(progress_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Four rows: the digits, then an empty cell, 0 and delete.
    auto* keypad = new QGridLayout();
    keypad->setHorizontalSpacing(12);
    keypad->setVerticalSpacing(10);
    const QString digits = QStringLiteral("1234567890");
    for (int index = 0; index < digits.size(); ++index) {
        const QString digit = digits.mid(index, 1);
        auto* key = new QPushButton(digit, content_);
        key->setObjectName(QStringLiteral("teenModeKey") + digit);
        // A click on the keypad must leave the focus on the dialog. A focused key would answer the
        // space bar by typing its digit again.
        key->setFocusPolicy(Qt::NoFocus);
        key->setFixedHeight(52);
        key->setFont(appFont(22, QFont::DemiBold));
        key->setCursor(Qt::PointingHandCursor);
        connect(key, &QPushButton::clicked, this, [this, digit] { enterDigit(digit); });
        keys_ << key;
        // Index 0 to 8 fill three rows of three: "6" at index 5 lands in row 1, column 2. The "0"
        // at index 9 would fall into column 0 of the last row, so it is put in the middle by hand.
        if (index < 9)
            keypad->addWidget(key, index / 3, index % 3);
        else
            keypad->addWidget(key, 3, 1);
    }
    auto* empty = new QWidget(content_);
    empty->setObjectName(QStringLiteral("teenModeKeyEmpty"));
    keypad->addWidget(empty, 3, 0);
    auto* erase = new DeleteKey(content_);
    erase->setObjectName(QStringLiteral("teenModeKeyDelete"));
    erase->setFocusPolicy(Qt::NoFocus);
    erase->setFixedHeight(52);
    erase->setCursor(Qt::PointingHandCursor);
    connect(erase, &QPushButton::clicked, this, &TeenModePasswordDialog::deleteDigit);
    // The delete key joins the digits in keys_, so restyle() gives it the same look.
    keys_ << erase;
    keypad->addWidget(erase, 3, 2);
    auto* keypadRow = new QHBoxLayout();
    keypadRow->addStretch(1);
    auto* keypadBox = new QWidget(content_);
    keypadBox->setFixedWidth(360);
    keypadBox->setLayout(keypad);
    keypadRow->addWidget(keypadBox);
    keypadRow->addStretch(1);
    column->addLayout(keypadRow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (mode_ == Mode::Unlock)
        layout->addWidget(content_);
    else
        layout->addWidget(
            new AppBackButton(appTextsOf(this).pick("青少年模式", "Teen mode"), content_, QStringLiteral("/")));

    // Only Unlock builds these widgets. In the other modes alert_ stays null, which refresh(),
    // restyle() and placeAlert() check before touching any of them.
    if (mode_ == Mode::Unlock) {
        // The in-place alert: a dialog would lie under the lock screen.
        alert_ = new QWidget(this);
        alert_->setObjectName(QStringLiteral("teenModeAlert"));
        alert_->setAutoFillBackground(true);
        alertCard_ = new QFrame(alert_);
        alertCard_->setObjectName(QStringLiteral("teenModeAlertCard"));
        auto* card = new QVBoxLayout(alertCard_);
        card->setContentsMargins(24, 24, 24, 24);
        card->setSpacing(0);
        const bool dark = AppAppearance::isDark();
        const QColor red = currentShellColors().destructive;
        QColor tint = red;
        tint.setAlphaF(0.14);
        card->addWidget(new DialogSignView(DialogSign::Error, QIcon(), red, dark ? tint : QColor(0xFEECEB), alertCard_),
                        0, Qt::AlignHCenter);
        card->addSpacing(16);
        alertTitleLabel_ = centredLabel(QStringLiteral("teenModeAlertTitle"), 20, QFont::Bold, alertCard_);
        card->addWidget(alertTitleLabel_);
        card->addSpacing(8);
        alertMessageLabel_ = centredLabel(QStringLiteral("teenModeAlertMessage"), 15, QFont::Normal, alertCard_);
        card->addWidget(alertMessageLabel_);
        card->addSpacing(24);
        alertOk_ = new DialogButton(QString(), alertCard_);
        alertOk_->setObjectName(QStringLiteral("teenModeAlertOk"));
        alertOk_->setFixedHeight(44);
        alertOk_->setCursor(Qt::PointingHandCursor);
        connect(alertOk_, &QPushButton::clicked, this, &TeenModePasswordDialog::clearAlert);
        card->addWidget(alertOk_);
        alert_->hide();
    }

    // Registered once all widgets exist, since refresh() and restyle() use them unchecked apart
    // from the alert.
    new TextsWatcher(this, [this] { refresh(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &TeenModePasswordDialog::restyle);
    restyle();
    refresh();
}

void TeenModePasswordDialog::enterDigit(const QString& digit)
{
    // Digits are dropped while a request runs or when four are already in. isDigit() also accepts
    // digits of other scripts; those all lie above '9', so the last test leaves just 0 to 9.
    if (busy_ || entered_.size() >= kPinLength || digit.size() != 1 || !digit.at(0).isDigit() ||
        digit.at(0).unicode() > '9')
        return;
    entered_ += digit;
    refresh();
    // There is no confirm button: the fourth digit submits.
    if (entered_.size() == kPinLength)
        submit(entered_);
}

void TeenModePasswordDialog::deleteDigit()
{
    if (busy_ || entered_.isEmpty())
        return;
    entered_.chop(1);
    refresh();
}

void TeenModePasswordDialog::submit(const QString& pin)
{
    if (busy_)
        return;
    // The coroutine takes the password by value. That matters because pin refers to entered_ here,
    // which runSubmit() clears while it still needs the digits.
    startDetached(runSubmit(QPointer<TeenModePasswordDialog>(this), pin), QString::fromLatin1(kTag),
                  QStringLiteral("password step"));
}

// Runs one full entry to its end. The dialog may be destroyed during any wait, so it is reached
// only through self, which then turns null and is tested after every co_await. busy_ is set just
// for the service call and its error report, and both outcomes clear it.
QCoro::Task<void> TeenModePasswordDialog::runSubmit(QPointer<TeenModePasswordDialog> self, QString pin)
{
    if (!self || self->busy_)
        co_return;
    const AppLocalizations texts = appTextsOf(self);
    // The first entry in Set mode is only remembered. With the boxes emptied and confirming_ set,
    // the next four digits come back through here as the repeat.
    if (self->mode_ == Mode::Set && !self->confirming_) {
        self->firstEntry_ = pin;
        self->confirming_ = true;
        self->entered_.clear();
        self->refresh();
        co_return;
    }
    // For example 1234 followed by 1243: the boxes are emptied, the mismatch is shown, and once
    // that dialog closes both fields are reset, so the user starts over with a first entry. The
    // service is not called.
    if (self->mode_ == Mode::Set && pin != self->firstEntry_.value_or(QString())) {
        self->entered_.clear();
        self->refresh();
        InfoDialogRequest mismatch(texts.pick("密码不一致", "Passwords do not match"),
                                   texts.pick("两次输入的密码不一致，请重新设置。",
                                              "The passwords do not match. Please set your password again."));
        co_await showInfoDialog(mismatch);
        if (!self)
            co_return;
        self->firstEntry_.reset();
        self->confirming_ = false;
        self->refresh();
        co_return;
    }

    self->busy_ = true;
    self->entered_.clear();
    self->refresh();
    // The local shared_ptr keeps the service alive through the wait even if the dialog, and its
    // own reference, go away meanwhile.
    const std::shared_ptr<TeenModeService> service = self->service_;
    const Mode mode = self->mode_;
    // The exception is stored and dealt with later, because C++ does not allow co_await inside a
    // catch handler and reporting the error may have to wait for a dialog.
    std::exception_ptr failure;
    if (service) {
        try {
            QCoro::Task<void> operation = operationFor(*service, mode, pin);
            co_await std::move(operation);
        } catch (...) {
            failure = std::current_exception();
        }
    } else {
        // A missing service takes the same path as a failed call, so the user sees an error and
        // busy_ is released.
        failure = std::make_exception_ptr(std::runtime_error("teen mode is not registered"));
    }
    // The service's work is complete at this point; with the dialog gone only the toast or error
    // text is dropped.
    if (!self)
        co_return;

    if (!failure) {
        QString done;
        if (mode == Mode::Set)
            done = texts.pick("已开启青少年模式", "Teen mode turned on");
        else if (mode == Mode::TurnOff)
            done = texts.pick("已关闭青少年模式", "Teen mode turned off");
        else
            done = texts.pick("已解锁青少年模式，可使用至今日结束", "Teen mode unlocked for today");
        showToast(done);
        self->busy_ = false;
        self->refresh();
        // Set and TurnOff leave the page. An unlock stays where it is, as the widget is embedded
        // in the lock screen and is no page of the router.
        if (mode != Mode::Unlock)
            self->closePage();
        co_return;
    }

    const std::optional<ErrorText> error = errorTextFor(mode, failure, texts);
    if (error) {
        // For Set and TurnOff this waits until the user closes the error dialog, and busy_ blocks
        // input until then. For Unlock it finishes as soon as the alert is up; from there the
        // alert covers the keypad and keyPressEvent() ignores digits.
        QCoro::Task<void> shown = self->showError(error->title, error->message);
        co_await std::move(shown);
    }
    if (!self)
        co_return;
    self->busy_ = false;
    self->refresh();
}

// Turns a stored failure into the title and message to show, or nothing when no further message is
// wanted. It rethrows the exception to sort it by type, so failure must not be null; runSubmit()
// calls it only when one was caught.
std::optional<TeenModePasswordDialog::ErrorText>
TeenModePasswordDialog::errorTextFor(Mode mode, std::exception_ptr failure, const AppLocalizations& texts)
{
    const QString notAllowed = texts.pick("无法执行此操作", "Action not allowed");
    const QString fallback = texts.pick("操作失败，请稍后重试。", "Could not complete this action. Please try again.");
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& error) {
        const std::optional<int> status = error.statusCode();
        std::optional<QString> message;
        // The server's message is taken only from a JSON object with a string under "message";
        // anything else leaves it unset and the fallback text applies.
        if (error.data().isObject()) {
            const QJsonValue value = error.data().toObject().value(QStringLiteral("message"));
            // A blank message says nothing to the user.
            if (value.isString() && !value.toString().trimmed().isEmpty())
                message = value.toString();
        }
        // With an existing password to check, a 403 means a wrong one, and the fixed text replaces
        // whatever the server wrote. An error without a status code does not equal 403 and goes on
        // below.
        if ((mode == Mode::TurnOff || mode == Mode::Unlock) && status == 403) {
            return ErrorText{texts.pick("密码错误", "Incorrect password"),
                             texts.pick("你输入的密码不正确，请重新输入。",
                                        "The password you entered is incorrect. Please try again.")};
        }
        // A 500 with the message "Busy" shows "Busy", and with a blank message the fallback. A 403
        // gets here only in Set mode and shows the fallback if it has no message.
        if (status != 403 || !message)
            return ErrorText{notAllowed, message.value_or(fallback)};
        // Set mode, a refusal with a message: the HTTP pipeline has shown it.
        return std::nullopt;
    } catch (...) {
        return ErrorText{notAllowed, fallback};
    }
}

// Members are used only before the wait. After showInfoDialog() returns the dialog may be gone, so
// nothing of this may be touched there.
QCoro::Task<void> TeenModePasswordDialog::showError(QString title, QString message)
{
    if (mode_ == Mode::Unlock) {
        alertTitle_ = title;
        alertMessage_ = message;
        refresh();
        co_return;
    }
    InfoDialogRequest request(title, message);
    co_await showInfoDialog(request);
}

void TeenModePasswordDialog::clearAlert()
{
    alertTitle_.reset();
    alertMessage_.reset();
    refresh();
    // The alert's button held the focus. It has to return to the dialog for typed digits to arrive
    // again.
    setFocus(Qt::OtherFocusReason);
}

void TeenModePasswordDialog::closePage()
{
    AppRouter* router = AppRouter::of(this);
    // pop() removes whatever page is on top. If another page was opened over this one during the
    // request, that page would be closed instead, so nothing is popped then.
    if (router && router->topPage() == this)
        router->pop();
}

// Brings every widget in line with the state fields and changes none of them, so it can be called
// after any change, and as often as needed.
void TeenModePasswordDialog::refresh()
{
    const AppLocalizations texts = appTextsOf(this);
    switch (mode_) {
    case Mode::Set:
        if (confirming_) {
            title_->setText(texts.pick("确认青少年模式密码", "Confirm your password"));
            description_->setText(
                texts.pick("请再次输入刚才设置的 4 位数字密码。", "Enter the same 4-digit password again."));
        } else {
            title_->setText(texts.pick("设置青少年模式密码", "Set a teen mode password"));
            description_->setText(texts.pick("请设置 4 位数字密码。关闭青少年模式时，需要输入该密码。",
                                             "Set a 4-digit password. You will need it to turn off teen mode."));
        }
        break;
    case Mode::TurnOff:
        title_->setText(texts.pick("输入密码以关闭", "Enter password to turn off"));
        description_->setText(
            texts.pick("请输入 4 位青少年模式密码。输入正确后，将关闭青少年模式。",
                       "Enter your 4-digit teen mode password. Teen mode turns off when it is correct."));
        break;
    case Mode::Unlock:
        title_->setText(texts.pick("输入密码", "Enter password"));
        description_->setText(texts.pick("请输入密码，解锁青少年模式至公司时区当天结束。",
                                         "Enter your password to unlock teen mode for the rest of today."));
        break;
    }
    for (int index = 0; index < boxes_.size(); ++index)
        static_cast<PinBox*>(boxes_[index])->setFilled(entered_.size() > index);
    progress_->setVisible(busy_);
    if (alert_) {
        // The title alone decides whether the alert shows; showError() and clearAlert() set and
        // reset it together with the message.
        const bool shown = alertTitle_.has_value();
        alertTitleLabel_->setText(alertTitle_.value_or(QString()));
        alertMessageLabel_->setText(alertMessage_.value_or(QString()));
        alertOk_->setText(texts.pick("好的", "OK"));
        alert_->setVisible(shown);
        if (shown) {
            // Comes after the texts are set, since the card's height depends on how they wrap.
            placeAlert();
            alert_->raise();
            alertOk_->setFocus(Qt::OtherFocusReason);
        }
    }
}

void TeenModePasswordDialog::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setTextColor(title_, colors.appBarText);
    setTextColor(description_, colors.secondaryText);
    // One style for all keys, with the pressed colour as their only feedback, as the border is
    // removed.
    const QString keyStyle =
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px; }"
                       "QPushButton:pressed { background: %3; }")
            .arg(cssColor(colors.surface), cssColor(colors.appBarText), cssColor(colors.searchFill));
    for (QPushButton* key : keys_)
        key->setStyleSheet(keyStyle);
    if (alert_) {
        const ShellColors& shell = currentShellColors();
        QPalette palette = alert_->palette();
        // The alert layer fills itself with this role, which dims the keypad behind the card.
        palette.setColor(QPalette::Window, shell.barrier);
        alert_->setPalette(palette);
        // The colours are read when the function runs instead of being captured, and the id
        // selector keeps the border off the labels in the card, which are QFrames too.
        setThemedStyleSheet(alertCard_, [=, this](const AppThemeColors&) {
            return QStringLiteral(
                       "QFrame#teenModeAlertCard { background: %1; border: 1px solid %2; border-radius: 24px; }")
                .arg(cssColor(currentShellColors().surface), cssColor(currentShellColors().line));
        });
        setTextColor(alertTitleLabel_, shell.title);
        setTextColor(alertMessageLabel_, shell.content);
        alertOk_->setStyleSheet(filledButtonStyle(brandAccentColor()));
    }
    update();
}

// Stretches the layer over the whole dialog, so clicks cannot reach the keypad, and centres the
// card in it.
void TeenModePasswordDialog::placeAlert()
{
    if (!alert_)
        return;
    alert_->setGeometry(rect());
    // The card is 310 wide where 24 pixels remain free on each side, narrower otherwise: a dialog
    // of 400 gives 310, one of 320 gives 272. Below 48 the result would be negative and is held at
    // 0.
    const int width = std::max(0, std::min(310, this->width() - 48));
    alertCard_->setFixedWidth(width);
    // Wrapped text needs more height the narrower it gets, so the height is asked for at the final
    // width. The plain size hint serves only a layout that does not depend on width.
    const int height = alertCard_->layout()->hasHeightForWidth() ? alertCard_->layout()->heightForWidth(width)
                                                                 : alertCard_->sizeHint().height();
    alertCard_->setFixedHeight(height);
    alertCard_->move((this->width() - width) / 2, (this->height() - height) / 2);
}

void TeenModePasswordDialog::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // While the alert is up, Return, Enter and Escape close it. The focus is then on its button,
    // and keys the button leaves unhandled travel up through its parents to this handler.
    if (alertTitle_ && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        clearAlert();
        event->accept();
        return;
    }
    // Qt numbers the digit keys in sequence, so the distance from Key_0 is the digit itself: Key_7
    // gives '7'.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Under the alert, digits and Backspace are taken but have no effect, so nothing is typed
        // out of sight.
        if (!alertTitle_)
            enterDigit(QString(QChar('0' + (key - Qt::Key_0))));
        event->accept();
        return;
    }
    if (key == Qt::Key_Backspace) {
        if (!alertTitle_)
            deleteDigit();
        event->accept();
        return;
    }
    // All other keys go to the base class, which ignores them and so offers them to the parent
    // widget.
    QWidget::keyPressEvent(event);
}

void TeenModePasswordDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The dialog can be created before its window is visible, so it asks for the focus whenever it
    // is shown.
    setFocus(Qt::OtherFocusReason);
}

void TeenModePasswordDialog::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the alert covering and centred as the size changes, even while it is hidden; without
    // an alert the call returns at once.
    placeAlert();
}

}  // namespace quillo
