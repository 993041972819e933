#include "lib/transport/encryption/encryption_error.h"

namespace quillo {

EncryptionError::EncryptionError(QString code, QString message, std::exception_ptr cause)
    : code_(std::move(code)), message_(std::move(message)), cause_(std::move(cause)),
      what_(QStringLiteral("EncryptionError(%1): %2").arg(code_, message_).toStdString())
{
}

EncryptionFormatError::EncryptionFormatError(QString message)
    : message_(std::move(message)), what_(message_.toStdString())
{
}

}  // namespace quillo
