#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

class QSvgRenderer;

namespace quillo {

// A name followed, for a verified customer-service account, by the verified
// mark (6 px after the name, 16 × 16). One line cut with an ellipsis; when the
// name is cut, the mark is cut with it.
class VerifiedBadge : public QWidget {
    Q_OBJECT

public:
    VerifiedBadge(QString text, bool verified, QFont font, Qt::Alignment alignment = Qt::AlignLeft,
                  QWidget* parent = nullptr);

    QString text() const { return text_; }
    // The style's colour; without one, the palette's window text.
    void setColor(QColor color);
    bool isVerified() const { return verified_; }
    // The screen-reader label of the mark: "已验证" / "Verified".
    QString verifiedLabel() const;
    // What is drawn at the current width; the mark's box (empty when not drawn).
    QString shownText() const;
    QRect markRect() const;

    static constexpr int kMarkSize = 16;
    static constexpr int kMarkGap = 6;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout {
        QString text;
        QRect textRect;
        QRect markRect;
    };
    Layout layoutLine() const;
    void updateAccessibleName();

    QString text_;
    bool verified_;
    QFont font_;
    std::optional<QColor> color_;
    Qt::Alignment alignment_;
    QSvgRenderer* mark_ = nullptr;
};

}  // namespace quillo
