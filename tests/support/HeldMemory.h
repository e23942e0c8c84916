// What the code under test holds in memory, counted at operator new and delete (the test programs
// replace both): the bytes handed out and not yet given back, and the most of them at any moment.
// Unlike the process's figures this leaves out what the allocator, the system and other programs
// keep, so a bound on it holds on a loaded machine too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

namespace testsupport {

// Bytes from operator new not yet deleted, in the whole program.
size_t HeldBytes();

// From its making on: the most bytes held at any moment above what was held when it was made.
// One at a time; the code measured runs on any thread.
class HeldPeak {
public:
    HeldPeak();
    size_t Peak() const;
    // Held now, above what was held when it was made (0 when less is held).
    size_t Now() const;

private:
    size_t start_;
};

// The most bytes the calling thread held at once while run ran, beyond what it held before: each block
// counted as the heap gives it (rounded to 16 bytes, with the heap's own 16-byte header), and only the
// blocks this thread takes and gives back, whatever the program's other threads do meanwhile.
size_t ThreadPeakDuring(const std::function<void()>& run);

// How many blocks the calling thread gave back (operator delete) while run ran: work that frees memory
// in proportion to what it lets go, counted without a clock.
int64_t BlocksGivenBackDuring(const std::function<void()>& run);

// How many blocks made ready off the thread (base/WarmMemory.h) the calling thread took while run ran.
int WarmBlocksTakenDuring(const std::function<void()>& run);

}  // namespace testsupport
