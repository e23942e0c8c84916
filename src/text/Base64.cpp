#include "text/Base64.h"

#include "text/Transform.h"

namespace ted {

std::string Base64Encode(std::string_view bytes) {
    NotAvailableYet(nullptr, L"Base64 encoding");
    return std::string(bytes);
}

bool Base64Decode(std::string&) {
    NotAvailableYet(nullptr, L"Base64 decoding");
    return false;
}

bool HexDecode(std::string&) {
    NotAvailableYet(nullptr, L"Hex decoding");
    return false;
}

}  // namespace ted
