#pragma once

#include "lib/app/app_localizations.h"

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace quillo {

class AppBackButton;

// The frame of a settings page that needs no loading: the app bar with the
// back arrow and a title that follows the app's language, over a scrolling
// column on the page background. Subclasses fill the column, then call
// finish().
class SettingsScrollPage : public QWidget {
    Q_OBJECT
public:
    AppBackButton* frame() const { return frame_; }
    QWidget* column() const { return column_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    explicit SettingsScrollPage(QWidget* parent = nullptr);

    QVBoxLayout* columnLayout() const { return columnLayout_; }
    // Follows the language and the theme from here on, and shows both now.
    void finish();
    virtual QString titleText(const AppLocalizations& texts) const = 0;
    virtual void retranslate() = 0;
    virtual void restyle() {}

private:
    void restyleFrame();

    AppBackButton* frame_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
};

}  // namespace quillo
