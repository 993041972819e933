#pragma once

#include <QWidget>

#include <functional>

namespace quillo {

class ChatSymbolButton;

// Above the composer while one of the user's messages is edited: "Edit
// message" over the message's text, and a close button that only reports.
class EditMessageBar : public QWidget {
    Q_OBJECT

public:
    EditMessageBar(QString preview, std::function<void()> onCancelEdit, QWidget* parent = nullptr);

    void setPreview(const QString& preview);
    QString preview() const { return preview_; }
    QString title() const;
    ChatSymbolButton* closeButton() const { return close_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyTexts();

    QString preview_;
    std::function<void()> onCancelEdit_;
    ChatSymbolButton* close_ = nullptr;
};

}  // namespace quillo
