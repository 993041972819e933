#include "lib/transport/repositories/repository_errors.h"

namespace quillo {

ArgumentError::ArgumentError(QString name, QString invalidValue, const QString& message)
    : std::invalid_argument(
          QStringLiteral("Invalid argument (%1): %2: \"%3\"").arg(name, message, invalidValue).toStdString()),
      name_(std::move(name)), invalidValue_(std::move(invalidValue))
{
}

}  // namespace quillo
