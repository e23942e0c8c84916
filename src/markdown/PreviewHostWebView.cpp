// The WebView2 side of the virtual origin: one web-resource request answered with the host's decision.
#include <shlwapi.h>

#include "base/Text.h"
#include "markdown/PreviewHost.h"
#include "markdown/PreviewHostWebView.h"

namespace preview {

// Turns one WebView2 resource request into a response: it reads the address, lets Decide choose
// the answer, opens a stream for the body and hands both back through the arguments. An unreadable
// address stays empty and so gets a 404. servedCss is changed only when the page itself is
// answered, and then holds the style sheet that page was built with.
void Serve(ICoreWebView2Environment* environment, ICoreWebView2WebResourceRequestedEventArgs* arguments,
           const std::string& css, std::wstring_view documentPath, std::string& servedCss) {
    if (!environment || !arguments) return;
    std::wstring url;
    ICoreWebView2WebResourceRequest* request = nullptr;
    if (SUCCEEDED(arguments->get_Request(&request)) && request) {
        LPWSTR text = nullptr;
        if (SUCCEEDED(request->get_Uri(&text)) && text) {
            url = text;
            // get_Uri allocates the string and leaves freeing it to the caller.
            CoTaskMemFree(text);
        }
        request->Release();
    }
    HostAnswer answer = Decide({url, css, documentPath});
    if (answer.status == 200 && answer.headers.find(L"Content-Security-Policy") != std::wstring::npos) servedCss = css;

    IStream* body = nullptr;
    if (!answer.file.empty()) {
        // Streamed from the file, never read into memory first.
        if (FAILED(SHCreateStreamOnFileEx(answer.file.c_str(), STGM_READ | STGM_SHARE_DENY_NONE, FILE_ATTRIBUTE_NORMAL,
                                          FALSE, nullptr, &body)))
            body = nullptr;
        // A file that can't be opened becomes the default 404, without the headers meant for the
        // file.
        if (!body) answer = HostAnswer{};
    } else if (answer.status == 200) {
        // The stream holds its own copy of the bytes, so it doesn't depend on answer.
        body = SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.bytes.data()),
                                 static_cast<UINT>(answer.bytes.size()));
    }
    ICoreWebView2WebResourceResponse* response = nullptr;
    if (SUCCEEDED(environment->CreateWebResourceResponse(body, answer.status, answer.reason.c_str(),
                                                         answer.headers.c_str(), &response)) &&
        response) {
        arguments->put_Response(response);
        response->Release();
    }
    if (body) body->Release();
}

}  // namespace preview
