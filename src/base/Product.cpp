/*
 * Builds the program's dotted version text anew on each call from three numbers.
 */
#include "base/Product.h"

#include "Versions.h"
#include "base/Text.h"

namespace product {

std::wstring VersionText() {
    return Sprintf(L"%d.%d.%d", ORVANE_VERSION_MAJOR, ORVANE_VERSION_MINOR, ORVANE_VERSION_PATCH);
}

}  // namespace product
