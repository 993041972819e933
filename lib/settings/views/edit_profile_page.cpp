/*
 * Builds the account page, which shows the user's profile as rows and, once editing starts, swaps
 * them for a card of text fields and pickers. State lives in members such as editing_, the
 * start... values and the username check flags. Handlers change those members and then call
 * rebuild(), which writes the whole screen from them and from the view model. Loading, saving, the
 * username check and the sheets are coroutines run through startDetached, and after an await they
 * look at a QPointer before touching the page again. A generation counter drops answers to
 * username checks that a later edit or a save has overtaken.
 */
#include "lib/settings/views/edit_profile_page.h"

#include "lib/app/app_appearance.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/user_avatar.h"
#include "lib/base/clock.h"
#include "lib/base/date_skeleton.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/settings/profile_view_model.h"
#include "lib/settings/views/active_sessions_page.h"
#include "lib/settings/views/change_password_page.h"
#include "lib/settings/views/counter_text_field.h"
#include "lib/settings/views/delete_account_page.h"
#include "lib/settings/views/edit_profile_sheets.h"
#include "lib/settings/views/profile_photo_change.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("EditProfilePage");

// Start time of the latest username check, held in a function-local static and so shared by all
// pages of the process. Closing the page and opening it again therefore doesn't reset the spacing
// between checks; forgetLastNicknameCheck() does.
std::optional<std::chrono::microseconds>& lastCheckStart()
{
    static std::optional<std::chrono::microseconds> start;
    return start;
}

// A tappable line: the label at the left, the value at the right in up to
// two lines (lighter for a placeholder), a chevron; or, as a picker, the
// label above the value in a rounded box.
class AccountRow : public QAbstractButton {
public:
    enum class Look { Row, Picker };

    // The look is fixed for the row's life and decides the height in two places that must agree,
    // here and in sizeHint(): 52 for a row, 60 for a picker. The picker needs the extra height
    // because its value line ends at y = 52.
    AccountRow(Look look, const QString& name, QWidget* parent) : QAbstractButton(parent), look_(look)
    {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(look == Look::Row ? 52 : 60);
    }

    // Keeps the label twice: label_ is what paintEvent draws, while setText gives the same words
    // to the QAbstractButton base. The placeholder flag is stored apart from the value because a
    // placeholder carries real text too, such as "Not set".
    void setTexts(const QString& label, const QString& value, bool placeholder)
    {
        label_ = label;
        value_ = value;
        placeholder_ = placeholder;
        setText(label);
        update();
    }
    // Asks for no repaint, so it belongs before the first show; buildSecurity() calls it right
    // after construction. It colours the label of the Row look and has no effect on a Picker.
    void setDestructive(bool destructive) { destructive_ = destructive; }
    QString value() const { return value_; }
    bool placeholder() const { return placeholder_; }
    QSize sizeHint() const override { return {320, look_ == Look::Row ? 52 : 60}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        const QColor labelColor = destructive_ ? currentShellColors().destructive : colors.appBarText;
        QColor valueColor = colors.secondaryText;
        // Set before the branch on the look because both looks draw a placeholder with this
        // fainter colour.
        if (placeholder_)
            valueColor.setAlphaF(0.55);
        if (look_ == Look::Picker) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(colors.pageBackground);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
            painter.setFont(appFont(12, QFont::DemiBold));
            painter.setPen(colors.secondaryText);
            painter.drawText(QRect(12, 8, width() - 24, 18), Qt::AlignLeft | Qt::AlignVCenter, label_);
            painter.setFont(appFont(15));
            painter.setPen(placeholder_ ? valueColor : colors.appBarText);
            // The picker's value has one line, so a long text is cut with an ellipsis; the row
            // look below wraps instead.
            const QString shown = painter.fontMetrics().elidedText(value_, Qt::ElideRight, width() - 24);
            painter.drawText(QRect(12, 28, width() - 24, 24), Qt::AlignLeft | Qt::AlignVCenter, shown);
            return;
        }
        painter.setFont(appFont(15));
        painter.setPen(labelColor);
        // The label takes a third of the width, capped at 140. For a width of 320 that is 106, so
        // the value box starts at 130 and is 150 wide, ending at 280; the last 40 pixels are left
        // for the chevron, which is centred at 298.
        const int labelWidth = std::min(140, width() / 3);
        painter.drawText(QRect(16, 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
        const QRect valueBox(16 + labelWidth + 8, 4, width() - labelWidth - 16 - 8 - 40, height() - 8);
        painter.setPen(valueColor);
        painter.drawText(valueBox, Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap, value_);
        painter.save();
        painter.translate(width() - 22, height() / 2.0);
        // The only chevron symbol used here points left, so the painter is moved to the symbol's
        // centre and turned by half a circle to make it point right. The save and restore around
        // it keep the transform from leaking into later drawing.
        painter.rotate(180);
        drawChevronLeftSymbol(painter, QRectF(-7, -7, 14, 14), colors.secondaryText);
        painter.restore();
    }

private:
    Look look_;
    QString label_;
    QString value_;
    bool placeholder_ = false;
    bool destructive_ = false;
};

// A small flat text or symbol button of the app bar and the captions.
class BarButton : public QAbstractButton {
public:
    // Back and Check are drawn as symbols in a fixed 40 x 40 button; None means that the button
    // shows its text and takes its width from it.
    enum class Symbol { None, Back, Check };

    BarButton(Symbol symbol, const QString& name, QWidget* parent) : QAbstractButton(parent), symbol_(symbol)
    {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        if (symbol_ != Symbol::None)
            return {40, 40};
        // Measured with the same font that paintEvent uses, plus 8 pixels of room at either side.
        // The two fonts must stay equal, or the text no longer fits the button.
        return {QFontMetrics(appFont(14, QFont::DemiBold)).horizontalAdvance(text()) + 16, 32};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        QColor color = symbol_ == Symbol::Back ? colors.appBarText : colors.primary;
        // The widget draws itself entirely, so nothing else would show the disabled state, for
        // example on the save tick when canSave() is false.
        if (!isEnabled())
            color.setAlphaF(0.35);
        const QRectF box = QRectF(rect()).adjusted(10, 10, -10, -10);
        if (symbol_ == Symbol::Back) {
            drawChevronLeftSymbol(painter, box, color);
        } else if (symbol_ == Symbol::Check) {
            painter.setPen(roundStrokePen(color, 2.4));
            // In the 40 x 40 button the box runs from 10 to 30, so the tick goes from (11, 20)
            // down to (17, 27) and up to (29, 13).
            painter.drawLine(QPointF(box.left() + 1, box.center().y()), QPointF(box.left() + 7, box.bottom() - 3));
            painter.drawLine(QPointF(box.left() + 7, box.bottom() - 3), QPointF(box.right() - 1, box.top() + 3));
        } else {
            painter.setFont(appFont(14, QFont::DemiBold));
            painter.setPen(color);
            painter.drawText(rect(), Qt::AlignCenter, text());
        }
    }

private:
    Symbol symbol_;
};

// Plain text format matters for labels that show user data, such as the profile name: with Qt's
// automatic detection, a name that looks like markup would be rendered as rich text.
QLabel* textLabel(const QString& name, int pixelSize, int weight, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(appFont(pixelSize, weight));
    return label;
}

// The object name is more than a test handle: restyle() builds each card's style sheet selector
// from it, so a card needs a name of its own.
QFrame* card(const QString& name, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    return frame;
}

// A style sheet colour: the app's style sheet outranks palettes.
void setTextColor(QWidget* widget, const QColor& color)
{
    setThemedStyleSheet(widget, [=](const AppThemeColors& themed) {
        return QStringLiteral("color: %1; background: transparent;").arg(cssColor(themeTextColor(color, themed)));
    });
}

// The members hold rows as QAbstractButton because AccountRow is local to this source file. The
// cast is unchecked, as AccountRow has no Q_OBJECT for qobject_cast to work with, so pass only
// buttons created as AccountRow: rows_, securityRows_ and the two pickers.
AccountRow* asRow(QAbstractButton* button)
{
    return static_cast<AccountRow*>(button);
}

}  // namespace

// ---------------------------------------------------------------- static helpers

QString EditProfilePage::joinedText(const AppLocalizations& texts, const std::optional<QDateTime>& createdAt)
{
    // A missing or unreadable date gives an empty string, which rebuild() takes as the sign to
    // hide the label.
    if (!createdAt || !createdAt->isValid())
        return QString();
    // A moment in time, so it is shown in the user's zone, unlike the birthday:
    // 2024-03-31T20:00:00Z reads as "Joined 2024/04/01" at UTC+8.
    return texts.pick("加入于 ", "Joined ") + createdAt->toLocalTime().toString(QStringLiteral("yyyy/MM/dd"));
}

std::optional<QDate> EditProfilePage::birthdayDateOf(const std::optional<QDateTime>& birthday)
{
    if (!birthday || !birthday->isValid())
        return std::nullopt;
    // The date in the record's own offset: "1990-05-01T00:00:00Z" is 1 May
    // wherever the user is.
    return birthday->date();
}

QString EditProfilePage::birthdayText(const AppLocalizations& texts, const QDate& date)
{
    const QString localeTag = texts.isChinese() ? QStringLiteral("zh-CN") : QStringLiteral("en-US");
    // The formatter takes a date and time, and noon is a time that daylight saving changes leave
    // alone. Midnight is skipped on some days in some zones, which could make the value invalid or
    // move it.
    return formatDateSkeleton(QDateTime(date, QTime(12, 0)), QStringLiteral("yMMMd"), localeTag);
}

std::optional<std::chrono::microseconds> EditProfilePage::lastNicknameCheckStart()
{
    return lastCheckStart();
}

void EditProfilePage::forgetLastNicknameCheck()
{
    lastCheckStart().reset();
}

// ---------------------------------------------------------------- page start and end

EditProfilePage::EditProfilePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("editProfilePage"));
    setFocusPolicy(Qt::StrongFocus);
    // The fields are created without a parent and before the rest, since buildEditingCard() later
    // adopts them into its card.
    displayName_ = new CounterTextField(kDisplayNameLimit, 1);
    displayName_->setObjectName(QStringLiteral("displayNameField"));
    username_ = new CounterTextField(kNicknameLimit, 1);
    username_->setObjectName(QStringLiteral("usernameField"));
    username_->setPrefix(QStringLiteral("@"));
    bio_ = new CounterTextField(kBioLimit, 3);
    bio_->setObjectName(QStringLiteral("bioField"));
    connect(displayName_, &CounterTextField::textEdited, this, [this] {
        // The same guard stands in all three handlers. fillFromProfile() runs only while editing_
        // is false, so text that the page itself writes into a field can't be taken for the user's
        // typing.
        if (!editing_ || !isVisible())
            return;
        displayNameError_ = validateDisplayName(displayName_->text(), appTextsOf(this));
        rebuild();
    });
    connect(bio_, &CounterTextField::textEdited, this, [this] {
        if (!editing_ || !isVisible())
            return;
        bioError_ = validateBio(bio_->text(), appTextsOf(this));
        rebuild();
    });
    connect(username_, &CounterTextField::textEdited, this, [this] {
        if (!editing_ || !isVisible())
            return;
        // Unlike the other two fields, the username needs more than a local validation: this also
        // cancels the running check and may schedule a new one.
        onNicknameChanged();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("editProfileBar"));
    bar->setFixedHeight(56);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 0, 12, 0);
    back_ = new BarButton(BarButton::Symbol::Back, QStringLiteral("editProfileBack"), bar);
    connect(back_, &QAbstractButton::clicked, this, &EditProfilePage::goBack);
    title_ = textLabel(QStringLiteral("editProfileTitle"), 17, QFont::DemiBold, bar);
    title_->setAlignment(Qt::AlignCenter);
    save_ = new BarButton(BarButton::Symbol::Check, QStringLiteral("editProfileSave"), bar);
    connect(save_, &QAbstractButton::clicked, this,
            [this] { startDetached(save(), kTag, QStringLiteral("profile save")); });
    saveSpinner_ = new ActivitySpinner(20, 2.5, bar);
    saveSpinner_->setObjectName(QStringLiteral("editProfileSaveSpinner"));
    barLayout->addWidget(back_);
    barLayout->addWidget(title_, 1);
    barLayout->addWidget(save_);
    barLayout->addWidget(saveSpinner_);
    layout->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("editProfileScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#editProfileScroll { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("editProfileContent"));
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(10);
    column->addWidget(buildHeader());
    auto* captionRow = new QHBoxLayout();
    personalCaption_ = textLabel(QStringLiteral("personalInfoCaption"), 12, QFont::DemiBold, content);
    edit_ = new BarButton(BarButton::Symbol::None, QStringLiteral("editProfileEdit"), content);
    connect(edit_, &QAbstractButton::clicked, this, &EditProfilePage::startEditing);
    captionRow->setContentsMargins(4, 8, 0, 0);
    captionRow->addWidget(personalCaption_, 1);
    captionRow->addWidget(edit_);
    column->addLayout(captionRow);
    column->addWidget(buildReadOnlyCard());
    column->addWidget(buildEditingCard());
    column->addWidget(buildSecurity());
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    // Must come before retranslate() below, which ends in rebuild() and reads the view model
    // there. The click handlers connected by the build methods read viewModel_ only when they run,
    // so building the widgets first is fine.
    viewModel_ = ServiceLocator::instance().get<ProfileViewModel>();
    connect(viewModel_.get(), &ViewModelBase::changed, this, &EditProfilePage::onViewModelChanged);
    new TextsWatcher(this, [this] { retranslate(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, [this] { restyle(); });
    retranslate();
    restyle();
    // The load may outlive the page, so it gets a QPointer to the page and its own share of the
    // view model instead of a plain this.
    startDetached(runLoad(QPointer<EditProfilePage>(this), viewModel_), kTag, QStringLiteral("profile load"));
}

EditProfilePage::~EditProfilePage()
{
    // Dropped first, so no username check is started while the page is being taken down.
    pendingCheck_.reset();
    if (viewModel_) {
        // Disconnected before dispose(), so a change announced during disposal can't run
        // onViewModelChanged() on a page that is half gone.
        disconnect(viewModel_.get(), nullptr, this, nullptr);
        viewModel_->dispose();
    }
    // The fields are children of the editing card and go with the page.
    disconnect(displayName_, nullptr, this, nullptr);
    // ~QWidget deletes the child widgets after this class's members have been destroyed, but
    // connections to the page last until ~QObject. Cutting them here keeps a field's late signal
    // from running a handler that reads dead members.
    disconnect(username_, nullptr, this, nullptr);
    disconnect(bio_, nullptr, this, nullptr);
}

QCoro::Task<void> EditProfilePage::runLoad(QPointer<EditProfilePage> page, std::shared_ptr<ProfileViewModel> viewModel)
{
    auto loading = viewModel->load();
    co_await std::move(loading);
    // The await can last longer than the page; the QPointer is null once the page has been
    // destroyed.
    if (!page)
        co_return;
    // Means that the load has ended, not that it brought a profile. Code that needs the data asks
    // for both, as startEditing() and the read-only rows in rebuild() do.
    page->loaded_ = true;
    page->onViewModelChanged();
}

QWidget* EditProfilePage::buildHeader()
{
    auto* header = card(QStringLiteral("editProfileHeaderCard"), this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    avatar_ = new UserAvatar(UserAvatarConfig{.size = 52}, header);
    avatar_->setObjectName(QStringLiteral("editProfileAvatar"));
    avatar_->setFixedSize(52, 52);
    row->addWidget(avatar_);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    name_ = textLabel(QStringLiteral("editProfileName"), 17, QFont::Bold, header);
    joined_ = textLabel(QStringLiteral("editProfileJoined"), 13, QFont::Normal, header);
    texts->addWidget(name_);
    texts->addWidget(joined_);
    row->addLayout(texts, 1);
    changePhoto_ = new BarButton(BarButton::Symbol::None, QStringLiteral("editProfileChangePhoto"), header);
    connect(changePhoto_, &QAbstractButton::clicked, this,
            [this] { startDetached(changeProfilePhoto(this, viewModel_), kTag, QStringLiteral("photo change")); });
    photoSpinner_ = new ActivitySpinner(18, 2, header);
    photoSpinner_->setObjectName(QStringLiteral("editProfilePhotoSpinner"));
    row->addWidget(changePhoto_);
    row->addWidget(photoSpinner_);
    // Cards listed in cards_ get their background and rounded corners from restyle(), so each new
    // card has to be added here as well.
    cards_ << header;
    return header;
}

QWidget* EditProfilePage::buildReadOnlyCard()
{
    readOnlyCard_ = card(QStringLiteral("editProfileReadOnlyCard"), this);
    auto* column = new QVBoxLayout(readOnlyCard_);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    // The order is the contract with row(), which uses the Row value as an index into rows_. A row
    // added or moved here needs the same change in the enum, or rebuild() writes texts into the
    // wrong rows.
    const char* names[] = {"displayNameRow", "usernameRow", "bioRow", "birthdayRow", "genderRow"};
    for (const char* name : names) {
        auto* entry = new AccountRow(AccountRow::Look::Row, QString::fromLatin1(name), readOnlyCard_);
        // Every row opens the same editor; the tapped row isn't passed on, so no particular field
        // is singled out.
        connect(entry, &QAbstractButton::clicked, this, &EditProfilePage::startEditing);
        rows_ << entry;
        column->addWidget(entry);
    }
    cards_ << readOnlyCard_;
    return readOnlyCard_;
}

QWidget* EditProfilePage::buildEditingCard()
{
    editingCard_ = card(QStringLiteral("editProfileEditingCard"), this);
    auto* column = new QVBoxLayout(editingCard_);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    for (CounterTextField* field : {displayName_, username_, bio_}) {
        // From here on the card, and through it the page, owns the fields that the constructor
        // created without a parent.
        field->setParent(editingCard_);
        column->addWidget(field);
    }
    auto* pickers = new QHBoxLayout();
    pickers->setSpacing(12);
    birthdayPicker_ = new AccountRow(AccountRow::Look::Picker, QStringLiteral("birthdayPicker"), editingCard_);
    genderPicker_ = new AccountRow(AccountRow::Look::Picker, QStringLiteral("genderPicker"), editingCard_);
    connect(birthdayPicker_, &QAbstractButton::clicked, this,
            [this] { startDetached(showBirthdaySheet(), kTag, QStringLiteral("birthday sheet")); });
    connect(genderPicker_, &QAbstractButton::clicked, this,
            [this] { startDetached(showGenderSheet(), kTag, QStringLiteral("gender sheet")); });
    pickers->addWidget(birthdayPicker_, 1);
    pickers->addWidget(genderPicker_, 1);
    column->addLayout(pickers);
    // Hidden from the start because editing_ begins as false in effect; rebuild() then shows
    // either this card or the read-only card and the security section.
    editingCard_->hide();
    cards_ << editingCard_;
    return editingCard_;
}

QWidget* EditProfilePage::buildSecurity()
{
    securitySection_ = new QWidget(this);
    securitySection_->setObjectName(QStringLiteral("editProfileSecurity"));
    auto* column = new QVBoxLayout(securitySection_);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(10);
    securityCaption_ = textLabel(QStringLiteral("securityCaption"), 12, QFont::DemiBold, securitySection_);
    securityCaption_->setContentsMargins(4, 0, 0, 0);
    column->addWidget(securityCaption_);
    auto* rowsCard = card(QStringLiteral("editProfileSecurityCard"), securitySection_);
    auto* rowsColumn = new QVBoxLayout(rowsCard);
    rowsColumn->setContentsMargins(0, 4, 0, 4);
    rowsColumn->setSpacing(0);
    const char* names[] = {"changePasswordRow", "loginDevicesRow", "deleteAccountRow"};
    // The index serves three purposes: the name, the red colour of the last row and the
    // SecurityRow value that openSecurityRow() receives. Names and enum must therefore keep the
    // same order.
    for (int index = 0; index < 3; ++index) {
        auto* entry = new AccountRow(AccountRow::Look::Row, QString::fromLatin1(names[index]), rowsCard);
        entry->setDestructive(index == 2);
        const auto which = static_cast<SecurityRow>(index);
        connect(entry, &QAbstractButton::clicked, this, [this, which] { openSecurityRow(which); });
        securityRows_ << entry;
        rowsColumn->addWidget(entry);
    }
    column->addWidget(rowsCard);
    cards_ << rowsCard;
    return securitySection_;
}

// ---------------------------------------------------------------- state

QAbstractButton* EditProfilePage::row(Row which) const
{
    // QList::value gives a null pointer for an index outside the list, so nothing here reads out
    // of bounds. Callers such as rowValue() dereference the result and rely on the row being
    // there.
    return rows_.value(static_cast<int>(which));
}

QString EditProfilePage::rowValue(Row which) const
{
    return asRow(row(which))->value();
}

bool EditProfilePage::rowShowsPlaceholder(Row which) const
{
    return asRow(row(which))->placeholder();
}

QAbstractButton* EditProfilePage::securityRow(SecurityRow which) const
{
    return securityRows_.value(static_cast<int>(which));
}

// The one form in which usernames are compared, checked and sent: "  Alice " becomes "alice".
// startUsername_ is stored in this form too, so a change of case or outer spaces alone doesn't
// count as an edit.
QString EditProfilePage::trimmedUsername() const
{
    return username_->text().trimmed().toLower();
}

QDate EditProfilePage::today() const
{
    // Goes through the app's clock instead of the system's, and the resulting date is in local
    // time: 2024-12-31T17:00Z is already 1 January 2025 at UTC+8.
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(appClock().wallNow());
    return QDateTime::fromMSecsSinceEpoch(wall.count()).date();
}

bool EditProfilePage::changed() const
{
    // Outside editing there is nothing to lose, so goBack() leaves without a question.
    if (!editing_)
        return false;
    // Texts are compared trimmed, as fillFromProfile() stored them and as save() sends them.
    // Typing "Ann " over "Ann" is no change and starts no request.
    return displayName_->text().trimmed() != startDisplayName_ || trimmedUsername() != startUsername_ ||
           bio_->text().trimmed() != startBio_ || birthday_ != startBirthday_ || gender_ != startGender_;
}

bool EditProfilePage::canSave() const
{
    // An unknown availability, from a check that is waiting, running or failed, doesn't block
    // saving; only a definite "taken" does. Comparing with an optional holding false makes that
    // distinction, since an empty optional differs from it.
    return !viewModel_->saving() && !displayNameError_ && !usernameError_ && !bioError_ &&
           usernameAvailable_ != std::optional<bool>(false);
}

void EditProfilePage::onViewModelChanged()
{
    if (!viewModel_->profile())
        return;
    // While the user edits, changes in the view model refresh the screen but leave the fields
    // alone; refilling them would wipe out what has been typed.
    if (!editing_)
        fillFromProfile();
    rebuild();
}

// Copies the profile into the fields and takes the start values that changed() and save() compare
// against. Call it only while editing_ is false, because it discards the user's input and because
// the edit handlers use that flag to ignore the setText calls.
void EditProfilePage::fillFromProfile()
{
    const std::optional<MyProfile>& profile = viewModel_->profile();
    if (!profile)
        return;
    const QString displayName = profile->displayName.value_or(QString()).trimmed();
    const QString nickname = profile->nickname.value_or(QString()).trimmed();
    displayName_->setText(displayName.isEmpty() ? nickname : displayName);
    username_->setText(nickname);
    bio_->setText(profile->bio.value_or(QString()));
    birthday_ = birthdayDateOf(profile->birthday);
    gender_ = parseGender(profile->gender);
    startDisplayName_ = displayName_->text().trimmed();
    startUsername_ = trimmedUsername();
    startBio_ = bio_->text().trimmed();
    startBirthday_ = birthday_;
    startGender_ = gender_;
    displayNameError_.reset();
    usernameError_.reset();
    bioError_.reset();
    usernameAvailable_.reset();
    usernameCheckFailed_ = false;
}

void EditProfilePage::startEditing()
{
    // Repeated calls would refill the fields and lose input, and without a loaded profile there
    // would be no start values to compare with.
    if (editing_ || !loaded_ || !viewModel_->profile())
        return;
    // Runs before editing_ is set, so that the setText calls inside it stay behind the handlers'
    // guard.
    fillFromProfile();
    editing_ = true;
    rebuild();
}

void EditProfilePage::leaveEditing()
{
    // Cleared before the refill for the same guard. Withdrawing closingAllowed_ as well makes
    // goBack() ask again in a later round of editing.
    editing_ = false;
    closingAllowed_ = false;
    fillFromProfile();
    rebuild();
}

// ---------------------------------------------------------------- the username check

void EditProfilePage::onNicknameChanged()
{
    // Two steps retire the previous check: dropping the timer stops one that hasn't started, and
    // the new generation makes one that is already waiting for its answer discard it.
    pendingCheck_.reset();
    ++checkGeneration_;
    const QString candidate = trimmedUsername();
    checkingUsername_ = false;
    usernameCheckFailed_ = false;
    // A name that fails the local rules is never sent to the server. The earlier availability is
    // cleared too, since it was about another text.
    if (const std::optional<QString> error = validateNickname(candidate, appTextsOf(this))) {
        usernameError_ = error;
        usernameAvailable_.reset();
        rebuild();
        return;
    }
    usernameError_.reset();
    // The user's own name would be reported as taken by a plain lookup, so it is accepted without
    // asking. rebuild() shows no "available" note or tick for it.
    if (candidate == startUsername_) {
        usernameAvailable_ = true;
        rebuild();
        return;
    }
    usernameAvailable_.reset();
    std::chrono::milliseconds delay = kCheckDelay;
    // Keeps check starts at least kCheckSpacing apart. If the last one began within that span, the
    // wait is what remains of it instead of kCheckDelay: after a third of the span, two thirds are
    // left. The clamp holds the result between zero and the full span.
    if (const std::optional<std::chrono::microseconds> last = lastCheckStart()) {
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(appClock().now() - *last);
        if (since <= kCheckSpacing)
            delay = std::clamp(kCheckSpacing - since, std::chrono::milliseconds(0), kCheckSpacing);
    }
    QPointer<EditProfilePage> self(this);
    // The spent timer stays held until the next change or the page's end.
    pendingCheck_ = appClock().start(delay, [self, candidate] {
        if (self)
            startDetached(runNicknameCheck(self, candidate), kTag, QStringLiteral("username check"));
    });
    rebuild();
}

QCoro::Task<void> EditProfilePage::runNicknameCheck(QPointer<EditProfilePage> page, QString candidate)
{
    if (!page || page->trimmedUsername() != candidate)
        co_return;
    // Remembered, not raised: only an edit or a save raises the generation, so a different value
    // after the await means that this answer is out of date.
    const int generation = page->checkGeneration_;
    // Recorded when the request starts, not when it ends, so the spacing doesn't depend on how
    // slow the server is.
    lastCheckStart() = appClock().now();
    page->checkingUsername_ = true;
    page->rebuild();
    // The local share keeps the view model object alive during the request even when the page is
    // destroyed meanwhile.
    std::shared_ptr<ProfileViewModel> viewModel = page->viewModel_;
    std::optional<NicknameAvailability> answer;
    std::exception_ptr failure;
    try {
        auto call = viewModel->checkNicknameAvailable(candidate);
        answer = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    // Leaves without resetting checkingUsername_ on purpose: whoever raised the generation has
    // already reset it, and a newer check may have set it again.
    if (!page || page->checkGeneration_ != generation)
        co_return;
    const AppLocalizations texts = appTextsOf(page);
    if (answer) {
        page->usernameAvailable_ = answer->available;
        if (answer->available)
            page->usernameError_.reset();
        else
            page->usernameError_ =
                texts.pick("该用户名已被使用，请换一个", "This username is already taken. Try another one.");
        page->usernameCheckFailed_ = false;
    } else {
        // Failures split in two. One that gives a message sets it as the field's error, which also
        // turns canSave() off. One without, such as an exception that is no ApiError, only sets
        // the "could not check" note, and saving stays possible.
        const std::optional<ApiError> error = toApiError(failure);
        page->usernameAvailable_.reset();
        std::optional<QString> message;
        if (error)
            message = error->message();
        page->usernameError_ = message;
        page->usernameCheckFailed_ = !message.has_value();
    }
    page->checkingUsername_ = false;
    page->rebuild();
}

// ---------------------------------------------------------------- save

QCoro::Task<void> EditProfilePage::save()
{
    // Guards against a second tap while a save is under way, and against a call when there is no
    // form to save.
    if (!editing_ || viewModel_->saving())
        co_return;
    QPointer<EditProfilePage> self(this);
    displayName_->clearFocusOfEditor();
    username_->clearFocusOfEditor();
    bio_->clearFocusOfEditor();
    // Ends the username check as onNicknameChanged() does, so that a late answer can't overwrite
    // the errors set below or touch the form after the save.
    pendingCheck_.reset();
    ++checkGeneration_;
    checkingUsername_ = false;
    const AppLocalizations texts = appTextsOf(this);
    const QString nickname = trimmedUsername();
    // All three are validated before any of them stops the save, so the user sees every error at
    // once.
    displayNameError_ = validateDisplayName(displayName_->text(), texts);
    usernameError_ = validateNickname(nickname, texts);
    bioError_ = validateBio(bio_->text(), texts);
    if (displayNameError_ || usernameError_ || bioError_) {
        rebuild();
        co_return;
    }
    // A "taken" result that the check has already delivered is honoured without another request.
    // If no answer is known, the save goes ahead and the server's nicknameTaken code is handled
    // below.
    if (usernameAvailable_ == std::optional<bool>(false) && nickname != startUsername_) {
        usernameError_ = texts.pick("该用户名已被使用，请换一个", "This username is already taken. Try another one.");
        rebuild();
        co_return;
    }
    // Nothing to send: the page returns to the read-only view with no request and no toast.
    if (!changed()) {
        leaveEditing();
        co_return;
    }
    ProfileUpdate update;
    const QString displayName = displayName_->text().trimmed();
    const QString bio = bio_->text().trimmed();
    // Only fields that differ from their start value are put into the update; the others stay as
    // ProfileUpdate creates them.
    if (displayName != startDisplayName_)
        update.displayName = std::optional<QString>(displayName);
    if (nickname != startUsername_)
        update.nickname = std::optional<QString>(nickname);
    if (bio != startBio_)
        update.bio = std::optional<QString>(bio);
    if (gender_ != startGender_) {
        std::optional<QString> wire;
        if (gender_)
            wire = genderWireText(*gender_);
        // Assigned even when wire is empty, which is the case where the user has cleared a stored
        // gender. This differs from an unchanged gender, for which the member isn't touched at
        // all. The birthday below works the same way.
        update.gender = wire;
    }
    if (birthday_ != startBirthday_) {
        std::optional<QString> wire;
        if (birthday_)
            wire = birthday_->toString(QStringLiteral("yyyy-MM-dd"));
        update.birthday = wire;
    }
    std::shared_ptr<ProfileViewModel> viewModel = viewModel_;
    // Removes errors left over from an earlier attempt. The request hasn't started yet, so the
    // spinner appears with a later rebuild, once saving() is true.
    rebuild();
    auto saving = viewModel->saveProfile(std::move(update));
    const bool saved = co_await std::move(saving);
    // Everything used after this point is either behind this test or a local copy: texts and
    // viewModel were taken before the await.
    if (!self)
        co_return;
    if (saved) {
        // Refills the fields from the view model, which also makes the current profile the new
        // starting point.
        leaveEditing();
        showToast(texts.pick("资料已更新", "Profile updated"));
        co_return;
    }
    const std::optional<QString> code = viewModel->saveErrorCode();
    // Matches the code anywhere within the text. The result is shown at the username field instead
    // of in a toast, and usernameAvailable_ = false keeps the save button disabled until the name
    // is edited.
    if (code && code->contains(QStringLiteral("nicknameTaken"))) {
        usernameAvailable_ = false;
        usernameError_ = texts.pick("该用户名已被使用，请换一个", "This username is already taken. Try another one.");
        rebuild();
        co_return;
    }
    const std::optional<QString> fallback =
        texts.pick("保存个人资料失败，请稍后重试", "Unable to save your profile. Try again.");
    // The result may be empty, and then no toast is shown. In either case editing_ stays true, so
    // the user's input is kept for another try.
    const std::optional<QString> message = errorMessageOf(viewModel->lastError(), fallback);
    rebuild();
    if (message)
        showToast(*message);
}

// ---------------------------------------------------------------- sheets

QCoro::Task<void> EditProfilePage::showGenderSheet()
{
    if (!editing_) {
        startEditing();
        co_return;
    }
    QPointer<EditProfilePage> self(this);
    auto picking = pickProfileGender(this, gender_);
    // Two levels of optional: the outer one is empty when the sheet was closed without a choice,
    // and the inner one is empty when the choice was to have no gender. Only the first leaves
    // gender_ as it was.
    const std::optional<std::optional<ProfileGender>> picked = co_await std::move(picking);
    if (!self || !picked)
        co_return;
    gender_ = *picked;
    rebuild();
}

QCoro::Task<void> EditProfilePage::showBirthdaySheet()
{
    if (!editing_) {
        startEditing();
        co_return;
    }
    QPointer<EditProfilePage> self(this);
    const QDate latest = today();
    auto picking = pickBirthday(this, birthday_, latest);
    // Read like the gender result: no outer value means no choice, while an outer value with
    // nothing inside clears the birthday.
    const std::optional<std::optional<QDate>> picked = co_await std::move(picking);
    if (!self || !picked)
        co_return;
    birthday_ = *picked;
    rebuild();
}

// ---------------------------------------------------------------- leaving

QCoro::Task<void> EditProfilePage::confirmDiscardProfileChanges()
{
    QPointer<EditProfilePage> self(this);
    const AppLocalizations texts = appTextsOf(this);
    ConfirmDialogRequest request;
    request.title = texts.pick("放弃更改？", "Discard changes?");
    request.message = texts.pick("尚未保存的个人资料更改将会丢失。", "Your unsaved profile changes will be lost.");
    request.confirmLabel = texts.pick("放弃更改", "Discard changes");
    request.cancelLabel = texts.pick("继续编辑", "Continue editing");
    request.destructive = true;
    auto asking = showConfirmDialog(std::move(request));
    const bool confirmed = co_await std::move(asking);
    // The page can be destroyed or hidden while the dialog is open, and then there is nothing left
    // to close.
    if (!confirmed || !self || !self->isVisible())
        co_return;
    // Lets a further goBack() through without a second question while the deferred close is still
    // pending.
    self->closingAllowed_ = true;
    // After the dialog's own frame has gone.
    QTimer::singleShot(0, self.data(), [self] {
        if (self)
            self->close();
    });
}

void EditProfilePage::goBack()
{
    if (changed() && !closingAllowed_) {
        startDetached(confirmDiscardProfileChanges(), kTag, QStringLiteral("discard changes"));
        return;
    }
    close();
}

// Hides QWidget::close(), which isn't virtual: a call through a QWidget pointer would run Qt's
// version and neither emit closeRequested nor pop the route.
void EditProfilePage::close()
{
    emit closeRequested();
    // Pops only when this page is on top, so that a late close can't remove another page that has
    // been pushed over it. Without a router the signal alone announces the wish to leave.
    if (AppRouter* router = AppRouter::of(this); router && router->canPop() && router->topPage() == this)
        router->pop();
}

void EditProfilePage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A theme change reaches the page as a new application palette.
    if (event->type() == QEvent::PaletteChange && !restyling_) {
        // restyle() sets style sheets, which can itself bring a PaletteChange to the page. The
        // flag stops that event from calling restyle() again without end.
        restyling_ = true;
        restyle();
        restyling_ = false;
    }
}

void EditProfilePage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), themeColorsOf(nullptr).pageBackground);
}

void EditProfilePage::openSecurityRow(SecurityRow which)
{
    AppRouter* router = AppRouter::of(this);
    // The page may not sit inside a router's widget tree; the app-wide router is used then. If
    // there is none either, the method returns before a page is created.
    if (!router)
        router = AppRouter::instance();
    if (!router)
        return;
    // Plain pages of this feature, without route names. The password page
    // works on this page's view model, which stays this page's.
    QWidget* page = nullptr;
    switch (which) {
    case SecurityRow::ChangePassword: page = new ChangePasswordPage(viewModel_); break;
    case SecurityRow::LoginDevices: page = new ActiveSessionsPage(); break;
    case SecurityRow::DeleteAccount: page = new DeleteAccountPage(); break;
    }
    auto pushed = router->pushPage(page);
    (void)pushed;
}

// ---------------------------------------------------------------- screen

void EditProfilePage::rebuild()
{
    // Derives every visible part from the current state and keeps no memory of what was shown
    // before, so it may be called at any time after viewModel_ is set. Code that changes a state
    // member has to call it, or the screen stays behind.
    const AppLocalizations texts = appTextsOf(this);
    const std::optional<MyProfile>& profile = viewModel_->profile();
    const bool saving = viewModel_->saving();
    const QString notSet = texts.pick("未设置", "Not set");

    save_->setVisible(editing_ && !saving);
    save_->setEnabled(canSave());
    saveSpinner_->setVisible(editing_ && saving);

    QString headerName;
    if (profile) {
        // The display name wins and the nickname fills in when it is empty or only spaces, the
        // same rule as in fillFromProfile(). This uses the stored profile, so the header doesn't
        // follow the typing.
        headerName = profile->displayName.value_or(QString()).trimmed();
        if (headerName.isEmpty())
            headerName = profile->nickname.value_or(QString()).trimmed();
    }
    name_->setText(headerName);
    avatar_->setConfig(
        UserAvatarConfig{.name = headerName, .avatarUrl = profile ? profile->avatarUrl : std::nullopt, .size = 52});
    const QString joined = profile ? joinedText(texts, profile->createdAt) : QString();
    joined_->setText(joined);
    joined_->setVisible(!joined.isEmpty());
    // A running save blocks the photo button too, so the two operations aren't started side by
    // side from this page.
    const bool photoBusy = viewModel_->uploadingAvatar() || saving;
    changePhoto_->setEnabled(!photoBusy);
    changePhoto_->setVisible(!photoBusy);
    photoSpinner_->setVisible(photoBusy);

    edit_->setVisible(!editing_);
    readOnlyCard_->setVisible(!editing_);
    editingCard_->setVisible(editing_);
    securitySection_->setVisible(!editing_);

    // Read-only rows: placeholders until the page's own load has finished.
    const bool shown = loaded_ && profile.has_value();
    const QString nickname = shown ? profile->nickname.value_or(QString()).trimmed() : QString();
    const QString bio = shown ? profile->bio.value_or(QString()).trimmed() : QString();
    const std::optional<QDate> storedBirthday = shown ? birthdayDateOf(profile->birthday) : std::nullopt;
    const std::optional<ProfileGender> storedGender = shown ? parseGender(profile->gender) : std::nullopt;
    asRow(row(Row::DisplayName))->setTexts(texts.pick("昵称", "Display name"), shown ? headerName : QString(), false);
    asRow(row(Row::Username))
        ->setTexts(texts.pick("用户名", "Username"), nickname.isEmpty() ? notSet : QStringLiteral("@") + nickname,
                   nickname.isEmpty());
    asRow(row(Row::Bio))
        ->setTexts(texts.pick("个性签名", "Bio"), bio.isEmpty() ? texts.pick("暂无签名", "No bio yet") : bio,
                   bio.isEmpty());
    asRow(row(Row::Birthday))
        ->setTexts(texts.pick("出生日期", "Date of birth"),
                   storedBirthday ? birthdayText(texts, *storedBirthday) : notSet, !storedBirthday);
    asRow(row(Row::Gender))
        ->setTexts(texts.pick("性别", "Gender"), storedGender ? genderLabel(*storedGender, texts) : notSet,
                   !storedGender);

    // The editing card.
    displayName_->setError(displayNameError_);
    bio_->setError(bioError_);
    username_->setError(usernameError_);
    // "Available" is worth showing only for a new name. Going back to one's own name sets
    // usernameAvailable_ to true as well, but should give neither a note nor a tick.
    const bool availableNew = usernameAvailable_ == std::optional<bool>(true) && trimmedUsername() != startUsername_;
    std::optional<QString> note;
    // The order sets the priority: a failed check comes before a running one, and that before a
    // positive answer. With none of them the note is cleared.
    if (usernameCheckFailed_)
        note = texts.pick("暂时无法检查用户名，保存时仍会验证",
                          "Could not check this username now. It will still be checked when you save.");
    else if (checkingUsername_)
        note = texts.pick("正在检查用户名…", "Checking username…");
    else if (availableNew)
        note = texts.pick("用户名可用", "Username is available");
    username_->setNote(note);
    CounterTextField::Mark mark = CounterTextField::Mark::None;
    if (checkingUsername_)
        mark = CounterTextField::Mark::Spinner;
    else if (availableNew)
        mark = CounterTextField::Mark::Check;
    username_->setMark(mark);
    // The pickers show the values being edited, birthday_ and gender_, whereas the rows above show
    // the stored profile.
    asRow(birthdayPicker_)
        ->setTexts(texts.pick("出生日期", "Date of birth"), birthday_ ? birthdayText(texts, *birthday_) : notSet,
                   !birthday_);
    asRow(genderPicker_)
        ->setTexts(texts.pick("性别", "Gender"), gender_ ? genderLabel(*gender_, texts) : notSet, !gender_);
}

void EditProfilePage::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    // The form errors follow the language; a server's text stays as it came.
    if (editing_) {
        // Only an error that is already showing is worked out again; a change of language must not
        // bring up an error that the user hasn't met yet.
        if (displayNameError_)
            displayNameError_ = validateDisplayName(displayName_->text(), texts);
        if (bioError_)
            bioError_ = validateBio(bio_->text(), texts);
        // Tells the sources of a username error apart: if the name fails the local rules, that
        // text is made again; if it is known to be taken, that one is. What remains came from the
        // server and can't be translated here.
        if (usernameError_ && validateNickname(trimmedUsername(), texts))
            usernameError_ = validateNickname(trimmedUsername(), texts);
        else if (usernameError_ && usernameAvailable_ == std::optional<bool>(false))
            usernameError_ =
                texts.pick("该用户名已被使用，请换一个", "This username is already taken. Try another one.");
    }
    title_->setText(texts.pick("账号", "Account"));
    save_->setToolTip(texts.pick("保存更改", "Save changes"));
    changePhoto_->setText(texts.pick("更换头像", "Change photo"));
    personalCaption_->setText(texts.pick("个人信息", "PERSONAL INFO"));
    edit_->setText(texts.pick("编辑", "Edit"));
    securityCaption_->setText(texts.pick("安全", "SECURITY"));
    displayName_->setLabel(texts.pick("昵称", "Display name"));
    displayName_->setHint(texts.pick("输入显示名称", "Enter your display name"));
    username_->setLabel(texts.pick("用户名", "Username"));
    username_->setHint(texts.pick("用户名", "username"));
    bio_->setLabel(texts.pick("个性签名", "Bio"));
    bio_->setHint(texts.pick("添加简介", "Add a short bio"));
    // The security rows depend on nothing but the language, so their texts are set here and not in
    // rebuild().
    asRow(securityRow(SecurityRow::ChangePassword))
        ->setTexts(texts.pick("修改密码", "Change password"), QString(), false);
    asRow(securityRow(SecurityRow::LoginDevices))
        ->setTexts(texts.pick("登录设备", "Login devices"), texts.pick("活跃会话", "Active sessions"), false);
    asRow(securityRow(SecurityRow::DeleteAccount))
        ->setTexts(texts.pick("注销账号", "Delete account"), QString(), false);
    // These two buttons compute their size hint from their text, so a new language changes the
    // width they ask for.
    for (QAbstractButton* button : {edit_, changePhoto_})
        button->updateGeometry();
    // Last, because the profile rows, pickers and notes take their wording from rebuild(), which
    // also displays the errors renewed above.
    rebuild();
}

void EditProfilePage::restyle()
{
    // The application's palette: the cards' own style sheets colour theirs.
    const AppThemeColors& colors = themeColorsOf(nullptr);
    for (QWidget* frame : cards_) {
        setThemedStyleSheet(frame, [=, this](const AppThemeColors& themed) {
            // Selecting by object name limits the rule to the card itself. QLabel derives from
            // QFrame, so a bare QFrame selector would give the labels inside the card a background
            // and rounded corners too.
            return QStringLiteral("QFrame#%1 { background: %2; border-radius: 16px; }")
                .arg(frame->objectName(), cssColor(themed.surface));
        });
    }
    for (CounterTextField* field : {displayName_, username_, bio_})
        field->refreshColors();
    setTextColor(title_, colors.appBarText);
    setTextColor(name_, colors.appBarText);
    setTextColor(joined_, colors.secondaryText);
    setTextColor(personalCaption_, colors.secondaryText);
    setTextColor(securityCaption_, colors.secondaryText);
    update();
}

}  // namespace quillo
