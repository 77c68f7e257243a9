/*
 * Formats an integer with a blank where a minus sign would stand, so 7 gives " 7" and -7 gives
 * "-7".
 */
#include "Numbers.h"

namespace quillon {

QString numberText(qint64 value)
{
    return value < 0 ? QString::number(value) : QLatin1Char(' ') + QString::number(value);
}

} // namespace quillon
