#pragma once

#include "lib/session/organization_lookup_result.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace quillo {

// The text cut into at most `maxLines` lines of the width, the last one
// ending in an ellipsis when the text goes on.
QStringList elideToLines(const QString& text, const QFont& font, int width, int maxLines);

// What the sign-up form signs up to, above the fields. The personal
// workspace (no organization and the tenant code "veskchat") shows a person
// in the rounded square, "Account type" and "Personal account" with "Not
// linked to any company"; any other shows the organization's initials (else
// the first two characters of the tenant code upper-cased), "Signing up to"
// and the organization's name (else the tenant code) on at most two lines.
// "Change" runs the change action.
class AccountTypeCard : public QWidget {
    Q_OBJECT

public:
    AccountTypeCard(std::optional<OrganizationLookupResult> organization, QString tenantCode,
                    std::function<void()> change, QWidget* parent = nullptr);

    bool isPersonal() const { return personal_; }
    // Empty for the personal workspace.
    const QString& initials() const { return initials_; }
    QString caption() const;
    // The name as given, before it is cut to two lines.
    QString title() const;
    QString subtitle() const;
    // The title's lines as painted at the current width.
    QStringList shownTitleLines() const;
    QPushButton* changeButton() const { return change_; }
    QRect squareRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr int kSquare = 44;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void applyColors();
    void placeChange();
    int textLeft() const;
    int textWidth(int width) const;

    std::optional<OrganizationLookupResult> organization_;
    QString tenantCode_;
    bool personal_;
    QString initials_;
    QPushButton* change_;
};

}  // namespace quillo
