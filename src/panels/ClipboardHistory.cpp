#include "panels/ClipboardHistory.h"

#include <algorithm>

#include "base/Settings.h"

namespace ext {

std::vector<std::wstring>& ClipboardHistory() {
    static std::vector<std::wstring> history;
    return history;
}

void AddToClipboardHistory(const std::wstring& text) {
    auto& history = ClipboardHistory();
    history.erase(std::remove(history.begin(), history.end(), text), history.end());
    history.insert(history.begin(), text);
    const size_t max = static_cast<size_t>(std::max(TheSettings.ClipboardMax, 0));
    if (history.size() > max) history.resize(max);
    // The Clipboard History panel does not exist yet: there is nothing to refresh.
}

}  // namespace ext
