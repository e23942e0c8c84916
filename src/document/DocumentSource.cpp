/*
 * Keeps two process-wide hooks, one opening paged files and one restoring session tabs, in
 * function-local statics built on first use and empty until their setters run.
 */
#include "document/DocumentSource.h"

#include <utility>

namespace docsource {
namespace {

PagedOpener& Opener() {
    static PagedOpener opener;
    return opener;
}

SessionRestorer& Restorer() {
    static SessionRestorer restorer;
    return restorer;
}

}  // namespace

void SetPagedOpener(PagedOpener opener) { Opener() = std::move(opener); }
const PagedOpener& PagedOpen() { return Opener(); }

void SetSessionRestorer(SessionRestorer restorer) { Restorer() = std::move(restorer); }
const SessionRestorer& SessionRestore() { return Restorer(); }

}  // namespace docsource
