#pragma once

#include <QString>
#include <QWidget>

class QSvgRenderer;

namespace quillo {

// An SVG picture drawn scaled to fit its box, centred, keeping its aspect.
class SvgImageView : public QWidget {
    Q_OBJECT
public:
    SvgImageView(const QString& resource, QWidget* parent = nullptr);
    bool isValid() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer* renderer_;
};

}  // namespace quillo
