#include "lib/app/widgets/components/component_theme.h"

#include "lib/base/app_state.h"

#include <QApplication>
#include <QHash>
#include <QSet>

#include <optional>

namespace quillo {

namespace {

// The theme whose palette this is, judged by the ground, surface and text
// colours together.
std::optional<Brightness> themeOfPalette(const QPalette& palette)
{
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        const AppThemeColors& colors = appThemeColors(brightness);
        if (palette.color(QPalette::Window) == colors.pageBackground &&
            palette.color(QPalette::Base) == colors.surface && palette.color(QPalette::Text) == colors.appBarText)
            return brightness;
    }
    return std::nullopt;
}

// Tells the restyles of followTheme that the app's theme changed.
class ThemeSwitches : public QObject {
    Q_OBJECT
public:
    static ThemeSwitches& instance()
    {
        static auto* switches = new ThemeSwitches();
        return *switches;
    }
    std::optional<Brightness> applied;

signals:
    void switched();
};

constexpr QColor AppThemeColors::*kTextColors[] = {&AppThemeColors::appBarText,    &AppThemeColors::dialogContent,
                                                   &AppThemeColors::secondaryText, &AppThemeColors::searchIcon,
                                                   &AppThemeColors::searchText,    &AppThemeColors::tabInactive};

// A widget given one of the theme's text colours in a palette of its own
// (a title, a muted line) shows the same colour of the new theme. Text
// colours pair up one to one between the themes; a colour with two
// partners (none today) and every other colour stay as they are.
void carryTextColors(Brightness from, Brightness to)
{
    const AppThemeColors& old = appThemeColors(from);
    const AppThemeColors& next = appThemeColors(to);
    QHash<QRgb, QColor> partners;
    QSet<QRgb> ambiguous;
    for (const auto field : kTextColors) {
        const QRgb key = (old.*field).rgba();
        if (partners.contains(key) && partners.value(key) != next.*field)
            ambiguous.insert(key);
        partners.insert(key, next.*field);
    }
    for (const QRgb key : ambiguous)
        partners.remove(key);
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->testAttribute(Qt::WA_SetPalette))
            continue;
        QPalette palette = widget->palette();
        bool changed = false;
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                if (!palette.isBrushSet(group, role))
                    continue;
                const auto partner = partners.constFind(palette.color(group, role).rgba());
                if (partner == partners.constEnd())
                    continue;
                palette.setColor(group, role, *partner);
                changed = true;
            }
        }
        if (changed)
            widget->setPalette(palette);
    }
}

}  // namespace

bool isDarkTheme(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (!widget->testAttribute(Qt::WA_SetPalette))
            continue;
        if (const auto brightness = themeOfPalette(widget->palette()))
            return *brightness == Brightness::Dark;
    }
    return brightnessOf(QApplication::palette()) == Brightness::Dark;
}

const AppThemeColors& themeColorsOf(const QWidget* widget)
{
    return appThemeColors(isDarkTheme(widget) ? Brightness::Dark : Brightness::Light);
}

void applyAppTheme(Brightness brightness)
{
    QApplication::setPalette(appPalette(brightness));
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app && app->styleSheet().isEmpty())
        app->setStyleSheet(appStyleSheet());
    ThemeSwitches& switches = ThemeSwitches::instance();
    const std::optional<Brightness> before = switches.applied;
    switches.applied = brightness;
    if (!before || *before == brightness)
        return;
    // The style sheet resolves its palette colours when a widget is
    // polished; setting it again polishes every widget in the new theme. It
    // also puts back the palettes it saved, so the text colours are carried
    // after it.
    if (app)
        app->setStyleSheet(app->styleSheet());
    carryTextColors(*before, brightness);
    emit switches.switched();
}

void followTheme(QObject* owner, std::function<void()> restyle)
{
    QObject::connect(&ThemeSwitches::instance(), &ThemeSwitches::switched, owner, std::move(restyle));
}

namespace {

// The style sheet maker of one widget; a later sheet replaces it, so a widget
// styled again keeps one hook.
class ThemedStyleSheet : public QObject {
public:
    explicit ThemedStyleSheet(QWidget* widget) : QObject(widget), widget_(widget)
    {
        setObjectName(QStringLiteral("themedStyleSheet"));
        followTheme(this, [this] { apply(); });
    }
    void setMaker(std::function<QString(const AppThemeColors&)> make)
    {
        make_ = std::move(make);
        apply();
    }

private:
    void apply() { widget_->setStyleSheet(make_(themeColorsOf(widget_))); }

    QWidget* widget_;
    std::function<QString(const AppThemeColors&)> make_;
};

}  // namespace

QColor themeTextColor(const QColor& authored, const AppThemeColors& theme)
{
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        const AppThemeColors& colors = appThemeColors(brightness);
        for (const auto field : kTextColors) {
            if (colors.*field == authored)
                return theme.*field;
        }
    }
    return authored;
}

void setThemedStyleSheet(QWidget* widget, std::function<QString(const AppThemeColors&)> make)
{
    auto* themed = widget->findChild<ThemedStyleSheet*>(QStringLiteral("themedStyleSheet"), Qt::FindDirectChildrenOnly);
    if (!themed)
        themed = new ThemedStyleSheet(widget);
    themed->setMaker(std::move(make));
}

QFont appFont(int pixelSize, int weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

TextsWatcher::TextsWatcher(QObject* parent, std::function<void()> onChange)
    : QObject(parent), onChange_(std::move(onChange))
{
    listener_ = appLocaleNotifier().addListener([this](const std::optional<AppLocale>&) {
        if (onChange_)
            onChange_();
    });
}

TextsWatcher::~TextsWatcher()
{
    appLocaleNotifier().removeListener(listener_);
}

}  // namespace quillo

#include "component_theme.moc"
