/* A stand-in for the daemon in the simulator's own test: linked against the
 * real libgpiod, it only works when the simulator is preloaded. It mirrors the
 * level of gpiochip1 line 6 onto gpiochip0 line 19 for two edges, then exits.
 * Exit status: 0 done, 3 open failed, 4 line failed, 5 request failed,
 * 6 wait failed, 7 the simulator's settings would reach a child process. */
#include <gpiod.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

static int Mirror(struct gpiod_chip* leds, struct gpiod_chip* buttons) {
    if (leds == NULL || buttons == NULL) {
        return 3;
    }
    struct gpiod_line* led = gpiod_chip_get_line(leds, 19);
    struct gpiod_line* button = gpiod_chip_get_line(buttons, 6);
    if (led == NULL || button == NULL) {
        return 4;
    }
    if (gpiod_line_request_output(led, "probe", 0) < 0 ||
        gpiod_line_request_both_edges_events(button, "probe") < 0) {
        return 5;
    }
    for (int i = 0; i < 2; ++i) {
        struct gpiod_line_event event;
        if (gpiod_line_event_read(button, &event) < 0) {
            return 6;
        }
        gpiod_line_set_value(led, gpiod_line_get_value(button));
    }
    return 0;
}

int main(void) {
    const char* preload = getenv("LD_PRELOAD");
    if (getenv("GPIOSIM_SOCKET") != NULL || getenv("GPIOSIM_LOG") != NULL ||
        (preload != NULL && strstr(preload, "gpiosim") != NULL)) {
        return 7;
    }
    struct gpiod_chip* leds = gpiod_chip_open_by_name("gpiochip0");
    struct gpiod_chip* buttons = gpiod_chip_open_by_name("gpiochip1");
    const int status = Mirror(leds, buttons);
    if (buttons != NULL) {
        gpiod_chip_close(buttons);
    }
    if (leds != NULL) {
        gpiod_chip_close(leds);
    }
    return status;
}
