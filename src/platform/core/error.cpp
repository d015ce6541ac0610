#include "platform/core/error.h"

namespace core {

Error::Error(int number, const QString& description, int engineCode)
    : std::runtime_error(QString::number(number).append(QStringLiteral(" - ")).append(description).toStdString()),
      number_(number), description_(description), engineCode_(engineCode)
{
}

QString Error::message() const { return QString::number(number_) + QStringLiteral(" - ") + description_; }

} // namespace core
