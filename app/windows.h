#pragma once
// The program's windows and whether each is loaded. Loading a window creates it
// and runs its Form_Load; unloading one that is not loaded does nothing and never
// loads it.

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

enum class Window { Form1, Form2, Form4, Form6, Form9, Form11, Form12, Form13, Form14, Count };

class Windows {
public:
    static Windows& instance();

    bool isLoaded(Window window) const { return !slot(window).isNull(); }
    QWidget* get(Window window) const { return slot(window); }

    // Records a window created by its owner (who runs its Form_Load).
    void loaded(Window window, QWidget* widget) { slot(window) = widget; }

    // Unloads a window: its unload handler (if it has one) runs from its close
    // event, then it is gone.
    void unload(Window window);

    // The shutdown order: every window after the main window, in the order they
    // are closed.
    static constexpr std::array<Window, 8> ShutdownOrder = {Window::Form2,  Window::Form4,  Window::Form6,
                                                            Window::Form9,  Window::Form11, Window::Form12,
                                                            Window::Form13, Window::Form14};

private:
    QPointer<QWidget>& slot(Window window) { return windows_[std::size_t(window)]; }
    const QPointer<QWidget>& slot(Window window) const { return windows_[std::size_t(window)]; }
    std::array<QPointer<QWidget>, std::size_t(Window::Count)> windows_;
};
