#pragma once
// Cases that need a program of their own: one that has not set Qt up yet, or one whose screen
// has a given size, offscreen or under a window manager.
#include <functional>

namespace test_support {

// Runs body in a child process and fails with what the child found there.
void in_a_child(const std::function<void()>& body);

// Runs body in a new run of this test program whose one offscreen screen is width x height
// pixels, all of it available, with the offscreen platform's 2-pixel frame around each window;
// fails with what the body found there.
void on_a_screen(int width, int height, const std::function<void()>& body);

// Runs body in a new run of this test program on an X display of width x height pixels (Xvfb)
// that a real window manager (openbox) manages, as a person's desktop does; skips the test where
// either is not installed.
void under_a_window_manager(int width, int height, const std::function<void()>& body);

// Runs body on a thread of its own while this (the GUI) thread goes on handling events, as a
// worker that asks the interface for something does; returns once body ended, or after 10 s.
void on_a_worker(const std::function<void()>& body);

}  // namespace test_support
