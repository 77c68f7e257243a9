#pragma once

#include <QString>

namespace quillon {

// A number as the settings and the tag list file hold it: a blank before a
// number that is not negative, as the program has always written them.
QString numberText(qint64 value);

} // namespace quillon
