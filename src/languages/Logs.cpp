#include "languages/Logs.h"

namespace logs {
bool AppendTail(Frame*, Document*) { return false; }
}  // namespace logs
