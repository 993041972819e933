#pragma once

#include <QString>

namespace quillo {

// Whole seconds as minutes and seconds, each padded with "0" to at least two
// digits and joined by ":". There is no hour part: 65 gives "01:05", 3725
// gives "62:05"; a negative count reads as 0.
QString formatCallDuration(int seconds);

}  // namespace quillo
