"""The timing loop the peer benchmarks share: the best rate (times the work
is done per second) over five rounds of repeated work, each round lasting a
fifth of the time given."""
import time


def best_rate(work, seconds):
    best = 0.0
    for _ in range(5):
        count, start = 0, time.perf_counter()
        while True:
            work()
            count += 1
            elapsed = time.perf_counter() - start
            if elapsed >= seconds / 5:
                break
        best = max(best, count / elapsed)
    return best
