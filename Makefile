# The release engine, built through CMake. Distributed testers (OpenBench and
# the like) build an engine with
#   make EXE=<name> CXX=<compiler>
# and find it at ./<name>; they read the last two lines of its `bench`
# ("Total nodes: N", "Nodes/second: N").
#
#   EXE        where the engine lands (default: tolvane)
#   CXX, CC    the C++ and C compilers (default: CMake's choice)
#   BUILD_DIR  the CMake build tree (default: build-make)
#   TESTS      ON also configures the test programs, so that a developer's
#              tree can be reused as it is (default: OFF, no GoogleTest needed)
#   JOBS       parallel compile jobs (default: 2)

EXE ?= tolvane
BUILD_DIR ?= build-make
TESTS ?= OFF
JOBS ?= 2

CMAKE_ARGS := -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=$(TESTS)
# make has defaults of its own for CXX and CC; only a compiler named by the
# caller (command line or environment) is handed on, and never an empty one.
ifneq ($(origin CXX),default)
ifneq ($(strip $(CXX)),)
CMAKE_ARGS += -DCMAKE_CXX_COMPILER=$(CXX)
endif
endif
ifneq ($(origin CC),default)
ifneq ($(strip $(CC)),)
CMAKE_ARGS += -DCMAKE_C_COMPILER=$(CC)
endif
endif

.PHONY: all clean

all:
	cmake -S . -B $(BUILD_DIR) $(CMAKE_ARGS)
	cmake --build $(BUILD_DIR) --target tolvane -j $(JOBS)
	cp $(BUILD_DIR)/tolvane $(EXE)

clean:
	rm -rf $(BUILD_DIR)
