#include "languages/Csv.h"

namespace csv {
std::wstring ColumnStatus(Frame*) { return {}; }
}  // namespace csv
