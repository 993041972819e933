#pragma once

#include "lib/app/app_localizations.h"
#include "lib/app/view_model/optimistic_saver.h"
#include "lib/base/detached_task.h"
#include "lib/settings/profile_view_model.h"
#include "lib/settings/views/settings_components.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace quillo {

class AppBackButton;
class ActivitySpinner;

// The frame of a page that edits one group of the account's settings: its
// own ProfileViewModel (loadSettings at start, disposed with the page), the
// app bar with the back button, and the body by the view model's state: a
// progress indicator while the first load runs, the error with "Retry"
// while nothing has loaded, else the page's sections.
class SettingsGroupPage : public QWidget {
    Q_OBJECT
public:
    ~SettingsGroupPage() override;

    const std::shared_ptr<ProfileViewModel>& viewModel() const { return viewModel_; }
    AppBackButton* frame() const { return frame_; }
    QWidget* progressView() const { return progress_; }
    QWidget* errorView() const { return error_; }
    QLabel* errorLabel() const { return errorText_; }
    QPushButton* retryButton() const { return retry_; }
    QWidget* sectionsView() const;
    // The column of sections inside the scroll area.
    QWidget* column() const { return column_; }
    QWidget* currentBody() const;
    // Whether the page is still there for the user (not left).
    bool isStillShown() const;

    static QString fallbackErrorText(const AppLocalizations& texts);

    // For the sync: the switches show the page's values again; the toast of
    // a refused save.
    void refreshValues() { showValues(); }
    void reportSaveError() { showSaveError(); }

protected:
    explicit SettingsGroupPage(QWidget* parent = nullptr);

    // Called by the page once its sections are in the column.
    void start();
    QVBoxLayout* columnLayout() const { return columnLayout_; }
    // The first notification that finds the settings loaded.
    virtual void adoptLoadedSettings(const UserSettings& settings) = 0;
    virtual bool hasLocalCopy() const = 0;
    // Shows the local copy (else the loaded group, else all on) in the switches.
    virtual void showValues() = 0;
    virtual void retranslate() = 0;
    virtual QString titleText(const AppLocalizations& texts) const = 0;
    // The toast of a refused save, with the view model's error.
    void showSaveError();

private:
    void onViewModelChanged();
    void retranslateFrame();
    void restyle();

    std::shared_ptr<ProfileViewModel> viewModel_;
    QMetaObject::Connection listening_;
    AppBackButton* frame_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* progress_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
    QWidget* error_ = nullptr;
    QLabel* errorText_ = nullptr;
    QPushButton* retry_ = nullptr;
    QScrollArea* sections_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
};

// What the two settings pages share of their sync: the local copy and the
// saver, made once from the loaded group, and the toggle of one field.
template <typename T> class SettingsGroupSync {
public:
    using GroupOf = T (*)(const UserSettings& settings);
    using PatchOf = UserSettingsPatch (*)(const T& group);

    SettingsGroupSync(GroupOf groupOf, PatchOf patchOf) : groupOf_(groupOf), patchOf_(patchOf) {}

    const std::optional<T>& shown() const { return shown_; }
    const OptimisticSaver<T>* saver() const { return saver_.get(); }
    bool hasCopy() const { return shown_.has_value(); }

    // The local copy and the saver from the loaded group. The request runs
    // on the view model alone (the page may go while it runs); apply and the
    // error toast only reach a page that is still shown.
    template <typename Page> void adopt(const UserSettings& settings, Page* page)
    {
        shown_ = groupOf_(settings);
        const std::shared_ptr<ProfileViewModel> model = page->viewModel();
        const PatchOf patchOf = patchOf_;
        QPointer<Page> guard(page);
        saver_ = std::make_unique<OptimisticSaver<T>>(
            *shown_,
            [this, guard](const T& value) {
                if (!guard || !guard->isStillShown())
                    return;
                shown_ = value;
                guard->refreshValues();
            },
            [model, patchOf](T value) { return model->updateSettings(patchOf(value)); },
            [guard] {
                if (guard && guard->isStillShown())
                    guard->reportSaveError();
            });
    }

    // The group the switches show: the copy, else the loaded group, else all on.
    T current(const std::optional<UserSettings>& loaded) const
    {
        if (shown_)
            return *shown_;
        if (loaded)
            return groupOf_(*loaded);
        return T{};
    }

    // One field changed on the shown group, shown at once and handed to the
    // saver; nothing before the saver exists (false).
    bool toggle(bool T::*field, bool value, const std::optional<UserSettings>& loaded)
    {
        if (!saver_)
            return false;
        T next = current(loaded);
        next.*field = value;
        shown_ = next;
        startDetached(awaitSave(saver_->request(next)), QStringLiteral("SettingsGroupSync"),
                      QStringLiteral("settings save"));
        return true;
    }

private:
    static QCoro::Task<void> awaitSave(QCoro::Task<bool> saving)
    {
        // The saver reports the outcome through apply and on-error.
        const bool saved = co_await std::move(saving);
        (void)saved;
    }

    GroupOf groupOf_;
    PatchOf patchOf_;
    std::optional<T> shown_;
    std::unique_ptr<OptimisticSaver<T>> saver_;
};

}  // namespace quillo
