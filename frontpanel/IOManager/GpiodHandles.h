#pragma once

#include <memory>

struct gpiod_chip;
struct gpiod_line;

// Owners of libgpiod handles; the one place each kind is given back.
struct GpiodChipCloser {
    void operator()(gpiod_chip* chip) const;
};
// A line belongs to its chip; giving it back only drops the request.
struct GpiodLineReleaser {
    void operator()(gpiod_line* line) const;
};

typedef std::unique_ptr<gpiod_chip, GpiodChipCloser> GpiodChipPtr;
typedef std::unique_ptr<gpiod_line, GpiodLineReleaser> GpiodLinePtr;
