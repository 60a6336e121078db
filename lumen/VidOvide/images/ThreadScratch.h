// Scratch storage kept per thread from one call to the next, so that hot paths reuse their
// buffers instead of allocating them anew.
#pragma once

// The calling thread's object of type T for the use named by Tag (distinct uses that may be
// live at once take distinct tags). The object is reached through a call the compiler cannot
// see into: a thread-local named in a loop has its address looked up again at each access in
// a shared library, while the reference returned here stays in a register.
template <class T, int Tag = 0>
[[gnu::noinline]] T& ThreadScratch() {
    thread_local T value;
    return value;
}
