#pragma once

#include "lib/settings/legal_document_kind.h"

#include <QPointer>
#include <QString>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>
#include <qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace quillo {

class ActivitySpinner;
class AppBackButton;
class LegalDocumentSource;
class LegalDocumentViewModel;

// Shows a legal document's HTML as rich text: nothing is ever loaded from
// elsewhere (images, style sheets) and no script runs; a link goes to the
// system's browser through the link launcher.
class LegalDocumentView : public QTextBrowser {
    Q_OBJECT
public:
    explicit LegalDocumentView(QWidget* parent = nullptr);

    // The document's HTML without its script elements.
    static QString withoutScripts(const QString& html);
    void showDocument(const QUrl& address, const QString& html);
    const QUrl& address() const { return address_; }
    // What a tap on a link does (the document's own address resolves
    // relative links).
    void followLink(const QUrl& link);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QUrl address_;
};

// The page of one legal document: its view model resolves the address for
// the page's language and organization code (none: the stored one, else the
// personal workspace); the page fetches the document and shows it, or the
// failure text with "Retry", which resolves and fetches again.
class LegalDocumentPage : public QWidget {
    Q_OBJECT

public:
    LegalDocumentPage(LegalDocumentKind kind, std::optional<QString> tenantCode, QWidget* parent = nullptr);
    ~LegalDocumentPage() override;

    LegalDocumentKind kind() const { return kind_; }
    const std::optional<QString>& tenantCode() const { return tenantCode_; }
    const std::shared_ptr<LegalDocumentViewModel>& viewModel() const { return viewModel_; }
    AppBackButton* frame() const { return frame_; }
    LegalDocumentView* documentView() const { return document_; }
    QWidget* loadingView() const { return loading_; }
    QWidget* failureView() const { return failure_; }
    QLabel* failureLabel() const { return failureText_; }
    QPushButton* retryButton() const { return retry_; }
    QWidget* currentBody() const;
    const std::optional<QUrl>& lastLoadedUrl() const { return lastLoadedUrl_; }
    // Whether a fetched document is on show.
    bool documentShown() const { return documentShown_; }

    // "Terms of Use" / "使用条款" or "Privacy Policy" / "隐私政策" in the app's language.
    static QString documentName(LegalDocumentKind kind);

private:
    void onViewModelChanged();
    void loadDocument(const QUrl& address);
    void retry();
    void startLoad();
    void retranslate();
    void restyle();
    static QCoro::Task<void> fetchDocument(QPointer<LegalDocumentPage> self,
                                           std::shared_ptr<LegalDocumentSource> source, QUrl address, int generation);

    LegalDocumentKind kind_;
    std::optional<QString> tenantCode_;
    std::shared_ptr<LegalDocumentViewModel> viewModel_;
    QMetaObject::Connection listening_;
    AppBackButton* frame_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* loading_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
    LegalDocumentView* document_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
    QPushButton* retry_ = nullptr;
    std::optional<QUrl> lastLoadedUrl_;
    bool documentShown_ = false;
    int generation_ = 0;
};

}  // namespace quillo
