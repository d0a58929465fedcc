#pragma once

// The processor's tests, benchmarks and hosting tests count allocations with the shared guard.
#include "../../../tests/support/AllocationCounter.h"
