#include <qv_dsp/qv_dsp.h>

#include <gtest/gtest.h>
