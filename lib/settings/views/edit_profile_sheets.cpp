/*
 * Builds the gender and birthday bottom sheets and turns the way each one closes into a result for
 * the awaiting caller. A pick function builds the content, shows it and suspends; a button in the
 * content then closes the sheet with a QVariant, and the type of that value tells the resumed
 * function what happened. Both results are nested optionals: an empty outer one means no decision
 * was made, an engaged outer one with an empty inner one means the value was cleared, and
 * otherwise the inner one holds the choice.
 */
#include "lib/settings/views/edit_profile_sheets.h"

#include "lib/app/app_appearance.h"
#include "lib/app/widgets/bottom_sheet.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

// What the sheets close with besides a choice.
const QString kNotSet = QStringLiteral("notSet");

QPushButton* headerButton(const QString& name, const QString& text, const QColor& color, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(appFont(15, QFont::DemiBold));
    setThemedStyleSheet(button, [=](const AppThemeColors&) {
        return QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 12px; }").arg(cssColor(color));
    });
    return button;
}

QLabel* sheetTitle(const QString& text, QWidget* parent)
{
    auto* title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("profileSheetTitle"));
    title->setFont(appFont(16, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, themeColorsOf(parent).appBarText);
    title->setPalette(palette);
    return title;
}

}  // namespace

// Gives the date the calendar opens on, held between kEarliestBirthday and today. Without a
// birthday it starts from 2000-01-01, and a stored date later than today becomes today. The upper
// bound is applied last, so today wins if the two ever conflict.
QDate birthdaySheetStart(const std::optional<QDate>& birthday, const QDate& today)
{
    QDate start = birthday.value_or(QDate(2000, 1, 1));
    if (start < kEarliestBirthday)
        start = kEarliestBirthday;
    if (start > today)
        start = today;
    return start;
}

namespace {

// The position in this array is both the row number and the int the gender sheet closes with, so
// the rows and pickProfileGender have to index the same array. The row loop's bound of 3 also
// relies on there being three entries.
const ProfileGender kChoices[] = {ProfileGender::Male, ProfileGender::Female, ProfileGender::Other};

QWidget* genderSheetContent(QWidget* anchor, std::optional<ProfileGender> current)
{
    const AppLocalizations texts = appTextsOf(anchor);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("genderSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 4, 8, 8);
    column->setSpacing(0);
    column->addWidget(sheetTitle(texts.pick("选择性别", "Select gender"), content));
    column->addSpacing(8);
    const auto& choices = kChoices;
    // Indexes 0 to 2 are the choices; 3 is the extra "Not set" row, which has no array entry, so
    // each read of choices[index] below is guarded by notSet.
    for (int index = 0; index <= 3; ++index) {
        const bool notSet = index == 3;
        const QString label = notSet ? texts.pick("未设置", "Not set") : genderLabel(choices[index], texts);
        // Exactly one row is marked for a listed gender: Female marks row 1, while an empty
        // current matches no choice and marks row 3.
        const bool checked = notSet ? !current.has_value() : current == choices[index];
        auto* row = new QPushButton(content);
        row->setObjectName(QStringLiteral("genderSheetRow%1").arg(index));
        row->setProperty("checkedChoice", checked);
        row->setCursor(Qt::PointingHandCursor);
        row->setFixedHeight(52);
        row->setFont(appFont(16, checked ? QFont::DemiBold : QFont::Normal));
        row->setText(checked ? label + QStringLiteral("  ✓") : label);
        setThemedStyleSheet(row, [=](const AppThemeColors& themed) {
            return QStringLiteral("QPushButton { color: %1; text-align: left; padding: 0 16px; border: none; "
                                  "background: transparent; }")
                .arg(cssColor(checked ? themed.primary : themed.appBarText));
        });
        // The two kinds of answer differ in type, QString for "Not set" and int for a choice,
        // which lets pickProfileGender tell them apart.
        const QVariant result = notSet ? QVariant(kNotSet) : QVariant(index);
        QObject::connect(row, &QPushButton::clicked, content, [content, result] { closeBottomSheet(content, result); });
        column->addWidget(row);
    }
    return content;
}

}  // namespace

QCoro::Task<std::optional<std::optional<ProfileGender>>> pickProfileGender(QWidget* anchor,
                                                                           std::optional<ProfileGender> current)
{
    QWidget* content = genderSheetContent(anchor, current);
    auto shown = showBottomSheet(anchor, content);
    // Only the answer is used after this suspension; anchor and content are not touched again, as
    // the sheet has closed by then.
    const QVariant answer = co_await std::move(shown);
    std::optional<std::optional<ProfileGender>> picked;
    // The type is tested before converting because toInt() on an empty QVariant yields 0, which
    // would read as Male. Tapping Female arrives as int 1 and gives kChoices[1]. The typed empty
    // optional matters too: assigning std::nullopt would leave the outer level empty and look like
    // a dismissal.
    if (answer.typeId() == QMetaType::QString && answer.toString() == kNotSet)
        picked = std::optional<ProfileGender>();
    else if (answer.typeId() == QMetaType::Int)
        picked = std::optional<ProfileGender>(kChoices[answer.toInt()]);
    co_return picked;
}

namespace {

QWidget* birthdaySheetContent(QWidget* anchor, std::optional<QDate> birthday, QDate today)
{
    const AppLocalizations texts = appTextsOf(anchor);
    const AppThemeColors& colors = themeColorsOf(anchor);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("birthdaySheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 0, 8, 8);
    auto* header = new QHBoxLayout();
    QPushButton* cancel = headerButton(QStringLiteral("birthdaySheetCancel"), texts.pick("取消", "Cancel"),
                                       colors.secondaryText, content);
    QPushButton* clear = headerButton(QStringLiteral("birthdaySheetClear"), texts.pick("清除", "Clear"),
                                      currentShellColors().destructive, content);
    QPushButton* confirm =
        headerButton(QStringLiteral("birthdaySheetConfirm"), texts.pick("确认", "Confirm"), colors.primary, content);
    header->addWidget(cancel);
    header->addWidget(sheetTitle(texts.pick("出生日期", "Date of birth"), content), 1);
    header->addWidget(clear);
    header->addWidget(confirm);
    column->addLayout(header);
    auto* picker = new QCalendarWidget(content);
    picker->setObjectName(QStringLiteral("birthdaySheetPicker"));
    // Uses the same bounds as birthdaySheetStart, so the initial selection lies within the
    // selectable range.
    picker->setDateRange(kEarliestBirthday, today);
    picker->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // This is also what Confirm returns if the calendar is left untouched: with no birthday
    // stored, 2000-01-01.
    picker->setSelectedDate(birthdaySheetStart(birthday, today));
    picker->setMinimumHeight(260);
    column->addWidget(picker);
    QObject::connect(cancel, &QPushButton::clicked, content, [content] { closeBottomSheet(content); });
    QObject::connect(clear, &QPushButton::clicked, content, [content] { closeBottomSheet(content, kNotSet); });
    // The selected date is read at the moment of the click, so moving around the calendar has no
    // effect on the result until it is confirmed.
    QObject::connect(confirm, &QPushButton::clicked, content,
                     [content, picker] { closeBottomSheet(content, picker->selectedDate()); });
    return content;
}

}  // namespace

QCoro::Task<std::optional<std::optional<QDate>>> pickBirthday(QWidget* anchor, std::optional<QDate> birthday,
                                                              QDate today)
{
    QWidget* content = birthdaySheetContent(anchor, birthday, today);
    auto shown = showBottomSheet(anchor, content);
    const QVariant answer = co_await std::move(shown);
    std::optional<std::optional<QDate>> picked;
    // Clear yields an engaged outer optional around an empty date. An invalid date is treated like
    // a dismissal, not as a request to clear the birthday.
    if (answer.typeId() == QMetaType::QString && answer.toString() == kNotSet)
        picked = std::optional<QDate>();
    else if (answer.typeId() == QMetaType::QDate && answer.toDate().isValid())
        picked = std::optional<QDate>(answer.toDate());
    co_return picked;
}

}  // namespace quillo
