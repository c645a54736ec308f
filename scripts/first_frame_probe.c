/* Watches an X display for the first top-level window that maps and grabs the screen at the
 * given offsets (milliseconds after the map), as binary PPM files OUT_PREFIX-<ms>ms.ppm. For
 * each grab it prints the offset it was taken at and the share of the window's pixels that
 * are pure black, so a frame shown before the first paint stands out. It prints first how long
 * after its "ready" line the window mapped: started right after that line, the program's own start.
 *   first_frame_probe OUT_PREFIX MS...                                                   */
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static void sleepUntil(double ms) {
    const double left = ms - nowMs();
    if (left <= 0) return;
    struct timespec t = {(time_t)(left / 1000), (long)((left - (long)(left / 1000) * 1000) * 1e6)};
    nanosleep(&t, NULL);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s OUT_PREFIX MS...\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "no display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);
    const double readyTime = nowMs();

    Window mapped = 0;
    double mapTime = 0;
    while (!mapped) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify || event.xmap.override_redirect) continue;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, event.xmap.window, &attributes) || attributes.width < 100) continue;
        mapped = event.xmap.window;
        mapTime = nowMs();
    }
    printf("mapped %.1f ms after ready\n", mapTime - readyTime);
    fflush(stdout);
    XWindowAttributes window;
    XGetWindowAttributes(display, mapped, &window);
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));

    /* Grab first, write afterwards: writing takes longer than the gaps between the grabs. */
    const int count = argc - 2;
    XImage** images = calloc((size_t)count, sizeof *images);
    double* taken = calloc((size_t)count, sizeof *taken);
    for (int i = 0; i < count; ++i) {
        sleepUntil(mapTime + atoi(argv[i + 2]));
        taken[i] = nowMs() - mapTime;
        images[i] = XGetImage(display, root, 0, 0, screenWidth, screenHeight, AllPlanes, ZPixmap);
        if (!images[i]) return 1;
    }
    for (int i = 0; i < count; ++i) {
        XImage* image = images[i];
        char name[4096];
        snprintf(name, sizeof name, "%s-%03dms.ppm", argv[1], atoi(argv[i + 2]));
        FILE* out = fopen(name, "wb");
        if (!out) return 1;
        fprintf(out, "P6\n%d %d\n255\n", screenWidth, screenHeight);
        long black = 0, inside = 0;
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                const unsigned char rgb[3] = {(pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff};
                fwrite(rgb, 1, 3, out);
                if (x >= window.x && x < window.x + window.width && y >= window.y && y < window.y + window.height) {
                    ++inside;
                    black += (pixel & 0xffffff) == 0;
                }
            }
        }
        fclose(out);
        XDestroyImage(image);
        printf("%s taken at %.1f ms: %.1f %% of the window black\n", name, taken[i],
               inside ? 100.0 * black / inside : 0.0);
    }
    free(images);
    free(taken);
    XCloseDisplay(display);
    return 0;
}
