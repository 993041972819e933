#pragma once

#include "lib/settings/legal_document_kind.h"

#include <QString>
#include <QTextDocument>
#include <QWidget>

#include <functional>
#include <optional>

namespace quillo {

// The sign-up form's consent: a 20 by 20 rounded box (accent with a white
// tick when checked, a grey outline when not) and "I have read and agree to
// the Terms of Use and the Privacy Policy" with the two names as bold accent
// links. A click on a link opens that document for the tenant code; a click
// anywhere else on the row (or Space) runs the toggle.
class LegalConsentCheckbox : public QWidget {
    Q_OBJECT

public:
    LegalConsentCheckbox(bool checked, std::function<void()> toggle, std::optional<QString> tenantCode,
                         QWidget* parent = nullptr);

    bool isChecked() const { return checked_; }
    void setChecked(bool checked);
    const std::optional<QString>& tenantCode() const { return tenantCode_; }
    // The text as shown, without markup.
    QString plainText() const { return document_.toPlainText(); }
    QRect boxRect() const;
    // Where the link of the document lies (its first line), in the widget.
    QRectF linkRect(LegalDocumentKind kind) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    static constexpr int kBox = 20;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    QPointF textOrigin() const;
    QString anchorAt(const QPointF& point) const;

    bool checked_;
    std::function<void()> toggle_;
    std::optional<QString> tenantCode_;
    QTextDocument document_;
};

}  // namespace quillo
