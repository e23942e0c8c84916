#include "text/Formatting.h"

#include <algorithm>

#include "document/EditorView.h"
#include "text/Transform.h"

namespace ted {

std::string IndentUnit(const EditorView& view) {
    if (view.Call(SCI_GETUSETABS)) return "\t";
    // An indentation width of 0 tells the control to indent by the tab width.
    sptr_t width = view.Call(SCI_GETINDENT);
    if (width <= 0) width = view.Call(SCI_GETTABWIDTH);
    return std::string(static_cast<size_t>(std::max<sptr_t>(1, width)), ' ');
}

// Until the formatters exist the text stays as it is.
bool FormatJson(std::string_view input, std::string& output, bool, std::string_view, std::string_view) {
    NotAvailableYet(nullptr, L"JSON formatting");
    output.assign(input);
    return true;
}

bool FormatXml(std::string_view input, std::string& output, bool, std::string_view, std::string_view) {
    NotAvailableYet(nullptr, L"XML formatting");
    output.assign(input);
    return true;
}

}  // namespace ted
