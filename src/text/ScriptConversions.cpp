#include "text/ScriptConversions.h"

#include "text/Transform.h"

namespace ted {
std::string MapString(std::string_view text, unsigned, const wchar_t*) {
    NotAvailableYet(nullptr, L"Script and width conversion");
    return std::string(text);
}
}  // namespace ted
