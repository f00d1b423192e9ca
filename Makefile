# Two entry points for a fresh Debian machine:
#   make run   set up, build, install and start the main job
#   make test  set up, build and run every test
#   make navigate [NAV=tree]  set up, build and open the navigator on a
#              source tree (default googletest's, /usr/src/googletest)
# Developers may also use: make build, make install, make unit|e2e|gui.

BUILD   ?= build
PREFIX  ?= $(CURDIR)/$(BUILD)/install
JOBS    ?= $(shell nproc)
# The tests mostly wait (on windows, sockets, child programs), so they run
# at four times the processor count (16 at most): the suite passes at -j8
# on two processors.
CTEST_J ?= $(shell n=$$(nproc); j=$$((n * 4)); [ $$j -gt 16 ] && j=16; echo $$j)

.PHONY: run test navigate setup configure build install unit e2e gui clean

setup:
	bash scripts/setup.sh

configure:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

install: build
	cmake --install $(BUILD) >/dev/null

run: setup install
	ZORVAN_BASE=$(PREFIX) bash scripts/run-main.sh

# A ready project on the tree (written into ~/.ruduvoz-projects) and ruduvoz
# on it, its class list shown once the tree is parsed; needs a display.
navigate: setup build
	ZORVAN_BASE=$(CURDIR)/$(BUILD) bash scripts/navigate.sh $(NAV)

test: setup build
	cd $(BUILD) && ctest --output-on-failure -j $(CTEST_J) --timeout 600

unit e2e gui: build
	cd $(BUILD) && ctest --output-on-failure -j $(CTEST_J) -L '^$@$$'

clean:
	rm -rf $(BUILD)
