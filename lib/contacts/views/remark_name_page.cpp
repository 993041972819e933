/*
 * Builds the page that edits a friend's remark name and keeps its widgets in step with a
 * RemarkNameViewModel. Typed text goes from the field through onTextChanged() into the view model,
 * and refresh() carries the view model's state back into the widgets. Whatever writes the field
 * from code blocks its signals, so the two directions never feed each other. save() is a coroutine
 * that can outlive the page, so it works on its own references and looks at a shared alive flag
 * before it touches the page again.
 */
#include "lib/contacts/views/remark_name_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/clear_text_field.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/contacts/reports.h"
#include "lib/transport/repositories/contact_repositories.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("RemarkNamePage");
constexpr int kSpinnerSize = 18;
constexpr int kPanelWidth = 560;

// Answers null for a type that is not registered instead of asking the locator for it, so the page
// can be built without these services and the view model receives the null.
template <typename T> std::shared_ptr<T> located()
{
    ServiceLocator& locator = ServiceLocator::instance();
    if (!locator.isRegistered<T>())
        return nullptr;
    return locator.get<T>();
}

// The top bar of AppBackButton with the Save button (or its ring) at the end.
class RemarkNameBar : public AppBackButton {
public:
    RemarkNameBar(QString title, QWidget* body, QWidget* parent)
        : AppBackButton(std::move(title), body, QStringLiteral("/chats"), parent)
    {
    }
    // Takes over both widgets as children. They have to be set together and not null:
    // resizeEvent() tests only save_ and then uses spinner_ as well.
    void setTrailing(QWidget* save, QWidget* spinner)
    {
        save_ = save;
        spinner_ = spinner;
        save_->setParent(this);
        spinner_->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base lays out its own bar first. A resize can come before setTrailing(), when there
        // is nothing to place yet.
        AppBackButton::resizeEvent(event);
        if (!save_)
            return;
        // No layout manages these two, so they are sized and placed by hand. In a bar 400 wide, a
        // Save button of 60 starts at 328 and the 18 wide ring at 362. The ring ends 20 from the
        // edge, just where Save's text ends: its margin of 12 plus the 8 of padding in its style.
        save_->adjustSize();
        save_->move(width() - 12 - save_->width(), (kBarHeight - save_->height()) / 2);
        spinner_->move(width() - 20 - spinner_->width(), (kBarHeight - spinner_->height()) / 2);
    }

private:
    QWidget* save_ = nullptr;
    QWidget* spinner_ = nullptr;
};

// A cross in a filled circle, in the muted text colour.
QIcon clearIcon(const QColor& color)
{
    QPixmap pixmap(36, 36);
    // A new pixmap holds undefined pixels, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is changed and copied into the icon.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QRectF(3, 3, 30, 30));
        painter.setPen(roundStrokePen(Qt::white, 3));
        painter.drawLine(QPointF(13, 13), QPointF(23, 23));
        painter.drawLine(QPointF(23, 13), QPointF(13, 23));
    }
    // Set after painting, so the coordinates above count real pixels. The 36 pixels then show as
    // an icon of 18 by 18 units, sharp on dense screens.
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}

}  // namespace

RemarkNamePage::RemarkNamePage(RemarkNameArgs args, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("remarkNamePage"));
    // One copy serves as the view model's starting value and as the field's first text, so
    // refresh() finds both equal at the start.
    const std::optional<QString> current = args.currentRemark;
    viewModel_ = std::make_shared<RemarkNameViewModel>(std::move(args.userId), current, located<FriendsRepository>(),
                                                       located<FriendRemarkStore>());
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);

    auto* body = new QWidget();
    auto* centred = new QHBoxLayout(body);
    centred->setContentsMargins(24, 16, 24, 24);
    auto* panel = new QWidget(body);
    panel->setMaximumWidth(kPanelWidth);
    centred->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    field_ = new QLineEdit(current.value_or(QString()), panel);
    field_->setObjectName(QStringLiteral("remarkNameField"));
    field_->setFont(appFont(16));
    field_->setMinimumHeight(48);
    setThemedStyleSheet(field_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid transparent;"
                              " border-radius: 12px; padding: 0 8px 0 14px; }"
                              " QLineEdit:focus { border: 2px solid %3; }")
            .arg(themed.searchFill.name(), themed.searchText.name(), themed.primary.name());
    });
    clear_ = field_->addAction(clearIcon(colors.secondaryText), QLineEdit::TrailingPosition);
    clear_->setObjectName(QStringLiteral("remarkNameClear"));
    clear_->setToolTip(texts.pick("清除", "Clear"));
    column->addWidget(field_);
    note_ = new QLabel(texts.pick("备注名仅自己可见", "Only you can see this remark name"), panel);
    note_->setObjectName(QStringLiteral("remarkNameNote"));
    note_->setTextFormat(Qt::PlainText);
    note_->setFont(appFont(13));
    QPalette notePalette = note_->palette();
    notePalette.setColor(QPalette::WindowText, colors.secondaryText);
    note_->setPalette(notePalette);
    column->addWidget(note_);
    column->addStretch(1);

    auto* bar = new RemarkNameBar(texts.pick("设置备注名", "Set remark name"), body, this);
    back_ = bar->backButton();
    auto* saveButton = new QPushButton(texts.pick("保存", "Save"));
    saveButton->setObjectName(QStringLiteral("remarkNameSave"));
    saveButton->setFlat(true);
    saveButton->setFont(appFont(16, QFont::DemiBold));
    saveButton->setCursor(Qt::PointingHandCursor);
    setThemedStyleSheet(saveButton, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 8px; }"
                              " QPushButton:disabled { color: %2; }")
            .arg(themed.primary.name(), themed.secondaryText.name());
    });
    save_ = saveButton;
    spinner_ = new ActivitySpinner(kSpinnerSize, 2);
    spinner_->setObjectName(QStringLiteral("remarkNameSaving"));
    spinner_->setFixedSize(kSpinnerSize, kSpinnerSize);
    bar->setTrailing(save_, spinner_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);

    // Connected only after the field has its first text, so building the page does not count as an
    // edit.
    connect(field_, &QLineEdit::textChanged, this, &RemarkNamePage::onTextChanged);
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        // Return does not pass through the Save button and so is not stopped by its disabled
        // state; the check is made here.
        if (viewModel_->canSave())
            startDetached(save(), kTag, QStringLiteral("save"));
    });
    connect(clear_, &QAction::triggered, this, &RemarkNamePage::clearInput);
    connect(save_, &QAbstractButton::clicked, this, [this] { startDetached(save(), kTag, QStringLiteral("save")); });
    connect(viewModel_.get(), &ViewModelBase::changed, this, &RemarkNamePage::refresh);
    // Comes last because it needs the view model and all the widgets. It also settles which of
    // Save and the ring is seen first.
    refresh();
}

// The flag is shared with any save() still waiting, which reads it on resuming. It is cleared
// before dispose(), so whatever that sets off already finds the page marked as gone.
RemarkNamePage::~RemarkNamePage()
{
    *alive_ = false;
    viewModel_->dispose();
}

void RemarkNamePage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show takes the focus; a later one, such as after the window was minimised,
    // leaves it where the user put it.
    if (focused_)
        return;
    focused_ = true;
    field_->setFocus(Qt::OtherFocusReason);
    // Puts the cursor behind the existing remark without selecting it, so typing adds to the name
    // rather than replacing it.
    field_->end(false);
}

void RemarkNamePage::onTextChanged(const QString& text)
{
    // The limit counts what users see as one character, so a pasted or typed
    // emoji across the limit stays whole or goes entirely.
    if (graphemeCount(text) > kMaxCharacters) {
        // Read before setText(), which moves the cursor to the end. With 50 characters in the
        // field and one more typed at position 10, the cursor stands at 11, the last character
        // drops off and the cursor goes back to 11. The min() covers a cursor beyond the shortened
        // text.
        const int cursor = field_->cursorPosition();
        const QString kept = leadingGraphemes(text, kMaxCharacters);
        const QSignalBlocker quiet(field_);
        field_->setText(kept);
        field_->setCursorPosition(std::min(cursor, static_cast<int>(kept.size())));
        // The blocked signal cannot tell the view model, so it is told here. This has to come
        // before refresh(), which would otherwise see a difference and put the old text back.
        viewModel_->setText(kept);
        refresh();
        return;
    }
    viewModel_->setText(text);
    refresh();
}

void RemarkNamePage::clearInput()
{
    // The icon is disabled while saving, but clearInput() is public and can be called without it.
    if (viewModel_->saving())
        return;
    clearTextField(field_);
    viewModel_->setText(QString());
    refresh();
}

// Shows the view model's state in the widgets and writes nothing back, so it can run any number of
// times.
void RemarkNamePage::refresh()
{
    const RemarkNameViewModel& vm = *viewModel_;
    // Written only on a real difference, since setText() moves the cursor to the end and would
    // disturb ordinary typing.
    if (field_->text() != vm.text()) {
        // The view model adopted the server's value.
        const QSignalBlocker quiet(field_);
        field_->setText(vm.text());
    }
    field_->setEnabled(!vm.saving());
    clear_->setVisible(!field_->text().isEmpty());
    clear_->setEnabled(!vm.saving());
    save_->setEnabled(vm.canSave());
    // Save and the ring share one place in the bar, and exactly one of them is visible.
    save_->setVisible(!vm.saving());
    spinner_->setVisible(vm.saving());
}

QCoro::Task<void> RemarkNamePage::save()
{
    // The local copies live in the coroutine's frame: the view model stays alive until its save
    // ends, and the flag can be read even after the page is destroyed.
    const std::shared_ptr<RemarkNameViewModel> viewModel = viewModel_;
    if (!viewModel->canSave())
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    auto saving = viewModel->save();
    const std::optional<RemarkUpdateResult> result = co_await std::move(saving);
    // Until this check passes, neither `this` nor a member may be touched.
    if (!*alive)
        co_return;
    if (result) {
        AppRouter* router = AppRouter::of(this);
        // Pops only while this page is on top; otherwise the pop would take away another page.
        // Popping may end this page, so nothing of it is used afterwards.
        if (router && router->canPop() && router->topPage() == this)
            router->pop(QVariant::fromValue(*result));
        co_return;
    }
    const AppLocalizations texts = appTextsOf(this);
    const QString fallback = texts.pick("保存备注名失败", "Couldn't save this remark name");
    // No text means that this failure is not shown to the user.
    if (const std::optional<QString> text = errorMessageOf(viewModel->lastError(), fallback))
        showToast(*text);
}

}  // namespace quillo
