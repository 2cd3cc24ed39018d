# Velmora: `make run` builds and starts the program, `make test` runs the suite.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all bootstrap configure build run test test-asan bench fuzz fuzz-run content-sheets install uninstall clean

all: build

bootstrap:
	@./scripts/bootstrap.sh

configure: bootstrap
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Builds only the program and its data files (not the tests). With a display
# the editor opens; without one, the sample project is exported headlessly so
# that the run still shows what the engine draws.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target velmora-all
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ] || [ -n "$(ARGS)" ]; then \
	  ./$(BUILD)/velmora $(ARGS); \
	else \
	  ./$(BUILD)/velmora data-src/samples/sample.json -o $(BUILD)/sample.png --export-scale=2 && \
	  echo "velmora: no display; exported the sample project to $(BUILD)/sample.png"; \
	fi

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: bootstrap
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVM_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Every benchmark, five repetitions each; the report shows the mean, median,
# spread and (where a benchmark adds it) the minimum of every figure, with the
# load average before each program. BENCH_ARGS adds Google Benchmark options
# (--benchmark_filter=..., say).
BENCH_REPS ?= 5
BENCH_ARGS ?=
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target benches
	@for b in $(BUILD)/bench_*; do \
	  echo "== $$b (load $$(cut -d' ' -f1-3 /proc/loadavg))"; \
	  $$b --benchmark_repetitions=$(BENCH_REPS) --benchmark_report_aggregates_only=true \
	    --benchmark_counters_tabular=true $(BENCH_ARGS) || exit 1; \
	done

fuzz: bootstrap
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVM_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@echo "fuzz targets: $$(ls $(FUZZ_BUILD)/fuzz_* 2>/dev/null | tr '\n' ' ')"

# Runs every fuzz target for FUZZ_TIME seconds from its seed corpus and
# regression inputs (new finds go to $(FUZZ_BUILD)/corpus/<target>, crashes
# to $(FUZZ_BUILD)/findings/). FUZZ_ARGS adds libFuzzer options.
FUZZ_TIME ?= 60
FUZZ_ARGS ?=
fuzz-run: fuzz
	@status=0; for t in $(FUZZ_BUILD)/fuzz_*; do \
	  name=$${t##*/fuzz_}; mkdir -p $(FUZZ_BUILD)/corpus/$$name $(FUZZ_BUILD)/findings; \
	  dirs="$(FUZZ_BUILD)/corpus/$$name"; \
	  for d in fuzz/corpus/$$name fuzz/regression/$$name; do [ -d $$d ] && dirs="$$dirs $$d"; done; \
	  echo "== $$name ($(FUZZ_TIME) s)"; \
	  $$t -max_total_time=$(FUZZ_TIME) -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/findings/$$name- $(FUZZ_ARGS) $$dirs \
	    > $(FUZZ_BUILD)/findings/$$name.log 2>&1 || status=1; \
	  grep -E "stat::number_of_executed_units|ERROR|SUMMARY" $(FUZZ_BUILD)/findings/$$name.log; \
	done; exit $$status

# One PNG per shape, style and template category in $(BUILD)/sheets/.
content-sheets: configure
	@cmake --build $(BUILD) -j $(JOBS) --target content_sheets

# The program, its data, desktop entry, file type, metainfo, icons and
# licences under $(DESTDIR)$(PREFIX). Without DESTDIR the desktop's caches
# learn of the new entry at once.
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	@if [ -z "$(DESTDIR)" ]; then \
	  command -v update-mime-database >/dev/null && update-mime-database "$(PREFIX)/share/mime" || true; \
	  command -v update-desktop-database >/dev/null && update-desktop-database -q "$(PREFIX)/share/applications" || true; \
	  command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t -f "$(PREFIX)/share/icons/hicolor" || true; \
	fi

# Removes every file the last install wrote (its manifest lists them without
# DESTDIR), then the program's own folders if they are empty.
uninstall:
	@if [ ! -f $(BUILD)/install_manifest.txt ]; then echo "uninstall: nothing installed from $(BUILD)" >&2; exit 1; fi
	@sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt | xargs -d '\n' rm -f
	@for d in "$(DESTDIR)$(PREFIX)/share/velmora" "$(DESTDIR)$(PREFIX)/share/doc/velmora"; do \
	  [ -d "$$d" ] && find "$$d" -depth -type d -empty -delete || true; \
	done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
