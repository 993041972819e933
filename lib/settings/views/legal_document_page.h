#pragma once

#include "lib/settings/legal_document_kind.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace quillo {

// The page of one legal document, opened over the current page (not a
// route). It names the document and the organization whose version it is;
// where the document's text is found comes with the document addresses.
class LegalDocumentPage : public QWidget {
    Q_OBJECT

public:
    LegalDocumentPage(LegalDocumentKind kind, std::optional<QString> tenantCode, QWidget* parent = nullptr);

    LegalDocumentKind kind() const { return kind_; }
    const std::optional<QString>& tenantCode() const { return tenantCode_; }

    // "Terms of Use" / "使用条款" or "Privacy Policy" / "隐私政策" in the app's language.
    static QString documentName(LegalDocumentKind kind);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();
    void restyle();

    LegalDocumentKind kind_;
    std::optional<QString> tenantCode_;
    QPushButton* back_;
    QLabel* title_;
    QLabel* organization_;
};

}  // namespace quillo
