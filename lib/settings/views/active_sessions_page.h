#pragma once

#include "lib/app/app_localizations.h"
#include "lib/transport/api/account_records.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace quillo {

class ActivitySpinner;
class AppBackButton;
class DevicesViewModel;
class SignedInDeviceRow;

// "Active sessions": the account's signed-in devices as the server lists
// them, loaded once at start, with a sign-out for every other device and
// one for all others at once, each asked first. The page owns its
// DevicesViewModel and disposes it when it goes.
class ActiveSessionsPage : public QWidget {
    Q_OBJECT
public:
    explicit ActiveSessionsPage(QWidget* parent = nullptr);
    ~ActiveSessionsPage() override;

    const std::shared_ptr<DevicesViewModel>& viewModel() const { return viewModel_; }
    AppBackButton* frame() const { return frame_; }
    QWidget* currentBody() const;
    QWidget* progressView() const { return progress_; }
    // The grey text in place of the list (empty or failed).
    QLabel* messageLabel() const { return message_; }
    QWidget* listView() const { return list_; }
    const QList<SignedInDeviceRow*>& rows() const { return rows_; }
    QPushButton* signOutAllButton() const { return signOutAll_; }

    // A row's action and the bottom button: the confirmation, the sign-out
    // and its toast.
    void signOutDevice(const SignedInDevice& device);
    void signOutAllOthers();

    static QString fallbackErrorText(const AppLocalizations& texts);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QCoro::Task<void> runSignOutDevice(QPointer<ActiveSessionsPage> page,
                                              std::shared_ptr<DevicesViewModel> viewModel, SignedInDevice device);
    static QCoro::Task<void> runSignOutAll(QPointer<ActiveSessionsPage> page,
                                           std::shared_ptr<DevicesViewModel> viewModel);
    bool stillShown() const;
    void rebuild();
    void rebuildRows();
    void retranslate();
    void restyle();

    std::shared_ptr<DevicesViewModel> viewModel_;
    AppBackButton* frame_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* progress_ = nullptr;
    ActivitySpinner* spinner_ = nullptr;
    QWidget* messageView_ = nullptr;
    QLabel* message_ = nullptr;
    QWidget* list_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QWidget* card_ = nullptr;
    QList<SignedInDeviceRow*> rows_;
    QStringList shownIds_;
    QPushButton* signOutAll_ = nullptr;
};

}  // namespace quillo
