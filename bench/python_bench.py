#!/usr/bin/python3
"""The Python module's speed, run by hand: every figure a ratio of times measured in turns.

  python_bench.py --build BUILD [--quick]

1. simulate() of a 200 x 100 array from Python, the arrays' conversion included, against
   BM_CoreRecompute of BUILD/bin/tftsim-bench: rounds of each in turn, the ratio of each round's
   medians, and the median of the ratios. The array holds the levels that BM_CoreRecompute runs
   (std::mt19937 seeded with 2024, one byte a level, in the planes' order), since the pace of
   the table's look-ups depends on the picture; picture 1 is shown beside it.
2. Runs on two Python threads against one: the same number of runs, in turns.
3. A sweep of 200 picture-settings on a LocalCluster of two worker processes against the same
   tasks one by one in this process, in turns; the cluster is started once, before.
4. simulate() of 1920 x 1080 in loops of 20 calls, in turns: with another NumPy call of the same
   size between the calls (numpy.add into a fresh array) against the loop alone, and with out=
   (arrays given once) against BM_EngineRunFullHd on the same levels, a call for an iteration.

Both cores of a two-core machine are what a single run already uses (the core shares its columns
with a helper thread), so two threads can gain only what the helper leaves idle.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path


def median_seconds(call, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def core_recompute_seconds(bench, min_time):
    result = subprocess.run(
        [bench, "--benchmark_filter=^BM_CoreRecompute$", f"--benchmark_min_time={min_time}",
         "--benchmark_format=json"], capture_output=True, text=True, check=True,
        env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
    report = json.loads(result.stdout)
    run = next(b for b in report["benchmarks"] if b["name"] == "BM_CoreRecompute")
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1}[run["time_unit"]]
    return run["real_time"] * scale


def benchmark_picture(numpy, width=200, height=100):
    """The levels of BM_CoreRecompute's picture as an array (of the benchmarks' randomPlanes at
    another size): RandomState's Mersenne Twister is std::mt19937, and a full-range draw of
    uint32 is its raw output."""
    raw = numpy.random.RandomState(2024).randint(0, 2**32, size=3 * width * height,
                                                 dtype=numpy.uint32)
    planes = (raw & 0xFF).astype(numpy.uint8).reshape(3, width, height)  # [plane][column][row]
    return numpy.ascontiguousarray(planes.transpose(2, 1, 0))  # [row][column][plane]


def engine_run_seconds(bench, min_time):
    result = subprocess.run(
        [bench, "--benchmark_filter=^BM_EngineRunFullHd$", f"--benchmark_min_time={min_time}",
         "--benchmark_format=json"], capture_output=True, text=True, check=True,
        env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
    run = json.loads(result.stdout)["benchmarks"][0]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1}[run["time_unit"]]
    return run["real_time"] * scale


def full_hd_loops(tftsim, numpy, bench, rounds, calls=20):
    """The medians over rounds of: a loop with a NumPy call of the picture's size between the
    calls over the loop alone, and a call with out= over BM_EngineRunFullHd."""
    picture = benchmark_picture(numpy, 1920, 1080)
    out = (numpy.empty_like(picture), numpy.empty_like(picture))
    tftsim.simulate(picture, out=out)  # the engine's tables and planes, as every later call

    def loop(between=False, given=None):
        start = time.perf_counter()
        for _ in range(calls):
            tftsim.simulate(picture, out=given)
            if between:
                numpy.add(picture, 1)
        return time.perf_counter() - start

    interleaved, given = [], []
    for _ in range(rounds):
        alone = loop()
        mixed = loop(between=True)
        with_out = loop(given=out) / calls
        engine = engine_run_seconds(bench, 0.5)
        interleaved.append(mixed / alone)
        given.append(with_out / engine)
        print(f"  {calls} calls: alone {alone:.3f} s, with NumPy between {mixed:.3f} s; "
              f"a call with out= {with_out * 1e3:.1f} ms, BM_EngineRunFullHd "
              f"{engine * 1e3:.1f} ms")
    return statistics.median(interleaved), statistics.median(given)


def simulate_against_core(tftsim, picture, bench, rounds, runs):
    """The ratios to BM_CoreRecompute of a run whose panel's tables the module keeps from the
    run before, and of one whose tables it builds, as BM_CoreRecompute does each time: the
    module keeps the tables of 64 panels, so a round of the 100 slider panels builds every one."""
    panels = [{"gray_gray": g, "black_gray": b} for g in range(3, 13) for b in range(2, 12)]
    kept, built = [], []
    for _ in range(rounds):
        python = median_seconds(lambda: tftsim.simulate(picture), runs)
        turn = iter(panels * (runs // len(panels) + 1))
        building = median_seconds(lambda: tftsim.simulate(picture, **next(turn)), runs)
        core = core_recompute_seconds(bench, 0.2 if runs > 100 else 0.02)
        kept.append(python / core)
        built.append(building / core)
        print(f"  simulate {python * 1e6:8.1f} us, building its tables {building * 1e6:8.1f} us"
              f"   BM_CoreRecompute {core * 1e6:8.1f} us   ratios {python / core:.3f}, "
              f"{building / core:.3f}")
    return statistics.median(kept), statistics.median(built)


def threads_against_one(tftsim, picture, rounds, runs):
    def on_threads(count):
        def work():
            for _ in range(runs // count):
                tftsim.simulate(picture)

        threads = [threading.Thread(target=work) for _ in range(count)]
        start = time.perf_counter()
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        return time.perf_counter() - start

    speedups = []
    for _ in range(rounds):
        one = on_threads(1)
        two = on_threads(2)
        speedups.append(one / two)
        print(f"  {runs} runs: one thread {one:.3f} s, two threads {two:.3f} s, "
              f"speed-up {one / two:.2f}")
    return statistics.median(speedups)


def sweep_against_serial(sweep, tasks, rounds):
    from distributed import Client

    cluster = sweep.local_cluster(2)  # as python3 -m tftsim.sweep --workers 2 makes it
    client = Client(cluster)
    try:
        sweep.run_tasks(tasks[:4], client)  # the workers import the module once
        speedups = []
        for _ in range(rounds):
            start = time.perf_counter()
            serial = sweep.run_tasks(tasks)
            one_by_one = time.perf_counter() - start
            start = time.perf_counter()
            parallel = sweep.run_tasks(tasks, client, threads=sweep.run_threads_for(2))
            on_cluster = time.perf_counter() - start
            assert [r.png for r in serial] == [r.png for r in parallel]
            speedups.append(one_by_one / on_cluster)
            print(f"  {len(tasks)} tasks: one by one {one_by_one:.2f} s, two workers "
                  f"{on_cluster:.2f} s, speed-up {one_by_one / on_cluster:.2f}")
        return statistics.median(speedups)
    finally:
        client.close()
        cluster.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, required=True, help="the build folder")
    parser.add_argument("--quick", action="store_true", help="a tenth of the work")
    arguments = parser.parse_args()
    sys.path.insert(0, str(arguments.build / "python"))
    import tftsim
    from tftsim import sweep

    source = Path(__file__).resolve().parents[1]
    pictures = source / "pictures"
    if not pictures.is_dir():
        pictures = Path("pictures")
    import numpy

    picture = benchmark_picture(numpy)
    rounds, runs = (2, 40) if arguments.quick else (7, 400)
    bench = str(arguments.build / "bin" / "tftsim-bench")

    print("simulate(200 x 100) from Python against BM_CoreRecompute, on its picture:")
    kept, built = simulate_against_core(tftsim, picture, bench, rounds, runs)
    print(f"  median ratios {kept:.3f} (tables kept), {built:.3f} (tables built)")
    print("the same on picture 1:")
    kept, built = simulate_against_core(tftsim, tftsim.read_picture(pictures / "1.bmp"), bench,
                                        max(1, rounds // 2), runs)
    print(f"  median ratios {kept:.3f} (tables kept), {built:.3f} (tables built)")
    print("two Python threads against one:")
    speedup = threads_against_one(tftsim, picture, rounds, runs)
    print(f"  median speed-up {speedup:.2f}")

    print("simulate(1920 x 1080) in loops of 20:")
    between, given = full_hd_loops(tftsim, numpy, bench, max(1, rounds // 2))
    print(f"  median ratios {between:.3f} (NumPy between / alone), {given:.3f} "
          f"(out= / BM_EngineRunFullHd)")

    names = sorted((p for p in pictures.glob("*.bmp") if p.stem.isdigit()),
                   key=lambda p: int(p.stem))
    settings = sweep.settings_of([2, 5, 8, 10], [5, 9], [2, 8] if arguments.quick else [2, 5, 8],
                                 [0, 100], [100])
    count = 20 if arguments.quick else 200
    tasks = sweep.tasks_of([str(p) for p in names], settings)[:count]
    print(f"a sweep of {len(tasks)} picture-settings, two local workers against one by one:")
    speedup = sweep_against_serial(sweep, tasks, max(1, rounds // 2))
    print(f"  median speed-up {speedup:.2f}")


if __name__ == "__main__":
    main()
