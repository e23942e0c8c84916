// Stand-in of the WebView2 engine: it never starts.
#include "markdown/PreviewEdge.h"

namespace preview {

namespace {

class Edge final : public Browser {
public:
    bool Start(const Style&, const std::wstring&) override { return false; }
    bool Modern() override { return true; }
    bool Ready() override { return false; }
    void SetBounds(const RECT&) override {}
    void Show(bool) override {}
    void Focus() override {}
    bool Focused() override { return false; }
    void SetStyle(const Style&) override {}
    void SetBase(const std::wstring&) override {}
    void SetContent(const Content&) override {}
    std::string FileUrl(const std::wstring&) override { return {}; }
    void SetZoom(int) override {}
    void ScrollTo(double, double) override {}
    void GoToAnchor(const std::wstring&) override {}
    void Poll(double) override {}
    void ParentMoved() override {}
    bool Restart() override { return false; }
    bool CanCopy() override { return false; }
    void Copy() override {}
    void SelectAll() override {}
    void Print() override {}
    bool Find() override { return false; }
    void StopFind() override {}
    int TranslateKey(const MSG&) override { return 2; }
    bool Export(const std::string&, std::function<void(std::string)>) override { return false; }
};

}  // namespace

std::unique_ptr<Browser> CreateEdge(Events&, HWND) {
    return std::make_unique<Edge>();
}

}  // namespace preview
