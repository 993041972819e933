/*
 * Takes a company code, shows the organization found for it, and leads on to sign-up or login,
 * with that code or with the personal workspace. Typed text goes to the CompanyCodeViewModel,
 * whose changed signal comes back to refresh; that method alone decides on the lookup ring, the
 * error row, the card and the Continue action. Both ways onward run as detached coroutines that
 * share the view model and hold the screen by QPointer, so a screen closed meanwhile does not
 * navigate. The small widgets at the top read the theme colours while painting, whereas labels get
 * style sheets from the applyColors methods.
 */
#include "lib/screens/auth/register/company_code_screen.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/bounded_wait.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/screens/auth/auth_navigation.h"
#include "lib/screens/auth/auth_page_scaffold.h"
#include "lib/screens/auth/auth_primary_button.h"
#include "lib/screens/auth/auth_symbols.h"
#include "lib/screens/auth/auth_text_field.h"
#include "lib/session/company_code_view_model.h"
#include "lib/session/organization_lookup_error.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("CompanyCodeScreen");

// One of the line symbols at a fixed size, in the colour the page asks for.
class SymbolView : public QWidget {
public:
    // The widget is 4 wider than the symbol, which is drawn at the left: at size 20 it is 24 by 20
    // and the spare 4 lie on the right. Layouts that centre a symbol have to allow for this.
    SymbolView(SymbolDraw draw, int size, QWidget* parent = nullptr) : QWidget(parent), draw_(draw), size_(size)
    {
        setFixedSize(size + 4, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The function is asked on each paint and no colour is kept, so a repaint after a theme change
    // picks up the new one. Without a source the secondary text colour is used.
    void setColorSource(std::function<QColor(const QWidget*)> source)
    {
        color_ = std::move(source);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor color = color_ ? color_(this) : themeColorsOf(this).secondaryText;
        draw_(painter, QRectF(0, 0, size_, size_), color);
    }

private:
    SymbolDraw draw_;
    int size_;
    std::function<QColor(const QWidget*)> color_;
};

// The building of the page's badge; the badge fills its shape with the accent.
QIcon buildingIcon()
{
    QPixmap pixmap(60, 60);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawBuildingSymbol(painter, QRectF(0, 0, 60, 60), Qt::black);
    // Ends the painting before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

// A line, the word "or", a line.
class OrDivider : public QWidget {
public:
    // The label comes from the caller, who keeps a pointer to it to change its words and colour;
    // adding it to the row makes it a child of the divider. The two lines have the same stretch
    // and share the remaining width equally.
    explicit OrDivider(QLabel* label, QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("companyCodeOrDivider"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(12);
        row->addWidget(new Line(this), 1);
        row->addWidget(label);
        row->addWidget(new Line(this), 1);
    }

private:
    class Line : public QWidget {
    public:
        explicit Line(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), themeColorsOf(this).line);
        }
    };
};

// The outlined "Scan invite QR code" button: a QR symbol before the label.
class ScanButton : public QAbstractButton {
public:
    explicit ScanButton(QWidget* parent = nullptr) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("companyCodeScanButton"));
        setCursor(Qt::PointingHandCursor);
        // Reached with the Tab key only: a click does not take the focus away from the code field.
        setFocusPolicy(Qt::TabFocus);
        setFixedHeight(AuthPrimaryButton::kHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(appFont(15, QFont::DemiBold));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        painter.setPen(QPen(colors.line, 1));
        painter.setBrush(isDown() ? colors.searchFill : colors.surface);
        // Half the pen's width is taken off each side, so that the 1 wide outline lies fully
        // inside the widget and is not cut at its edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AuthPrimaryButton::kRadius,
                                AuthPrimaryButton::kRadius);
        const QFontMetrics metrics(font());
        const int symbol = 20;
        const int gap = 10;
        const int textWidth = metrics.horizontalAdvance(text());
        // Centres symbol, gap and text as one group. At a width of 300 with a text of 130, left is
        // (300 - 20 - 10 - 130) / 2 = 70: the symbol covers 70 to 90 and the text starts at 100.
        const int left = (width() - symbol - gap - textWidth) / 2;
        drawQrCodeSymbol(painter, QRectF(left, (height() - symbol) / 2.0, symbol, symbol), colors.primary);
        painter.setPen(colors.appBarText);
        painter.setFont(font());
        // The rectangle is 2 wider than the measured text, which leaves a little room at its end.
        painter.drawText(QRect(left + symbol + gap, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
    }
};

// The "Continue without a company" card: a person in a tinted circle, the
// title and its line, an arrow.
class PersonalCard : public QAbstractButton {
public:
    // A button made of child widgets. The labels, the circle and the symbols let mouse events
    // through, so a press anywhere on the card reaches the button itself.
    explicit PersonalCard(QWidget* parent = nullptr)
        : QAbstractButton(parent), title_(new QLabel()), line_(new QLabel())
    {
        setObjectName(QStringLiteral("companyCodePersonalCard"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // With this policy the size hint is also the least height, so the page may make the card
        // taller but does not squeeze its texts.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        title_->setObjectName(QStringLiteral("companyCodePersonalTitle"));
        line_->setObjectName(QStringLiteral("companyCodePersonalLine"));
        for (QLabel* label : {title_, line_}) {
            // Both labels show their text literally; without this QLabel would guess whether a
            // text is HTML.
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        title_->setFont(appFont(15, QFont::DemiBold));
        line_->setFont(appFont(13));
        auto* person = new SymbolView(&drawPersonSymbol, 22);
        person->setColorSource([](const QWidget* w) { return themeColorsOf(w).primary; });
        auto* circle = new QWidget();
        circle->setObjectName(QStringLiteral("companyCodePersonalCircle"));
        circle->setFixedSize(44, 44);
        circle->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* circleLayout = new QHBoxLayout(circle);
        // The uneven margins make up for the spare 4 of SymbolView: 11 + 26 + 7 = 44 across, so
        // the 22 wide symbol itself has 11 on both sides, as it has above and below.
        circleLayout->setContentsMargins(11, 11, 7, 11);
        circleLayout->addWidget(person);
        circle_ = circle;
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(title_);
        texts->addWidget(line_);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 10, 12);
        row->setSpacing(12);
        row->addWidget(circle, 0, Qt::AlignVCenter);
        row->addLayout(texts, 1);
        row->addWidget(new SymbolView(&drawForwardArrowSymbol, 18), 0, Qt::AlignVCenter);
        connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, [this] { applyColors(); });
        applyColors();
    }

    // The button's own text is never painted, since paintEvent draws only the frame; the labels
    // show the words. The accessible name gives screen readers the title.
    void setTexts(const QString& title, const QString& line)
    {
        setText(title);
        setAccessibleName(title);
        title_->setText(title);
        line_->setText(line);
    }

protected:
    // Draws only the background and the outline, which turns to the accent colour while pressed;
    // the child widgets paint themselves on top.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const AppThemeColors& colors = themeColorsOf(this);
        painter.setPen(QPen(isDown() ? colors.primary : colors.line, 1));
        painter.setBrush(colors.searchFill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

private:
    // The tint is worked out here and copied into the style function, so it belongs to the theme
    // of this call; the themeChanged connection runs the method again to renew it.
    void applyColors()
    {
        const AppThemeColors& colors = themeColorsOf(this);
        QColor tint = colors.primary;
        tint.setAlphaF(0.12);
        setThemedStyleSheet(circle_, [=, this](const AppThemeColors&) {
            // The rule names the circle's object name, so it does not spread to the symbol inside.
            // A radius of 22 is half of the 44 side and gives a full circle. The tint goes through
            // cssColor because QColor::name() would drop its alpha.
            return QStringLiteral("QWidget#companyCodePersonalCircle { background: %1;"
                                  " border-radius: 22px; }")
                .arg(cssColor(tint));
        });
        setThemedStyleSheet(title_, [=, this](const AppThemeColors& themed) {
            return QStringLiteral("color: %1;").arg(themed.appBarText.name());
        });
        setThemedStyleSheet(line_, [=, this](const AppThemeColors& themed) {
            return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
        });
    }

    QLabel* title_;
    QLabel* line_;
    QWidget* circle_ = nullptr;
};

// The check mark of the organization card.
class CheckMark : public QWidget {
public:
    explicit CheckMark(QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("organizationCardCheck"));
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const AppThemeColors& colors = themeColorsOf(this);
        // The colours are read on each paint, so a repaint is enough to follow the theme.
        drawCheckCircleSymbol(painter, QRectF(rect()), colors.primary, colors.onPrimary);
    }
};

}  // namespace

// Starts with empty labels; setOrganization fills them, and the screen's refresh decides whether
// the card is seen.
OrganizationCard::OrganizationCard(QWidget* parent)
    : QWidget(parent), initials_(new QLabel()), name_(new QLabel()), code_(new QLabel())
{
    setObjectName(QStringLiteral("organizationCard"));
    initials_->setObjectName(QStringLiteral("organizationCardInitials"));
    name_->setObjectName(QStringLiteral("organizationCardName"));
    code_->setObjectName(QStringLiteral("organizationCardCode"));
    // Name, initials and code come from a lookup and are shown literally, so markup characters in
    // them stay visible as characters.
    for (QLabel* label : {initials_, name_, code_})
        label->setTextFormat(Qt::PlainText);
    initials_->setFixedSize(44, 44);
    initials_->setAlignment(Qt::AlignCenter);
    initials_->setFont(appFont(16, QFont::Bold));
    name_->setFont(appFont(16, QFont::Bold));
    name_->setWordWrap(true);
    code_->setFont(appFont(13));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(name_);
    texts->addWidget(code_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(initials_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(new CheckMark(this), 0, Qt::AlignVCenter);
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &OrganizationCard::applyColors);
    applyColors();
}

// Replaces all three texts together, so the card never mixes two organizations. It does not show
// the card.
void OrganizationCard::setOrganization(const OrganizationLookupResult& organization)
{
    initials_->setText(organization.initials);
    name_->setText(organization.name);
    code_->setText(organization.code);
}

void OrganizationCard::applyColors()
{
    const AppThemeColors& colors = themeColorsOf(this);
    QColor tint = colors.primary;
    tint.setAlphaF(0.12);
    setThemedStyleSheet(initials_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("background: %1; color: %2; border-radius: 12px;")
            .arg(cssColor(tint), themed.primary.name());
    });
    setThemedStyleSheet(name_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.appBarText.name());
    });
    setThemedStyleSheet(code_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    // The outline and the fill come from paintEvent and not from a style sheet, so they need a
    // repaint of their own.
    update();
}

void OrganizationCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.setPen(QPen(colors.primary, 1.2));
    painter.setBrush(colors.surface);
    // The inset is half of the 1.2 wide pen, which keeps the accent outline inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 16, 16);
}

CompanyCodeScreen::CompanyCodeScreen(bool continueToLogin, bool showBackButton, QWidget* parent)
    : QWidget(parent), continueToLogin_(continueToLogin), showBackButton_(showBackButton)
{
    setObjectName(QStringLiteral("companyCodeScreen"));
    auto& locator = ServiceLocator::instance();
    // Without a registered view model the page still opens, but Continue gets no action and the
    // personal card does nothing when clicked.
    if (locator.isRegistered<CompanyCodeViewModel>())
        viewModel_ = locator.get<CompanyCodeViewModel>();

    badge_ = new AuthIconBadge(buildingIcon());
    titleBlock_ = new AuthTitleBlock(QString(), QString());
    fieldLabel_ = new QLabel();
    fieldLabel_->setObjectName(QStringLiteral("companyCodeFieldLabel"));
    fieldLabel_->setTextFormat(Qt::PlainText);
    fieldLabel_->setFont(appFont(14, QFont::DemiBold));

    auto* building = new SymbolView(&drawBuildingSymbol, 20);
    codeField_ = new AuthTextField(QStringLiteral("ACME-DESIGN"), building);
    codeField_->setObjectName(QStringLiteral("companyCodeField"));
    ring_ = new ActivitySpinner(18, 2, codeField_);
    ring_->setObjectName(QStringLiteral("companyCodeLookupRing"));
    // The ring goes at the end of the field's own row. The cast is not checked at run time, so it
    // relies on AuthTextField using a QHBoxLayout.
    static_cast<QHBoxLayout*>(codeField_->layout())->addWidget(ring_, 0, Qt::AlignVCenter);
    // Hidden until refresh sees a lookup under way; the error row and the card below start hidden
    // in the same way.
    ring_->hide();

    errorRow_ = new QWidget();
    errorRow_->setObjectName(QStringLiteral("companyCodeError"));
    auto* errorSymbol = new SymbolView(&drawErrorSymbol, 18);
    errorSymbol->setColorSource([](const QWidget* w) { return themeColorsOf(w).error; });
    errorLabel_ = new QLabel();
    errorLabel_->setObjectName(QStringLiteral("companyCodeErrorText"));
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setWordWrap(true);
    errorLabel_->setFont(appFont(13));
    auto* errorLayout = new QHBoxLayout(errorRow_);
    errorLayout->setContentsMargins(4, 0, 0, 0);
    errorLayout->setSpacing(6);
    errorLayout->addWidget(errorSymbol, 0, Qt::AlignTop);
    errorLayout->addWidget(errorLabel_, 1);
    errorRow_->hide();

    card_ = new OrganizationCard();
    card_->hide();
    orLabel_ = new QLabel();
    orLabel_->setObjectName(QStringLiteral("companyCodeOr"));
    orLabel_->setTextFormat(Qt::PlainText);
    orLabel_->setFont(appFont(13));
    auto* divider = new OrDivider(orLabel_);
    scan_ = new ScanButton();
    connect(scan_, &QAbstractButton::clicked, this, [this] {
        const QString label = appTextsOf(this).pick("扫描邀请二维码", "Scan invite QR code");
        showToast(label);
    });
    personal_ = new PersonalCard();
    connect(personal_, &QAbstractButton::clicked, this, &CompanyCodeScreen::continuePersonal);

    // Label and action start empty: retranslate sets the first, refresh the second.
    continue_ = new AuthPrimaryButton(QString(), {});
    continue_->setObjectName(QStringLiteral("companyCodeContinue"));
    hint_ = new QLabel();
    hint_->setObjectName(QStringLiteral("companyCodeHint"));
    hint_->setTextFormat(Qt::PlainText);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    hint_->setFont(appFont(13));
    auto* footer = new QWidget();
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(0, 8, 0, 0);
    footerLayout->setSpacing(12);
    footerLayout->addWidget(continue_);
    footerLayout->addWidget(hint_);

    // Label, field and error row form one block with its own spacing of 8, so the error stays
    // close to the field it belongs to.
    auto* fieldGroup = new QWidget();
    auto* fieldLayout = new QVBoxLayout(fieldGroup);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    fieldLayout->setSpacing(8);
    fieldLayout->addWidget(fieldLabel_);
    fieldLayout->addWidget(codeField_);
    fieldLayout->addWidget(errorRow_);

    scaffold_ = new AuthPageScaffold({badge_, titleBlock_, fieldGroup, card_, divider, scan_, personal_}, footer);
    // The button exists even when it is not shown, so backButton() and its accessible name work in
    // both cases.
    scaffold_->backButton()->setVisible(showBackButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);

    if (viewModel_) {
        // Filled before textChanged is connected, so taking over a code the view model already
        // holds does not send it back as if it had been typed.
        codeField_->lineEdit()->setText(viewModel_->code());
        connect(viewModel_.get(), &ViewModelBase::changed, this, &CompanyCodeScreen::refresh);
    }
    connect(codeField_->lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        // Only a text that differs from the view model's code is passed on.
        if (viewModel_ && text != viewModel_->code())
            viewModel_->setCode(text);
    });
    // refresh is needed after retranslate because the text of a shown error also depends on the
    // language.
    new TextsWatcher(this, [this] {
        retranslate();
        refresh();
    });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &CompanyCodeScreen::applyColors);
    // The three calls touch almost every widget made above, so they come last; refresh then brings
    // the page in line with whatever state the view model already has.
    retranslate();
    applyColors();
    refresh();
}

CompanyCodeScreen::~CompanyCodeScreen()
{
    // The field stops reaching the view model first; a lookup already sent
    // still runs to its end.
    disconnect(codeField_->lineEdit(), nullptr, this, nullptr);
    // A coroutine still running has its own shared pointer, so the object outlives this call and
    // the screen until that coroutine ends.
    if (viewModel_)
        viewModel_->dispose();
}

QAbstractButton* CompanyCodeScreen::backButton() const
{
    return scaffold_->backButton();
}

// Sets the words that depend on the language alone; the error text is left to refresh, which knows
// whether there is one.
void CompanyCodeScreen::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    titleBlock_->setTexts(texts.pick("输入公司代码", "Enter company code"),
                          texts.pick("公司管理员或团队负责人会提供此代码，以便您注册到正确的工作空间。",
                                     "Your company admin or team lead gives you this code so you sign up to the right "
                                     "workspace."));
    fieldLabel_->setText(texts.pick("公司-团队代码", "Company-team code"));
    orLabel_->setText(texts.pick("或", "or"));
    scan_->setText(texts.pick("扫描邀请二维码", "Scan invite QR code"));
    scan_->setAccessibleName(scan_->text());
    // The cast holds because the constructor puts a PersonalCard, and nothing else, into this
    // member.
    static_cast<PersonalCard*>(personal_)->setTexts(
        texts.pick("不加入公司，继续", "Continue without a company"),
        texts.pick("个人账号，不关联任何公司，之后可用代码加入。",
                   "Personal account, not linked to any company. Join one later with a code."));
    continue_->setLabel(texts.pick("继续", "Continue"));
    hint_->setText(texts.pick("没有代码？可作为个人用户继续，或联系公司管理员。",
                              "No code? Continue as a personal user, or ask your company admin."));
    backButton()->setAccessibleName(texts.pick("返回", "Back"));
}

// Colours only the labels that stand directly on the page. The cards listen to the theme
// themselves, and the symbols ask for their colour while painting.
void CompanyCodeScreen::applyColors()
{
    setThemedStyleSheet(fieldLabel_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.appBarText.name());
    });
    setThemedStyleSheet(errorLabel_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.error.name());
    });
    setThemedStyleSheet(orLabel_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    setThemedStyleSheet(hint_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    update();
}

// Derives the page's changing parts from the view model; a null one counts as no lookup, no error
// and no result. Runs after each change in the view model, so it must not write to the view model
// itself.
void CompanyCodeScreen::refresh()
{
    const CompanyCodeViewModel* model = viewModel_.get();
    ring_->setVisible(model && model->loading());
    const std::optional<QString> error = model ? model->errorMessage() : std::nullopt;
    // The label is written only when there is an error; otherwise an old text stays in it, unseen,
    // because the row is hidden.
    if (error)
        errorLabel_->setText(companyCodeErrorText(*error, appTextsOf(this)));
    errorRow_->setVisible(error.has_value());
    codeField_->setErrorMarked(error.has_value());
    // A result alone is not enough: with a field of only spaces the card is hidden even if the
    // view model still holds an earlier organization.
    const bool showCard = model && model->result() && !model->code().trimmed().isEmpty();
    if (showCard)
        card_->setOrganization(*model->result());
    card_->setVisible(showCard);
    // loading and navigating are shown apart: the first turns the ring in the field, the second
    // makes Continue busy and takes its action away, so a second click starts nothing.
    const bool navigating = model && model->navigating();
    continue_->setBusy(navigating);
    const bool enabled = model && model->canContinue() && !navigating;
    continue_->setAction(enabled ? std::function<void()>([this] { submit(); }) : std::function<void()>());
}

void CompanyCodeScreen::submit()
{
    if (!viewModel_)
        return;
    // continueToLogin_ is passed by value, so the coroutine need not ask the screen for it after
    // the wait.
    startDetached(runContinue(QPointer<CompanyCodeScreen>(this), viewModel_, continueToLogin_), kTag,
                  QStringLiteral("continue"));
}

// Goes on only if the view model agrees and the screen still exists; otherwise it ends without a
// word, and whatever the page shows comes from refresh.
QCoro::Task<void> CompanyCodeScreen::runContinue(QPointer<CompanyCodeScreen> screen,
                                                 std::shared_ptr<CompanyCodeViewModel> model, bool toLogin)
{
    const bool leave = co_await model->continueWithCode();
    if (!leave || !screen)
        co_return;
    const std::optional<OrganizationLookupResult> organization = model->result();
    // The login route gets just the code, or none without a result. The register route gets the
    // whole organization, from which goToRegister takes the code.
    if (toLogin) {
        std::optional<QString> code;
        if (organization)
            code = organization->code;
        goToLogin(code);
    } else {
        goToRegister(organization, std::nullopt);
    }
}

// Ignores a click while an earlier one is still being handled or while a lookup for the typed code
// runs. The flag is set before the coroutine starts, so a quick second click finds it.
void CompanyCodeScreen::continuePersonal()
{
    if (!viewModel_ || personalBusy_ || viewModel_->loading())
        return;
    personalBusy_ = true;
    startDetached(runPersonal(QPointer<CompanyCodeScreen>(this), viewModel_, continueToLogin_), kTag,
                  QStringLiteral("personal workspace"));
}

// Looks up the fixed personal code through the same view model as a typed one, so its changed
// signal can update the page meanwhile. It navigates only with a result and with the screen still
// open.
QCoro::Task<void> CompanyCodeScreen::runPersonal(QPointer<CompanyCodeScreen> screen,
                                                 std::shared_ptr<CompanyCodeViewModel> model, bool toLogin)
{
    const QString code = CompanyCodeViewModel::kPersonalWorkspaceCode;
    // Keeps an exception for later: co_await is not allowed inside a catch block, and the wait
    // below has to happen after a failure too.
    std::exception_ptr failure;
    try {
        co_await model->lookup(code);
        if (screen && model->result()) {
            // Login takes the personal code directly. Register gets it as the code with no
            // organization, so that page is opened without a company record.
            if (toLogin)
                goToLogin(code);
            else
                goToRegister(std::nullopt, code);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Keeps personalBusy_ set for a while after the lookup has ended, whether it worked or not, so
    // further clicks on the card are ignored during that time.
    co_await waitFor(kPersonalBusy);
    if (screen)
        screen->personalBusy_ = false;
    // Thrown again only after the flag is cleared, so a failure does not leave the card blocked.
    if (failure)
        std::rethrow_exception(failure);
}

// An explicit code wins over the organization's. Continue passes an organization with code "ABC"
// and no explicit code: the route gets "ABC" and the record as extra. The personal card passes
// only a code: the route gets that code and extra stays an empty QVariant.
void CompanyCodeScreen::goToRegister(const std::optional<OrganizationLookupResult>& organization,
                                     const std::optional<QString>& code)
{
    std::optional<QString> tenantCode = code;
    if (!tenantCode && organization)
        tenantCode = organization->code;
    QVariant extra;
    if (organization)
        extra = QVariant::fromValue(*organization);
    auto pushed = pushRoute(withTenantCode(QStringLiteral("/register"), tenantCode), extra);
    (void)pushed;
}

void CompanyCodeScreen::goToLogin(const std::optional<QString>& code)
{
    // The namespace is needed: a plain goToLogin would find this method again and call itself
    // without end.
    quillo::goToLogin(code);
}

// Turns the known lookup messages into one translated text, ignoring case and outer spaces. Any
// other message is returned as it came, untrimmed and in its own language.
QString companyCodeErrorText(const QString& message, const AppLocalizations& texts)
{
    const QString normalized = message.trimmed();
    for (const QString& fixed : {OrganizationLookupError::kNotFound, CompanyCodeViewModel::kCompanyNotFound,
                                 OrganizationLookupError::kInvalidResponse, OrganizationLookupError::kApiUrlUnavailable,
                                 OrganizationLookupError::kUnableToConnect}) {
        if (normalized.compare(fixed, Qt::CaseInsensitive) == 0)
            return texts.pick("公司代码无效", "Invalid company code");
    }
    return message;
}

}  // namespace quillo
