#pragma once

// The request interface lives with the pipeline that fulfils it.
#include "pipeline/InferencePipeline.h"
