#include "lsp/Commands.h"

#include "base/Translate.h"
#include "shell/Frame.h"

namespace lsp {
void ConfigureServers(Frame* frame) {
    frame->Notify(Format(L"{0} is not available yet.", Tr(L"Configure Servers")), 15000);
}
}  // namespace lsp
