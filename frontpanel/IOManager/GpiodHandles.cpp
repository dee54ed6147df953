#include "frontpanel/IOManager/GpiodHandles.h"

#include <gpiod.h>

void GpiodChipCloser::operator()(gpiod_chip* chip) const { gpiod_chip_close(chip); }

void GpiodLineReleaser::operator()(gpiod_line* line) const { gpiod_line_release(line); }
