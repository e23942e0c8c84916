// Answers one WebView2 web-resource request of the preview's virtual origin.
#pragma once
#include <string>
#include <string_view>

#include "markdown/WebView2Api.h"

namespace preview {

// Without an environment no answer is set. servedCss becomes the CSS of a served page.
void Serve(ICoreWebView2Environment* environment, ICoreWebView2WebResourceRequestedEventArgs* arguments,
           const std::string& css, std::wstring_view documentPath, std::string& servedCss);

}  // namespace preview
