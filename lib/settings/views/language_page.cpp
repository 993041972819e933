/*
 * Builds a searchable list of languages and keeps its names, check marks and visible rows in step
 * with the app's locale and theme. Rows and options_ are parallel lists: the entry at one index
 * describes the row at the same index, and index 0 is the suggested language. A click only sets
 * appLocaleNotifier; the marks move when retranslate() next runs, which reads the options again,
 * hands them to the rows and ends in applyFilter(). restyle() finishes with retranslate() because
 * the rows take their label colours in setOption().
 */
#include "lib/settings/views/language_page.h"

#include "lib/app/app_appearance.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/settings/views/settings_components.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace quillo {

// The labels start empty and the row is unmarked until the first setOption(); code_ stays as given
// here.
LanguageRow::LanguageRow(QString code, QWidget* parent) : QAbstractButton(parent), code_(std::move(code))
{
    setObjectName(QStringLiteral("languageRow"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(sizeHint().height());
    native_ = new QLabel(this);
    native_->setObjectName(QStringLiteral("languageNativeName"));
    native_->setFont(appFont(15, QFont::Bold));
    localized_ = new QLabel(this);
    localized_->setObjectName(QStringLiteral("languageLocalizedName"));
    localized_->setFont(appFont(12));
    // The labels cover most of the button, so they let mouse events through; otherwise a press on
    // the text would not reach the button. Plain text keeps any markup characters in a name
    // literal.
    for (QLabel* label : {native_, localized_}) {
        label->setTextFormat(Qt::PlainText);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto* column = new QVBoxLayout(this);
    // The right margin of 56 keeps the text clear of the mark drawn in paintEvent(): 16 to the
    // edge, 22 for the mark and 18 of gap.
    column->setContentsMargins(16, 10, 56, 10);
    column->setSpacing(2);
    column->addWidget(native_);
    column->addWidget(localized_);
}

QString LanguageRow::nativeName() const
{
    return native_->text();
}

QString LanguageRow::localizedName() const
{
    return localized_->text();
}

// The option's code is not compared with code_, so the caller must pass the option that belongs to
// this row. It also has to run after a theme change, since the label colours are set here.
void LanguageRow::setOption(const LanguageOption& option, bool current)
{
    native_->setText(option.nativeName);
    localized_->setText(option.localizedName);
    setAccessibleName(option.nativeName);
    current_ = current;
    const AppThemeColors& colors = themeColorsOf(this);
    QPalette palette = native_->palette();
    palette.setColor(QPalette::WindowText, colors.appBarText);
    native_->setPalette(palette);
    palette.setColor(QPalette::WindowText, colors.secondaryText);
    localized_->setPalette(palette);
    // The mark is painted by hand, so a change of current_ shows only after a repaint.
    update();
}

void LanguageRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    // A 22-pixel square, 16 from the right edge and centred vertically: in a row of 320 by 64 it
    // starts at x 282, y 21.
    const QRectF mark(width() - 16 - 22, (height() - 22) / 2.0, 22, 22);
    if (current_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primary);
        painter.drawEllipse(mark);
        painter.setBrush(colors.onPrimary);
        // Taking 7 off each side of 22 leaves a dot 8 wide.
        painter.drawEllipse(mark.adjusted(7, 7, -7, -7));
    } else {
        painter.setPen(QPen(colors.line, 2.0));
        painter.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on the outline, so an inset of 1 keeps the ring's outer
        // edge at the same 22 as the filled mark.
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
    }
}

LanguagePage::LanguagePage(QWidget* parent) : SettingsScrollPage(parent)
{
    setObjectName(QStringLiteral("languagePage"));
    QVBoxLayout* layout = columnLayout();
    search_ = new QLineEdit(column());
    search_->setObjectName(QStringLiteral("languageSearch"));
    search_->setClearButtonEnabled(true);
    search_->setFixedHeight(44);
    search_->setFont(appFont(15));
    connect(search_, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    layout->addWidget(search_);
    layout->addSpacing(8);

    // This first read fixes the number and order of the rows. retranslate() later pairs fresh
    // options with them by index, so languageOptions() has to return the same languages in the
    // same order for every locale.
    options_ = languageOptions(appTextsOf(this));
    QList<QWidget*> suggested;
    QList<QWidget*> others;
    for (const LanguageOption& option : options_) {
        auto* row = new LanguageRow(option.code);
        const QString code = option.code;
        connect(row, &QAbstractButton::clicked, this,
                [code] { appLocaleNotifier().setValue(AppLocale::fromLanguageCode(code)); });
        (rows_.isEmpty() ? suggested : others).append(row);
        // Appended only after the card was chosen: an empty rows_ is what identifies the first
        // language. With three options, row 0 goes to the suggested card and rows 1 and 2 to the
        // other.
        rows_.append(row);
    }
    suggestedHeader_ = new SettingsSectionHeader(QString(), true, column());
    suggestedCard_ = new SettingsSectionCard(suggested, 0, 16, column());
    allHeader_ = new SettingsSectionHeader(QString(), true, column());
    allCard_ = new SettingsSectionCard(others, 0, 16, column());
    layout->addWidget(suggestedHeader_);
    layout->addWidget(suggestedCard_);
    layout->addSpacing(12);
    layout->addWidget(allHeader_);
    layout->addWidget(allCard_);
    noResults_ = new QLabel(column());
    noResults_->setObjectName(QStringLiteral("languageNoResults"));
    noResults_->setTextFormat(Qt::PlainText);
    noResults_->setAlignment(Qt::AlignCenter);
    noResults_->setFont(appFont(14));
    noResults_->setContentsMargins(0, 48, 0, 0);
    layout->addWidget(noResults_);
    layout->addStretch(1);
    finish();
}

QString LanguagePage::titleText(const AppLocalizations& texts) const
{
    return texts.pick("语言", "Language");
}

// Computed from the search text and options_, not from widget visibility, so the answer also holds
// while the page itself is hidden.
QList<LanguageRow*> LanguagePage::shownRows() const
{
    QList<LanguageRow*> shown;
    const QString query = search_->text();
    for (int index = 0; index < rows_.size(); ++index) {
        if (languageOptionMatches(options_[index], query))
            shown.append(rows_[index]);
    }
    return shown;
}

void LanguagePage::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    search_->setPlaceholderText(texts.pick("搜索语言...", "Search language..."));
    suggestedHeader_->setText(texts.pick("推荐", "SUGGESTED"));
    allHeader_->setText(texts.pick("所有语言", "ALL LANGUAGES"));
    noResults_->setText(texts.pick("未找到结果", "No results found"));
    options_ = languageOptions(texts);
    // The locale name is brought to the canonical form before it is compared with the option
    // codes; if no code equals it, no row is marked.
    const QString current = canonicalLanguageCode(texts.localeName());
    for (int index = 0; index < rows_.size(); ++index)
        rows_[index]->setOption(options_[index], options_[index].code == current);
    // The names in options_ have just changed, so the same query may now match other rows.
    applyFilter();
}

void LanguagePage::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setThemedStyleSheet(search_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QLineEdit#languageSearch { background: %1; color: %2; border: none; "
                              "border-radius: 12px; padding: 0 14px; }")
            .arg(cssColor(themed.searchFill), cssColor(themed.searchText));
    });
    QPalette palette = noResults_->palette();
    palette.setColor(QPalette::WindowText, colors.secondaryText);
    noResults_->setPalette(palette);
    retranslate();
}

// A header and its card are shown together, and only while one of their rows passes. If row 2
// alone matches, the suggested pair hides, the other pair stays and the no-results label is
// hidden.
void LanguagePage::applyFilter()
{
    const QList<LanguageRow*> shown = shownRows();
    bool anySuggested = false;
    bool anyOther = false;
    for (int index = 0; index < rows_.size(); ++index) {
        const bool passes = shown.contains(rows_[index]);
        rows_[index]->setVisible(passes);
        if (passes)
            (index == 0 ? anySuggested : anyOther) = true;
    }
    suggestedHeader_->setVisible(anySuggested);
    suggestedCard_->setVisible(anySuggested);
    allHeader_->setVisible(anyOther);
    allCard_->setVisible(anyOther);
    noResults_->setVisible(!anySuggested && !anyOther);
}

}  // namespace quillo
