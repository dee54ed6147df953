"""Figures of bench-frontpanel.sh from its raw records.

publishes: "<realtime ns> <line> <value>" per published code (the value the
code gives the line); gpio log: "<realtime ns> <chip> <line> <value>" per
write. The latency of a code is the time from its publish to the first write
of its value on its line after it.
"""
import sys


def percentile(sorted_values, p):
    index = min(len(sorted_values) - 1, max(0, int(round(p / 100.0 * len(sorted_values) + 0.5)) - 1))
    return sorted_values[index]


def main(publishes_path, gpio_log_path):
    writes = []
    with open(gpio_log_path) as f:
        for row in f:
            parts = row.split()
            if len(parts) == 4 and parts[1] == "gpiochip0":
                writes.append((int(parts[0]), int(parts[2]), int(parts[3])))
    latencies = []
    missing = 0
    with open(publishes_path) as f:
        for row in f:
            at, line, value = (int(x) for x in row.split())
            found = next((w for w in writes if w[0] >= at and w[1] == line and w[2] == value), None)
            if found is None:
                missing += 1
            else:
                latencies.append((found[0] - at) / 1e6)
    latencies.sort()
    if not latencies:
        print("no LED change seen")
        return 1
    print("publish -> LED line change over %d codes (%d unseen): p50 %.1f ms, p99 %.1f ms, "
          "min %.1f ms, max %.1f ms" % (len(latencies), missing, percentile(latencies, 50),
                                         percentile(latencies, 99), latencies[0], latencies[-1]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
