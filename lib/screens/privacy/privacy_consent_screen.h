#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <qcorotask.h>

class QLabel;
class QPushButton;
class QScrollArea;
class QFrame;

namespace quillo {

class SvgImageView;

// The first-launch consent page ("/first-launch-privacy"): the logo and the
// app name under a dim layer, and a card asking to agree to the terms of use
// and the privacy policy (each link opens the document, with no organization
// chosen yet). Agree stores the consent; Disagree closes the app.
class PrivacyConsentScreen : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyConsentScreen(QWidget* parent = nullptr);
    ~PrivacyConsentScreen() override;

    struct Geometry {
        QRectF logo;
        QRectF name;
        QRectF card;
        double scale;
    };
    // Where the parts go on a page of the given size.
    static Geometry geometryFor(const QSizeF& size);

    bool isSaving() const { return saving_; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();
    void restyle();
    void placeParts();
    void openDocument(const QString& link);
    void agree();
    void disagree();
    static QCoro::Task<void> saveConsent(QPointer<PrivacyConsentScreen> screen);
    void setSaving(bool saving);

    SvgImageView* logo_;
    QLabel* name_;
    QWidget* dim_;
    QFrame* card_;
    QWidget* iconTile_;
    QLabel* title_;
    QScrollArea* textScroll_;
    QLabel* text_;
    QPushButton* disagree_;
    QPushButton* agree_;
    QString fullTitle_;
    // The page's colour, and the same colour as seen through the dim layer:
    // the layer covers only what lies under it (the logo and the name), and
    // the rest of the page is painted already dimmed.
    QColor background_;
    QColor dimmedBackground_;
    bool saving_ = false;
};

}  // namespace quillo
