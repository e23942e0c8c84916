#pragma once
#include <functional>

// Runs the body on a new thread of its own that nobody waits for. Throws std::system_error when the
// system cannot make the thread, as std::thread does.
//
// Used in place of a detached std::thread: under the MinGW thread library a detached thread that ends
// can hand its bookkeeping to the next thread being made while still writing to it, and that thread
// then never runs its body (seen under load: a background job that never started).
void StartDetachedThread(std::function<void()> body);
