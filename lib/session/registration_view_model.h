#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/session/sign_in_completion.h"
#include "lib/transport/api/auth_records.h"

#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class AuthRepository;

// The one-time-code screen's registration: sends the sign-up with its code
// and, on an answer, keeps the session and starts the signed-in services as
// a sign-in does (finishSignIn). One per screen (a factory of the service
// locator); silent once disposed, while a running registration still runs
// to its end.
class RegistrationViewModel : public ViewModelBase, public std::enable_shared_from_this<RegistrationViewModel> {
    Q_OBJECT

public:
    // The text of a failure that is no refusal of the server (English only).
    static inline const QString kUnableToVerifyCode = QStringLiteral("Unable to verify code");

    RegistrationViewModel(std::shared_ptr<AuthRepository> auth, SignInServices services);

    bool loading() const { return loading_; }
    const std::optional<QString>& message() const { return message_; }
    const std::optional<QString>& passwordError() const { return passwordError_; }

    // True once registered and signed in. On a refusal passwordError is the
    // server's field error for `password`, and message its field error for
    // `otp`, else passwordError, else its message; any other failure (also
    // one after the answer, which is logged) is "Unable to verify code". A
    // blank country is sent as "CN".
    QCoro::Task<bool> registerAccount(RegisterRequest request, QString languageCode);

private:
    std::shared_ptr<AuthRepository> auth_;
    SignInServices services_;

    bool loading_ = false;
    std::optional<QString> message_;
    std::optional<QString> passwordError_;
};

}  // namespace quillo
