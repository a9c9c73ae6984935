/* Finds where a colour is painted in an X11 window: prints the number of pixels of
 * exactly that colour and, when there are any, the box that holds them
 * ("COUNT X0 Y0 X1 Y1", window coordinates, inclusive).
 * Usage: x11_colour_box WINDOW_ID RRGGBB */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s WINDOW_ID RRGGBB\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cannot open display\n");
        return 1;
    }
    Window window = (Window)strtoul(argv[1], NULL, 0);
    unsigned long wanted = strtoul(argv[2], NULL, 16);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        fprintf(stderr, "no such window\n");
        return 1;
    }
    XImage* image = XGetImage(display, window, 0, 0, (unsigned)attributes.width,
                              (unsigned)attributes.height, AllPlanes, ZPixmap);
    if (!image) {
        fprintf(stderr, "cannot read the window's pixels\n");
        return 1;
    }
    long count = 0;
    int x0 = attributes.width, y0 = attributes.height, x1 = -1, y1 = -1;
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            if ((XGetPixel(image, x, y) & 0xFFFFFF) != wanted) continue;
            ++count;
            if (x < x0) x0 = x;
            if (y < y0) y0 = y;
            if (x > x1) x1 = x;
            if (y > y1) y1 = y;
        }
    }
    if (count)
        printf("%ld %d %d %d %d\n", count, x0, y0, x1, y1);
    else
        printf("0\n");
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
