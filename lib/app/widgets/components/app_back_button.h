#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

namespace quillo {

// The back chevron of the app's top bars: a 44 px tap target around an
// 18 px chevron in the bar's text colour. Pages whose bar is their own (the
// chats) put the same button at its leading end.
class BackChevronButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit BackChevronButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A titled page whose back button pops when the router has something to pop
// and otherwise goes to a fixed route, so a page reached by a direct link
// always has a way back.
class AppBackButton : public QWidget {
    Q_OBJECT

public:
    AppBackButton(QString title, QWidget* body, QString fallbackRoute, QWidget* parent = nullptr);

    QString title() const { return title_; }
    // A page that follows the app's language names itself anew.
    void setTitle(const QString& title);
    QString fallbackRoute() const { return fallbackRoute_; }
    QWidget* body() const { return body_; }
    QAbstractButton* backButton() const { return back_; }
    QRect titleRect() const;

    static constexpr int kBarHeight = 56;
    static constexpr int kTitlePixelSize = 17;
    static constexpr int kChevronSize = 18;

    // What pressing the back button does.
    void goBack();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString title_;
    QWidget* body_;
    QString fallbackRoute_;
    QAbstractButton* back_ = nullptr;
};

}  // namespace quillo
