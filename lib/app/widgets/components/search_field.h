#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace quillo {

// The keyboard's action key asked for by a search field. Desktop keyboards
// have none; the choice is kept for input methods that show one.
enum class SearchInputAction { Default, Search, Done, Go, Next, Send };

struct SearchFieldOptions {
    QString hint = {};
    std::function<void(const QString& text)> onChanged = nullptr;
    bool autofocus = false;
    QWidget* suffix = nullptr;  // taken over by the field
    bool readOnly = false;      // with onTap: a button that opens a search page
    std::function<void()> onTap = nullptr;
    SearchInputAction inputAction = SearchInputAction::Default;
};

// The rounded search input of every search bar: 44 high, filled, radius 14,
// a search symbol at the start and an optional suffix at the end.
class SearchField : public QWidget {
    Q_OBJECT

public:
    explicit SearchField(SearchFieldOptions options, QWidget* parent = nullptr);

    // The text controller.
    QLineEdit* lineEdit() const { return edit_; }
    QString text() const { return edit_->text(); }
    void setText(const QString& text) { edit_->setText(text); }
    QString hint() const { return options_.hint; }
    void setHint(const QString& hint);
    SearchInputAction inputAction() const { return options_.inputAction; }
    bool isReadOnly() const { return options_.readOnly; }

    static constexpr int kHeight = 44;
    static constexpr int kRadius = 14;
    static constexpr int kIconAreaWidth = 42;
    static constexpr int kIconSize = 18;
    static constexpr int kSuffixMinWidth = 36;
    static constexpr int kTextPixelSize = 15;

    QRect iconArea() const;
    QRect iconRect() const;
    // Empty without a suffix: no end area is reserved then.
    QRect suffixArea() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyColors();
    void layoutParts();

    SearchFieldOptions options_;
    QLineEdit* edit_ = nullptr;
    QPointer<QWidget> suffix_;
    bool focusedOnce_ = false;
};

}  // namespace quillo
