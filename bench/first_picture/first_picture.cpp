// How soon the game's window shows its first picture: starts the game on the
// X display of DISPLAY (one with nothing else on it, and no window manager),
// and from the moment before the process is made, polls the game's window
// until a pixel that is not black shows (the logo). Prints each run and the
// medians, in milliseconds from the process start:
//   window_ms   the window is mapped
//   picture_ms  the first picture is on the display (the end of the grab
//               that saw it; the grabs take about a millisecond each)
//
//   first_picture RUNS GAME [ARGS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000 + double(ts.tv_nsec) / 1e6;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

bool showsAPicture(Display* display, Window window) {
    XWindowAttributes at{};
    if (!XGetWindowAttributes(display, window, &at) || at.map_state != IsViewable) return false;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(at.width), unsigned(at.height), AllPlanes, ZPixmap);
    if (!image) return false;
    bool lit = false;
    // A pixel in every 4 x 4 block is enough to find a picture.
    for (int y = 0; y < at.height && !lit; y += 4)
        for (int x = 0; x < at.width; x += 4)
            if ((XGetPixel(image, x, y) & 0xFFFFFF) != 0) {
                lit = true;
                break;
            }
    XDestroyImage(image);
    return lit;
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS GAME [ARGS...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_picture: cannot open the display (DISPLAY)\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    std::vector<double> windows, pictures;
    for (int run = 1; run <= runs; ++run) {
        XSync(display, True);
        const double start = nowMs();
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execv(argv[2], argv + 2);
            _exit(127);
        }
        Window window = 0;
        double mapped = -1, picture = -1;
        while (picture < 0 && nowMs() - start < 10000) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == MapNotify && !window) {
                    window = event.xmap.window;
                    mapped = nowMs() - start;
                }
            }
            if (window && showsAPicture(display, window)) {
                picture = nowMs() - start;
                break;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) break;
            if (!window) usleep(200);
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        std::printf("run %d: window_ms=%.1f picture_ms=%.1f\n", run, mapped, picture);
        std::fflush(stdout);
        if (mapped >= 0) windows.push_back(mapped);
        if (picture >= 0) pictures.push_back(picture);
        // The window's unmapping and any late events of this run.
        usleep(200000);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
    }
    std::printf("median of %d runs: window_ms=%.1f picture_ms=%.1f\n", runs, median(windows), median(pictures));
    XCloseDisplay(display);
    return pictures.size() == std::size_t(runs) ? 0 : 1;
}
