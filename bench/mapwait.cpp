// mapwait [--name SUBSTRING] [--timeout SECONDS] [--memory] -- command args...
//
// Runs a command and prints how many milliseconds passed from just before the
// fork until the X server mapped the command's first top-level window (one whose
// name contains SUBSTRING, when given). The command is then ended and reaped.
// With --memory, two more figures follow on the same line: the command's resident
// memory and its peak resident memory (KiB) when the window was mapped.
//
// The command's stdout goes to our stderr, so that stdout carries the figure only.
//
// Exit codes: 0 measured, 1 timed out, 2 bad usage or no display,
// 3 the command ended (or could not start) before mapping a window.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kExitMeasured = 0;
constexpr int kExitTimedOut = 1;
constexpr int kExitUsage = 2;
constexpr int kExitChildGone = 3;

struct Options {
    const char* nameFilter = nullptr;
    double timeoutSeconds = 20.0;
    bool memory = false;
    char** command = nullptr;
};

double monotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1.0e6;
}

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: mapwait [--name SUBSTRING] [--timeout SECONDS] -- command args...\n");
    std::exit(kExitUsage);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--memory") {
            options.memory = true;
            continue;
        }
        if (i + 1 >= argc) usage();
        if (arg == "--name") {
            options.nameFilter = argv[++i];
        } else if (arg == "--timeout") {
            options.timeoutSeconds = std::atof(argv[++i]);
            if (options.timeoutSeconds <= 0) usage();
        } else {
            usage();
        }
    }
    if (i >= argc) usage();
    options.command = argv + i;
    return options;
}

// A window can vanish between its MapNotify and our questions about it; the
// default handler would end the program on that BadWindow.
int ignoreVanishedWindows(Display*, XErrorEvent*) {
    return 0;
}

std::string textProperty(Display* display, Window window, Atom property) {
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType,
                                          &actualType, &actualFormat, &count, &remaining, &data);
    std::string text;
    if (status == Success && data != nullptr && actualFormat == 8)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data != nullptr) XFree(data);
    return text;
}

class WindowNames {
public:
    explicit WindowNames(Display* display)
        : display_(display), netWmName_(XInternAtom(display, "_NET_WM_NAME", False)), wmName_(XA_WM_NAME) {}

    bool isNameProperty(Atom atom) const { return atom == netWmName_ || atom == wmName_; }

    // Both names are compared as raw bytes: a UTF-8 or Latin-1 substring of plain
    // ASCII matches either encoding the toolkit chose.
    bool contains(Window window, const char* substring) const {
        return textProperty(display_, window, netWmName_).find(substring) != std::string::npos ||
               textProperty(display_, window, wmName_).find(substring) != std::string::npos;
    }

private:
    Display* display_;
    Atom netWmName_;
    Atom wmName_;
};

// Menus and tooltips bypass the window manager; they are not what a user sees as
// the program having opened.
bool isOverrideRedirect(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) return true;
    return attributes.override_redirect;
}

class MapWatcher {
public:
    MapWatcher(Display* display, const char* nameFilter)
        : display_(display), nameFilter_(nameFilter), names_(display) {}

    // True once the awaited window is mapped.
    bool handle(const XEvent& event) {
        switch (event.type) {
            case MapNotify:
                return event.xmap.event == DefaultRootWindow(display_) && onTopLevelMapped(event.xmap.window);
            case PropertyNotify:
                return isMappedCandidate(event.xproperty.window) &&
                       names_.isNameProperty(event.xproperty.atom) && matchesName(event.xproperty.window);
            case UnmapNotify:
                forget(event.xunmap.window);
                return false;
            case DestroyNotify:
                forget(event.xdestroywindow.window);
                return false;
            default:
                return false;
        }
    }

private:
    bool onTopLevelMapped(Window window) {
        if (isOverrideRedirect(display_, window)) return false;
        if (nameFilter_ == nullptr) return true;
        // Watch for a later title before reading the current one, so that a title
        // set in between cannot slip past.
        XSelectInput(display_, window, PropertyChangeMask | StructureNotifyMask);
        if (matchesName(window)) return true;
        candidates_.push_back(window);
        return false;
    }

    bool matchesName(Window window) const { return names_.contains(window, nameFilter_); }

    bool isMappedCandidate(Window window) const {
        for (Window candidate : candidates_)
            if (candidate == window) return true;
        return false;
    }

    void forget(Window window) {
        for (auto it = candidates_.begin(); it != candidates_.end(); ++it) {
            if (*it == window) {
                candidates_.erase(it);
                return;
            }
        }
    }

    Display* display_;
    const char* nameFilter_;
    WindowNames names_;
    std::vector<Window> candidates_;
};

// The command gets a process group of its own so that helpers it starts end with it.
pid_t startCommand(char** command) {
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("mapwait: fork");
        std::exit(kExitUsage);
    }
    if (pid == 0) {
        setpgid(0, 0);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(command[0], command);
        std::fprintf(stderr, "mapwait: cannot run %s: %s\n", command[0], std::strerror(errno));
        _exit(127);
    }
    setpgid(pid, pid);  // also from here, so the group exists whichever side runs first
    return pid;
}

bool hasEnded(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

void endCommand(pid_t pid) {
    kill(-pid, SIGTERM);
    const double deadline = monotonicMilliseconds() + 3000.0;
    while (monotonicMilliseconds() < deadline) {
        if (hasEnded(pid)) {
            kill(-pid, SIGKILL);  // leftovers of the group, if any
            return;
        }
        usleep(20 * 1000);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A "VmRSS:   1234 kB" line of /proc/PID/status, in KiB; -1 when missing.
long statusKib(pid_t pid, const char* field) {
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* status = std::fopen(path.c_str(), "r");
    if (status == nullptr) return -1;
    char line[256];
    long kib = -1;
    const size_t fieldLength = std::strlen(field);
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, field, fieldLength) == 0 && line[fieldLength] == ':') {
            kib = std::atol(line + fieldLength + 1);
            break;
        }
    }
    std::fclose(status);
    return kib;
}

enum class Outcome { Mapped, TimedOut, CommandEnded };

Outcome waitForMap(Display* display, MapWatcher& watcher, pid_t pid, double deadline) {
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (watcher.handle(event)) return Outcome::Mapped;
        }
        if (hasEnded(pid)) return Outcome::CommandEnded;
        const double left = deadline - monotonicMilliseconds();
        if (left <= 0) return Outcome::TimedOut;
        // Short slices: an ended command sends no X event to wake us.
        poll(&connection, 1, left < 100 ? static_cast<int>(left) + 1 : 100);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseOptions(argc, argv);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "mapwait: cannot open display %s\n", XDisplayName(nullptr));
        return kExitUsage;
    }
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
    XSetErrorHandler(ignoreVanishedWindows);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);  // the selection must be in force before the command can map anything

    MapWatcher watcher(display, options.nameFilter);
    const double start = monotonicMilliseconds();
    const pid_t pid = startCommand(options.command);
    const Outcome outcome = waitForMap(display, watcher, pid, start + options.timeoutSeconds * 1000.0);
    const double elapsed = monotonicMilliseconds() - start;

    switch (outcome) {
        case Outcome::Mapped:
            if (options.memory)
                std::printf("%.1f %ld %ld\n", elapsed, statusKib(pid, "VmRSS"), statusKib(pid, "VmHWM"));
            else
                std::printf("%.1f\n", elapsed);
            std::fflush(stdout);
            endCommand(pid);
            XCloseDisplay(display);
            return kExitMeasured;
        case Outcome::TimedOut:
            std::fprintf(stderr, "mapwait: no window mapped within %g s\n", options.timeoutSeconds);
            endCommand(pid);
            XCloseDisplay(display);
            return kExitTimedOut;
        case Outcome::CommandEnded:
            std::fprintf(stderr, "mapwait: %s ended before mapping a window\n", options.command[0]);
            kill(-pid, SIGKILL);
            XCloseDisplay(display);
            return kExitChildGone;
    }
    return kExitUsage;
}
