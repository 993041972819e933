#pragma once

#include <QString>

#include <exception>
#include <string>

namespace quillo {

// The failure of the app-layer encryption: the handshake, the envelope codec
// and the HTTP encryption step. `code` always starts with "ENC_".
class EncryptionError : public std::exception {
public:
    EncryptionError(QString code, QString message, std::exception_ptr cause = {});

    const char* what() const noexcept override { return what_.c_str(); }
    const QString& code() const { return code_; }
    const QString& message() const { return message_; }
    std::exception_ptr cause() const { return cause_; }

private:
    QString code_;
    QString message_;
    std::exception_ptr cause_;
    std::string what_;
};

// The codes the client raises or reacts to.
namespace enc_code {
inline constexpr const char* kHandshakeFailed = "ENC_HANDSHAKE_FAILED";
inline constexpr const char* kUnknownSigningKey = "ENC_UNKNOWN_SIGNING_KEY";
inline constexpr const char* kBadSignature = "ENC_BAD_SIGNATURE";
inline constexpr const char* kBadEnvelope = "ENC_BAD_ENVELOPE";
inline constexpr const char* kUnsupportedBody = "ENC_UNSUPPORTED_BODY";
inline constexpr const char* kDowngrade = "ENC_DOWNGRADE";
inline constexpr const char* kKeyExpired = "ENC_KEY_EXPIRED";
inline constexpr const char* kRequired = "ENC_REQUIRED";
inline constexpr const char* kReplay = "ENC_REPLAY";
}  // namespace enc_code

// A format error of configuration or of a value inside a handshake answer.
class EncryptionFormatError : public std::exception {
public:
    explicit EncryptionFormatError(QString message);
    const char* what() const noexcept override { return what_.c_str(); }
    const QString& message() const { return message_; }

private:
    QString message_;
    std::string what_;
};

}  // namespace quillo
