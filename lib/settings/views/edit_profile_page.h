#pragma once

#include "lib/app/widgets/app_router.h"
#include "lib/settings/profile_validators.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace quillo {

class ActivitySpinner;
class ClockTimer;
class CounterTextField;
class ProfileViewModel;
class UserAvatar;

// The "Account" page: the signed-in user's personal information, edited in
// place and saved with one PATCH, and the security entries. The username is
// checked while the user types, after a pause and never sooner than 2.2 s
// after the previous check of any page. Leaving with unsaved edits asks first.
class EditProfilePage : public QWidget, public PageBackHandler {
    Q_OBJECT
public:
    enum class Row { DisplayName, Username, Bio, Birthday, Gender };
    enum class SecurityRow { ChangePassword, LoginDevices, DeleteAccount };

    static constexpr std::chrono::milliseconds kCheckDelay{900};
    static constexpr std::chrono::milliseconds kCheckSpacing{2200};

    explicit EditProfilePage(QWidget* parent = nullptr);
    ~EditProfilePage() override;

    const std::shared_ptr<ProfileViewModel>& viewModel() const { return viewModel_; }
    bool editing() const { return editing_; }
    bool closingAllowed() const { return closingAllowed_; }
    bool loaded() const { return loaded_; }
    // The page has unsaved edits.
    bool changed() const;
    bool canSave() const;
    std::optional<QDate> birthday() const { return birthday_; }
    std::optional<ProfileGender> gender() const { return gender_; }
    std::optional<bool> usernameAvailable() const { return usernameAvailable_; }
    bool checkingUsername() const { return checkingUsername_; }
    bool usernameCheckFailed() const { return usernameCheckFailed_; }
    int checkGeneration() const { return checkGeneration_; }

    CounterTextField* displayNameField() const { return displayName_; }
    CounterTextField* usernameField() const { return username_; }
    CounterTextField* bioField() const { return bio_; }
    QAbstractButton* backButton() const { return back_; }
    QAbstractButton* saveButton() const { return save_; }
    ActivitySpinner* saveSpinner() const { return saveSpinner_; }
    QAbstractButton* editButton() const { return edit_; }
    QAbstractButton* changePhotoButton() const { return changePhoto_; }
    QLabel* joinedLine() const { return joined_; }
    QWidget* readOnlyCard() const { return readOnlyCard_; }
    QWidget* editingCard() const { return editingCard_; }
    QWidget* securitySection() const { return securitySection_; }
    QAbstractButton* row(Row row) const;
    QString rowValue(Row row) const;
    bool rowShowsPlaceholder(Row row) const;
    QAbstractButton* securityRow(SecurityRow row) const;
    QAbstractButton* birthdayPicker() const { return birthdayPicker_; }
    QAbstractButton* genderPicker() const { return genderPicker_; }

    // "Edit" and a tap on a read-only row: only with the page's own load
    // finished and a profile held.
    void startEditing();
    // The username field's listener.
    void onNicknameChanged();
    // The check-mark action.
    QCoro::Task<void> save();
    QCoro::Task<void> showGenderSheet();
    QCoro::Task<void> showBirthdaySheet();
    // Asks before unsaved edits are dropped; closes after the next frame when
    // the user agrees.
    QCoro::Task<void> confirmDiscardProfileChanges();
    // The app-bar back button, and the back gesture.
    void goBack();
    void handleBackGesture() override { goBack(); }

    // "Joined yyyy/MM/dd" in local time; empty without a time.
    static QString joinedText(const AppLocalizations& texts, const std::optional<QDateTime>& createdAt);
    // The stored birthday's calendar date as the record holds it (a "Z"
    // time gives its UTC date), never moved into local time.
    static std::optional<QDate> birthdayDateOf(const std::optional<QDateTime>& birthday);
    // The birthday in the locale's "yMMMd".
    static QString birthdayText(const AppLocalizations& texts, const QDate& date);
    // The start time of the process's last username check (shared by every
    // page); tests put it back to none.
    static std::optional<std::chrono::microseconds> lastNicknameCheckStart();
    static void forgetLastNicknameCheck();

signals:
    // The page asked its router to close it.
    void closeRequested();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static QCoro::Task<void> runLoad(QPointer<EditProfilePage> page, std::shared_ptr<ProfileViewModel> viewModel);
    static QCoro::Task<void> runNicknameCheck(QPointer<EditProfilePage> page, QString candidate);
    void onViewModelChanged();
    void fillFromProfile();
    void leaveEditing();
    void close();
    QString trimmedUsername() const;
    QDate today() const;
    void rebuild();
    void retranslate();
    void restyle();
    void openSecurityRow(SecurityRow row);
    QWidget* buildHeader();
    QWidget* buildReadOnlyCard();
    QWidget* buildEditingCard();
    QWidget* buildSecurity();

    std::shared_ptr<ProfileViewModel> viewModel_;
    bool editing_ = false;
    bool closingAllowed_ = false;
    bool loaded_ = false;
    std::optional<QDate> birthday_;
    std::optional<ProfileGender> gender_;
    QString startDisplayName_;
    QString startUsername_;
    QString startBio_;
    std::optional<QDate> startBirthday_;
    std::optional<ProfileGender> startGender_;
    std::optional<QString> displayNameError_;
    std::optional<QString> usernameError_;
    std::optional<QString> bioError_;
    std::optional<bool> usernameAvailable_;
    bool checkingUsername_ = false;
    bool usernameCheckFailed_ = false;
    std::unique_ptr<ClockTimer> pendingCheck_;
    int checkGeneration_ = 0;

    QLabel* title_ = nullptr;
    QAbstractButton* back_ = nullptr;
    QAbstractButton* save_ = nullptr;
    ActivitySpinner* saveSpinner_ = nullptr;
    UserAvatar* avatar_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* joined_ = nullptr;
    QAbstractButton* changePhoto_ = nullptr;
    ActivitySpinner* photoSpinner_ = nullptr;
    QLabel* personalCaption_ = nullptr;
    QAbstractButton* edit_ = nullptr;
    QWidget* readOnlyCard_ = nullptr;
    QList<QAbstractButton*> rows_;
    QWidget* editingCard_ = nullptr;
    CounterTextField* displayName_ = nullptr;
    CounterTextField* username_ = nullptr;
    CounterTextField* bio_ = nullptr;
    QAbstractButton* birthdayPicker_ = nullptr;
    QAbstractButton* genderPicker_ = nullptr;
    QWidget* securitySection_ = nullptr;
    QLabel* securityCaption_ = nullptr;
    QList<QAbstractButton*> securityRows_;
    QList<QWidget*> cards_;
    bool restyling_ = false;
};

}  // namespace quillo
