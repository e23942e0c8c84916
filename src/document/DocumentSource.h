// Where a document's text lives when it is not a local file read whole: a file on a server, or a file
// too large to read whole that is shown a stretch at a time. The feature behind such a document
// implements DocumentSource; the document and the window ask the source, never the feature.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "document/Encoding.h"

class Document;
class WindowHost;

class DocumentSource {
public:
    virtual ~DocumentSource() = default;

    // ---- What the document is called ----
    // The name in titles, tabs and questions; empty: the file name of the document's path.
    virtual std::wstring Name() const { return {}; }
    // The whole place of the file, for the window's title and the save question; empty: the path.
    virtual std::wstring FullName() const { return {}; }
    // Changes the tab's text and tool tip, which the window has made from the name and the path.
    virtual void DescribeTab(const Document& doc, std::wstring& text, std::wstring& tooltip) const {
        (void)doc, (void)text, (void)tooltip;
    }

    // ---- What the window may do with it ----
    // Edits, a second view and the window's own disk checks do not apply: the source shows a stretch
    // of a file at a time.
    virtual bool Paged() const { return false; }
    // Why a save is refused; empty: the source saves (SavesItself) or the document is saved as a file.
    virtual std::wstring SaveRefused() const { return {}; }
    // A save to the document's own place goes through Save below, not to a local file.
    virtual bool SavesItself() const { return false; }
    virtual bool Save(WindowHost& window, Document* doc, bool background) {
        (void)window, (void)doc, (void)background;
        return false;
    }
    // Reads the text again; empty: the document is reloaded from its local file as any other.
    virtual std::optional<bool> Reload(WindowHost& window, Document* doc, std::optional<Encoding> forced) {
        (void)window, (void)doc, (void)forced;
        return std::nullopt;
    }
    // Looks whether the file changed where it lives, for the window that shows it (answers come later).
    virtual void Check(WindowHost& window, Document* doc) { (void)window, (void)doc; }
    // Moves the caret to a line (1-based) and column (1-based, 0 for none) of the document shown in the
    // window's active view; false: the window's own go-to applies.
    virtual bool GoToLine(WindowHost& window, long long line, unsigned long long column) {
        (void)window, (void)line, (void)column;
        return false;
    }
    // The number of lines the line-number margin must make room for; below 0: the view's own count.
    virtual int64_t KnownLineCount() const { return -1; }

    // ---- Its life ----
    // The document is going: files, views of the file and work for it are let go.
    virtual void Close() {}
    // The document has left the list of open documents (a source kept by others learns it here).
    virtual void Released() {}
    // The field a session keeps for the document's tab, given back to the session restorer below;
    // empty: the tab has no such field.
    virtual std::optional<std::wstring> SessionText(Document* doc) const {
        (void)doc;
        return std::nullopt;
    }
};

// A document's source, as the feature that made it keeps it typed: `T` derives from DocumentSource,
// which the slot remembers when it is given one (where `T` is whole), so that a document knows its
// source without knowing the feature. `Shared` picks shared ownership (a source others keep too).
template <class T, bool Shared>
class SourceSlot {
public:
    SourceSlot() = default;
    SourceSlot(const SourceSlot&) = delete;
    SourceSlot& operator=(const SourceSlot&) = delete;
    ~SourceSlot() { reset(); }

    template <class U>
    SourceSlot& operator=(std::unique_ptr<U>&& made) {
        reset(made.release());
        return *this;
    }
    template <class U>
        requires Shared
    SourceSlot& operator=(const std::shared_ptr<U>& kept) {
        reset();
        shared_ = kept;
        ptr_ = kept.get();
        base_ = ptr_;
        return *this;
    }
    SourceSlot& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    // Takes `made` (owned alone, as a unique_ptr would).
    template <class U = T>
    void reset(U* made) {
        reset();
        if (!made) return;
        if constexpr (Shared) {
            shared_.reset(made);
        } else {
            del_ = [](T* p) { delete p; };
        }
        ptr_ = made;
        base_ = ptr_;
    }
    void reset() {
        T* old = ptr_;
        auto del = del_;
        auto shared = std::move(shared_);
        ptr_ = nullptr;
        base_ = nullptr;
        del_ = nullptr;
        shared_.reset();
        if (old && del) del(old);
        shared.reset();
    }
    // Gives up an owned source without deleting it.
    T* release()
        requires(!Shared)
    {
        T* p = ptr_;
        ptr_ = nullptr;
        base_ = nullptr;
        del_ = nullptr;
        return p;
    }
    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    bool operator==(std::nullptr_t) const { return ptr_ == nullptr; }
    bool operator==(const T* other) const { return ptr_ == other; }
    template <class U>
    bool operator==(const std::shared_ptr<U>& other) const {
        return ptr_ == other.get();
    }
    const std::shared_ptr<T>& shared() const
        requires Shared
    {
        return shared_;
    }
    operator std::shared_ptr<T>() const
        requires Shared
    {
        return shared_;
    }
    DocumentSource* source() const { return base_; }
    std::shared_ptr<DocumentSource> sharedSource() const {
        if constexpr (Shared) return shared_ ? std::shared_ptr<DocumentSource>(shared_, base_) : nullptr;
        else return nullptr;
    }

private:
    T* ptr_ = nullptr;
    DocumentSource* base_ = nullptr;
    void (*del_)(T*) = nullptr;
    std::shared_ptr<T> shared_;
};

namespace docsource {

// Opens a file too large to read whole as a paged document (filled in by the feature that shows such
// files); false with `error` set when it cannot.
using PagedOpener = std::function<bool(Document* doc, const std::wstring& path, std::optional<Encoding> requested,
                                       Encoding fallback, std::wstring& error)>;
void SetPagedOpener(PagedOpener opener);
const PagedOpener& PagedOpen();

// Gives a restored tab the source its session text names (filled in by the feature that made it).
using SessionRestorer = std::function<void(Document* doc, const std::wstring& text)>;
void SetSessionRestorer(SessionRestorer restorer);
const SessionRestorer& SessionRestore();

}  // namespace docsource
